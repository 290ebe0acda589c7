#include "memory/ParameterHead.hpp"

#include "format/Names.hpp"
#include "format/Text.hpp"
#include "memory/ValueNames.hpp"

#include <memory>

namespace morvik::detail {

std::string_view parameterTextOf(const HeadPieces& pieces) {
    if (pieces.size() < 2) return {};
    const char* start = pieces[0].data() + pieces[0].size();
    const auto last = pieces[pieces.size() - 1];
    return {start, static_cast<std::size_t>(last.data() + last.size() - start)};
}

bool parametersWriteBackAsRead(const HeadPieces& pieces) {
    return findEither(parameterTextOf(pieces), '\r', '\n') == std::string_view::npos;
}

void appendParametersOf(std::vector<std::shared_ptr<LXICalendarParameter>>& list,
                        const HeadPieces& pieces, bool lastEndsTheLine) {
    // The list takes all the line's parameters at once instead of growing step by step.
    list.reserve(list.size() + pieces.size() - 1);
    for (std::size_t index = 1; index < pieces.size(); ++index) {
        auto parameter = std::make_shared<LXICalendarParameter>();
        const auto piece = splitParameter(pieces[index]);
        // A name without "=" that ends a line without a colon is written last in its line,
        // where a newline character at its end (joined when a CR is left out) is trimmed.
        const bool endsTheLine = lastEndsTheLine && !piece.hasEquals && index + 1 == pieces.size();
        if (!piece.name.empty() || piece.hasEquals)
            setNameAsRead(*parameter, nameAsWritten(piece.name, endsTheLine ? NamePlace::LineEnd
                                                                            : NamePlace::InHead));
        if (piece.hasEquals) parameter->setValue(std::string(piece.value));
        list.push_back(std::move(parameter));
    }
}

std::optional<std::string_view> parameterTextNamed(const LXICalendarProperty& property,
                                                   std::string_view name) {
    std::optional<std::string_view> found;
    if (name.empty()) return found;
    anyParameterOf(property, [&](std::string_view each, std::string_view value) {
        if (each != name) return false;
        found = value;
        return true;
    });
    return found;
}

} // namespace morvik::detail
