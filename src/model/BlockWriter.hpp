// The writer of a component's block: its BEGIN line, its properties' lines, its subcomponents'
// blocks and its END line, walked without recursion, into one buffer sized ahead.
#pragma once

#include <morvik/LXICalendarComponent.hpp>

#include <string>

namespace morvik::detail {

// Appends the block of the component and of every subcomponent under it, in order. A component
// that stands on the path being written is not written again inside itself, so that a tree
// with cycles is written to its end. The text goes into one buffer that is not copied to a
// larger one as it grows: sized as the children of the root are written, or, for a root with
// few children, by a first pass.
void appendBlock(std::string& out, const LXICalendarComponent& root);

} // namespace morvik::detail
