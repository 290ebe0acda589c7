#include "format/HeadScan.hpp"

#include "format/Simd.hpp"

#include <bit>

namespace morvik::detail {

namespace {

// Walks a line's head from `at` to its first ":" outside double quotes, adding each piece that a
// ";" outside quotes ends. Quotes pair up from the left as findOutsideQuotes pairs them: a quote
// skips to the next one, and a quote that no other follows is an ordinary character. Returns the
// colon's index, or npos when the line has none outside quotes.
class HeadScan {
public:
    HeadScan(std::string_view line, HeadPieces& pieces) : line_(line), pieces_(pieces) {}

    std::size_t toColon() {
        std::size_t at = 0;
#if defined(MORVIK_SIXTEEN_BYTES)
        while (at + 16 <= line_.size()) {
            auto mask = bytesEqualTo(loadSixteenBytes(line_.data() + at), ':', ';', '"');
            std::size_t next = at + 16;
            for (; mask != 0; mask &= mask - 1) {
                const std::size_t found = at + static_cast<std::size_t>(std::countr_zero(mask));
                if (const auto step = take(found); step != continueScan) {
                    if (step == colonFound) return found;
                    // A quoted run was skipped: the scan starts again after its closing quote.
                    next = step;
                    break;
                }
            }
            at = next;
        }
#endif
        for (; at < line_.size(); ++at) {
            const char c = line_[at];
            if (c != ':' && c != ';' && c != '"') continue;
            const auto step = take(at);
            if (step == colonFound) return at;
            if (step != continueScan) at = step - 1;
        }
        return std::string_view::npos;
    }

private:
    static constexpr std::size_t continueScan = std::string_view::npos;
    static constexpr std::size_t colonFound = std::string_view::npos - 1;

    // Takes the separator or quote at `at`: colonFound for the colon, continueScan to go on after
    // it, or the index after the closing quote of the quoted run it opens.
    std::size_t take(std::size_t at) {
        const char c = line_[at];
        if (c == '"') {
            const auto closing = line_.find('"', at + 1);
            return closing != std::string_view::npos ? closing + 1 : continueScan;
        }
        pieces_.add(line_.substr(pieceStart_, at - pieceStart_));
        pieceStart_ = at + 1;
        return c == ':' ? colonFound : continueScan;
    }

    std::string_view line_;
    HeadPieces& pieces_;
    std::size_t pieceStart_ = 0;
};

} // namespace

ContentLineParts splitContentLine(std::string_view line) {
    ContentLineParts parts{HeadPieces(), {}, true};
    const auto colon = HeadScan(line, parts.head).toColon();
    if (colon == std::string_view::npos)
        parts = splitContentLineBySearches(line);
    else
        parts.value = line.substr(colon + 1);
    return parts;
}

} // namespace morvik::detail
