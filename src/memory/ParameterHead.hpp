// The parameters of a property line as read: the text of the head after the name, which a
// property keeps until someone asks for its parameter list (see memory/PropertyHead), and the
// reading of that text into the list the way the document reader reads a head.
#pragma once

#include <morvik/LXICalendarParameter.hpp>
#include <morvik/LXICalendarProperty.hpp>

#include "format/HeadScan.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace morvik::detail {

// The parameter text of a split head: from the ";" that ends the name to the end of the head;
// empty when the head has no parameters. The pieces must be views into one head.
std::string_view parameterTextOf(const HeadPieces& pieces);

// True when the parameters read from the pieces (all but the first) are written back as the
// exact text they were read from: no CR or LF in them (names lose those, values write them as
// ^n).
bool parametersWriteBackAsRead(const HeadPieces& pieces);

// Appends one parameter per piece after the first, in order: NAME=VALUE read as
// LXICalendarParameter::setString reads it with the name as it is written in a head, a piece
// without "=" as a parameter with that name and no value, and an empty piece as a parameter with
// neither name nor value. With lastEndsTheLine (a head without a colon), the last piece's name
// is read as at the end of a line, whose newline characters reading trims.
void appendParametersOf(std::vector<std::shared_ptr<LXICalendarParameter>>& list,
                        const HeadPieces& pieces, bool lastEndsTheLine = false);

// Calls each(name, value) with the raw text of every NAME=VALUE piece of a property's
// parameters, in order, until each gives true; gives whether one did. It reads the kept head
// text while no list is made, so that asking costs no list (a kept text's names are written as
// they were read, so they are compared as they stand), and the list once there is one.
template <class Each> bool anyParameterOf(const LXICalendarProperty& property, Each&& each);

// The raw value of the first parameter of that name (compared exactly, as a list's lookup
// does); absent when there is none.
std::optional<std::string_view> parameterTextNamed(const LXICalendarProperty& property,
                                                   std::string_view name);

} // namespace morvik::detail

#include "memory/PropertyHead.hpp"

template <class Each>
bool morvik::detail::anyParameterOf(const LXICalendarProperty& property, Each&& each) {
    const PropertyHead head(property);
    if (head.isListMade()) {
        const auto& list = head.made().parameters;
        if (!list) return false;
        // Each parameter as its written piece reads: one without a value is written as its
        // name without "=", which gives nothing, unless it has no name either ("=").
        for (const auto& parameter : *list)
            if (parameter && parameter->name() &&
                (parameter->value() || parameter->name()->empty()) &&
                each(std::string_view(*parameter->name()),
                     std::string_view(parameter->value().value_or(""))))
                return true;
        return false;
    }
    const std::string_view text = head.textAsRead();
    if (text.empty()) return false;
    const HeadPieces pieces(text);
    for (std::size_t index = 1; index < pieces.size(); ++index) {
        const auto piece = splitParameter(pieces[index]);
        if (piece.hasEquals && each(piece.name, piece.value)) return true;
    }
    return false;
}
