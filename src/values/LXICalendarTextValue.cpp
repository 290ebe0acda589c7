/*
 * Converts text values, single or in comma-separated lists, between their escaped form and plain
 * strings, leaving the escaping itself to the shared helpers.
 */
#include <morvik/LXICalendarTextValue.hpp>

#include "values/ValueText.hpp"

std::string LXICalendarTextValue::decode(std::string_view escaped, LXICalendarFault* error) {
    return morvik::detail::decodedText(escaped, error);
}

std::string LXICalendarTextValue::encode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    morvik::detail::appendEncodedText(out, text);
    return out;
}

std::vector<std::string> LXICalendarTextValue::decodeList(std::string_view escaped,
                                                          LXICalendarFault* error) {
    std::vector<std::string> texts;
    // An empty value yields an empty list rather than one empty text.
    if (escaped.empty()) return texts;
    std::size_t offset = 0;
    bool faultSeen = false;
    for (const std::string_view piece : morvik::detail::splitAtCommas(escaped, false)) {
        LXICalendarFault pieceError;
        texts.push_back(morvik::detail::decodedText(piece, &pieceError));
        // Decoding goes on after a faulty piece and its text stays in the result; just the first
        // fault is reported.
        if (!pieceError.reason.empty() && !faultSeen && error) {
            *error = {pieceError.reason, pieceError.position + offset};
            faultSeen = true;
        }
        // The extra 1 stands for the comma: in ab,c the second piece starts at 3.
        offset += piece.size() + 1;
    }
    return texts;
}

std::string LXICalendarTextValue::encodeList(const std::vector<std::string>& texts) {
    return morvik::detail::joinedWithCommas(texts, [](std::string& out, const std::string& text) {
        morvik::detail::appendEncodedText(out, text);
    });
}
