// The writer of a component's block: its BEGIN line, its properties' lines, its subcomponents'
// blocks and its END line, walked without recursion, into one buffer sized ahead.
#pragma once

#include <morvik/LXICalendarComponent.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::detail {

// A document's stack of open blocks, outermost first, as reading leaves it: a list that no
// component holds (one that only the document holds), whose entries are references of their
// own, none a place in the tree. A writer given it keeps track of fewer components on a deep
// path (a text of nothing but BEGIN lines leaves every block open).
using OpenBlocks = std::vector<std::shared_ptr<LXICalendarComponent>>;

// Appends the block of the component and of every subcomponent under it, in order. A component
// that stands on the path being written is not written again inside itself, so that a tree
// with cycles is written to its end. The text goes into one buffer that is not copied to a
// larger one as it grows: sized as the children of the root are written, or, for a root with
// few children, by a first pass.
//
// With open, the stack of the document that holds root: the blocks it holds are then known to
// be held once more than their places in the tree (see OpenBlocks).
void appendBlock(std::string& out, const LXICalendarComponent& root,
                 const OpenBlocks* open = nullptr);

// A buffer of written text that hands it on a piece at a time, so that a long text is never
// held whole: the writer appends lines to text() and tells lineEnded() after each line or run
// of lines; once the buffer holds a piece, it goes to take(), which answers false to end the
// writing. Every piece but the last ends with an ASCII byte (a line's end), so that no
// character is cut between two pieces.
class PieceBuffer {
public:
    using Take = std::function<bool(std::string_view)>;
    PieceBuffer(std::size_t pieceBytes, Take take);

    std::string& text() { return text_; }
    std::size_t pieceBytes() const { return pieceBytes_; }
    // False once take() refused a piece.
    bool lineEnded() { return text_.size() < pieceBytes_ || handOnPiece(); }
    // The bytes the buffer takes before it grows.
    std::size_t room() const { return text_.capacity() - text_.size(); }
    // Room for a line of about that many bytes, made at once: a line longer than a piece would
    // otherwise be copied to larger room as it grows.
    void makeRoomFor(std::size_t bytes);
    // Hands on all the buffer holds, the last piece; false when take() refused it.
    bool handOn();

private:
    bool handOnPiece();

    std::size_t pieceBytes_;
    Take take_;
    std::string text_;
};

// Writes the block as appendBlock does, into the buffer; false when the buffer's take() refused
// a piece, which ends the writing.
bool writeBlock(PieceBuffer& out, const LXICalendarComponent& root,
                const OpenBlocks* open = nullptr);

} // namespace morvik::detail
