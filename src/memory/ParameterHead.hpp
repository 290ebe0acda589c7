// The parameters of a property line as read: the text of the head after the name, which a
// property keeps until someone asks for its parameter list (see memory/PropertyHead), and the
// reading of that text into the list the way the document reader reads a head.
#pragma once

#include <morvik/LXICalendarParameter.hpp>

#include "format/HeadScan.hpp"

#include <string_view>
#include <vector>

namespace morvik::detail {

// The parameter text of a split head: from the ";" that ends the name to the end of the head;
// empty when the head has no parameters. The pieces must be views into one head.
std::string_view parameterTextOf(const HeadPieces& pieces);

// True when the parameters read from the pieces (all but the first) are written back as the
// exact text they were read from: no CR or LF in them (names lose those, values write them as
// ^n), and no piece without "=" but the empty one (a piece "X" is read as an empty parameter,
// which is written as nothing).
bool parametersWriteBackAsRead(const HeadPieces& pieces);

// Appends one parameter per piece after the first, in order: NAME=VALUE read as
// LXICalendarParameter::setString reads it with the name as it is written in a head, and a
// piece without "=" as a parameter with neither name nor value.
void appendParametersOf(std::vector<std::shared_ptr<LXICalendarParameter>>& list,
                        const HeadPieces& pieces);

} // namespace morvik::detail
