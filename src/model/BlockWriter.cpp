#include "model/BlockWriter.hpp"

#include "format/Fold.hpp"
#include "format/Names.hpp"
#include "memory/AddressSet.hpp"
#include "memory/DeltaStack.hpp"
#include "memory/PropertyHead.hpp"
#include "platform/Pages.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace morvik::detail {

namespace {

// The components being written, outermost first, with a fast membership test for deep paths.
// Only the components that may stand on the path twice are looked up in the deep test: a
// component held in one place of the tree alone, in a list that one component alone holds, is
// entered only through that place, which lies below itself once it is on the path (see
// mayRecur). The first levels are kept whole; the levels below them, which only a deep tree
// has, as differences between neighbours, a few bytes a level.
class WritePath {
public:
    bool contains(const LXICalendarComponent* component) const {
        if (membersKept_) return members_.contains(component);
        for (std::size_t level = 0; level < depth_; ++level)
            if (near_[level].component == component) return true;
        return false;
    }
    void push(const LXICalendarComponent* component, bool mayRecur) {
        if (depth_ < shallow) {
            near_[depth_] = {component, 0, mayRecur};
        } else {
            if (depth_ > shallow) deepNexts_.push(deepTopNext_);
            deepComponents_.push(reinterpret_cast<std::uintptr_t>(component) | mayRecur);
            deepTopNext_ = 0;
        }
        ++depth_;
        if (membersKept_) {
            if (mayRecur) members_.insert(component);
        } else if (depth_ > shallow) {
            membersKept_ = true;
            for (const auto& frame : near_)
                if (frame.mayRecur) members_.insert(frame.component);
            if (mayRecur) members_.insert(component);
        }
    }
    void pop() {
        if (membersKept_ && topMayRecur()) members_.erase(top());
        if (depth_ > shallow) {
            deepComponents_.pop();
            if (depth_ - 1 > shallow) {
                deepTopNext_ = deepNexts_.back();
                deepNexts_.pop();
            }
        }
        --depth_;
        if (depth_ <= shallow / 2 && membersKept_) {
            members_.clear();
            membersKept_ = false;
        }
    }
    bool empty() const { return depth_ == 0; }
    std::size_t depth() const { return depth_; }
    const LXICalendarComponent* top() const {
        if (depth_ <= shallow) return near_[depth_ - 1].component;
        return reinterpret_cast<const LXICalendarComponent*>(deepComponents_.back() & ~recurBit);
    }
    std::size_t& nextChild() { return depth_ <= shallow ? near_[depth_ - 1].next : deepTopNext_; }

private:
    static constexpr std::size_t shallow = 32;
    static constexpr std::uint64_t recurBit = 1;
    static_assert(alignof(LXICalendarComponent) > recurBit);
    bool topMayRecur() const {
        return depth_ <= shallow ? near_[depth_ - 1].mayRecur : deepComponents_.back() & recurBit;
    }
    struct Frame {
        const LXICalendarComponent* component;
        std::size_t next;
        bool mayRecur;
    };
    std::array<Frame, shallow> near_{};
    // The levels below the first ones: each component's address with the bit of mayRecur, and
    // the next child of every level but the top, whose own is deepTopNext_.
    DeltaStack deepComponents_;
    DeltaStack deepNexts_;
    std::size_t deepTopNext_ = 0;
    std::size_t depth_ = 0;
    // The components that may recur, while the path is deep.
    AddressSet members_;
    bool membersKept_ = false;
};

// Whether the component in the list, at the depth, may stand on the path twice: only when more
// than one place holds it (a second place in the tree may lie below it), or its list is held by
// more than one component. The open blocks of a document, on its stack at their depth, hold
// one reference each that is no place in the tree.
bool mayRecur(const std::shared_ptr<LXICalendarComponent>& component,
              const LXList<LXICalendarComponent>& list, std::size_t depth, const OpenBlocks* open) {
    auto holders = component.use_count();
    if (open && depth < open->size()) {
        const auto& onStack = (*open)[depth];
        if (onStack == component && !onStack.owner_before(component) &&
            !component.owner_before(onStack))
            --holders;
    }
    return holders > 1 || list.use_count() > 1;
}

// Walks the blocks of the tree from root in writing order: open(component, depth) where a block
// begins (the root at depth 0, its children at 1), close(component) where it ends; either ends
// the walk by answering false, and the walk then answers false. A component that stands on the
// path being walked is not entered again, so any tree, cycles included, is walked to its end,
// without recursion. With open, the stack of the document whose calendar object root is.
template <class Open, class Close>
bool forEachBlock(const LXICalendarComponent* root, Open&& open, Close&& close,
                  const OpenBlocks* openBlocks = nullptr) {
    WritePath path;
    if (!open(root, std::size_t{0})) return false;
    // Nothing tells who holds the root: it may always recur.
    path.push(root, true);
    while (!path.empty()) {
        const auto* component = path.top();
        const auto& children = component->components();
        std::size_t& next = path.nextChild();
        if (children && next < children->size()) {
            const auto& entry = (*children)[next++];
            const auto* child = entry.get();
            if (child && !path.contains(child)) {
                const std::size_t depth = path.depth();
                if (!open(child, depth)) return false;
                path.push(child, mayRecur(entry, children, depth, openBlocks));
            }
            continue;
        }
        if (!close(component)) return false;
        path.pop();
    }
    return true;
}

void appendTypeLine(std::string& out, std::string_view keyword, const LXText& type) {
    out.append(keyword);
    if (type) appendName(out, *type, NamePlace::LineEnd);
    out.append("\r\n");
}

// At least the bytes of the property's line as written, unless line breaks in its fields grow
// into escapes: the fields, their separators, and room for the cuts of the fold.
std::size_t lineSizeEstimate(const LXICalendarProperty& property) {
    auto size = [](const LXText& text) { return text ? text->size() : 0; };
    const std::size_t line =
        size(property.name()) + 1 + size(property.value()) + parametersSize(property);
    return line + foldRoom(line) + 2;
}

// The bytes of the block as written (see lineSizeEstimate).
std::size_t measureBlock(const LXICalendarComponent* root, const OpenBlocks* open) {
    std::size_t size = 0;
    forEachBlock(
        root,
        [&](const LXICalendarComponent* component, std::size_t) {
            size += 2 * (component->type() ? component->type()->size() : 0) + 15;
            if (const auto& properties = component->properties())
                for (const auto& property : *properties)
                    if (property) size += lineSizeEstimate(*property);
            return true;
        },
        [](const LXICalendarComponent*) { return true; }, open);
    return size;
}

// The room for the text of a block whose root has many children, worked out while it is written,
// without a pass of its own over the tree: before each child of the root, the bytes written so
// far spread over all the children, and a quarter more. Room that is never written costs address
// space, not memory (the system gives a page when it is first written), so a generous guess is
// cheap; a guess too small costs one copy of the text written so far, which is short while the
// guess is still rough. The pages of a large text are asked for ahead of the writing, up to the
// projected end (TextPagesAhead).
class ProjectedRoom {
public:
    // Roots with fewer children are measured exactly instead: too few children to project from.
    static constexpr std::size_t fewestChildren = 64;

    ProjectedRoom(std::string& out, std::size_t children)
        : out_(out), start_(out.size()), children_(children) {}

    void beforeChild() {
        if (written_ == children_) return;
        if (written_++ == 0) return;
        makeRoom();
        pages_.askAhead(out_, start_, projectedEnd_);
    }

private:
    void makeRoom() {
        const double projected = static_cast<double>(out_.size() - start_) /
                                 static_cast<double>(written_ - 1) * static_cast<double>(children_);
        projectedEnd_ = start_ + static_cast<std::size_t>(
                                     std::min(projected, static_cast<double>(out_.max_size() / 2)));
        if (projected <= static_cast<double>(out_.capacity() - start_)) return;
        const double wanted = projected * 1.25 + 4096;
        if (wanted >= static_cast<double>(out_.max_size() / 2)) return;
        out_.reserve(start_ + static_cast<std::size_t>(wanted));
    }

    std::string& out_;
    std::size_t start_;
    std::size_t children_;
    std::size_t written_ = 0;
    std::size_t projectedEnd_ = 0;
    TextPagesAhead pages_;
};

// The BEGIN line of the component and the lines of its properties, with beforeLine(property)
// before each property's line and lineEnded() after each line; false as soon as lineEnded() is.
template <class BeforeLine, class LineEnded>
bool appendOpening(std::string& out, const LXICalendarComponent& component, BeforeLine&& beforeLine,
                   LineEnded&& lineEnded) {
    appendTypeLine(out, "BEGIN:", component.type());
    if (!lineEnded()) return false;
    if (const auto& properties = component.properties())
        for (const auto& property : *properties)
            if (property) {
                beforeLine(*property);
                property->appendDescription(out);
                if (!lineEnded()) return false;
            }
    return true;
}

} // namespace

void appendBlock(std::string& out, const LXICalendarComponent& root, const OpenBlocks* open) {
    // The text goes into one buffer that is not copied to a larger one as it grows: sized as the
    // children of the root are written, or, for a root with few children, by a first pass.
    const std::size_t children = root.components() ? root.components()->size() : 0;
    ProjectedRoom room(out, children);
    if (children < ProjectedRoom::fewestChildren)
        reserveText(out, out.size() + measureBlock(&root, open));
    forEachBlock(
        &root,
        [&](const LXICalendarComponent* component, std::size_t depth) {
            if (depth == 1 && children >= ProjectedRoom::fewestChildren) room.beforeChild();
            return appendOpening(
                out, *component, [](const LXICalendarProperty&) {}, [] { return true; });
        },
        [&](const LXICalendarComponent* component) {
            appendTypeLine(out, "END:", component->type());
            return true;
        },
        open);
}

PieceBuffer::PieceBuffer(std::size_t pieceBytes, Take take)
    : pieceBytes_(pieceBytes), take_(std::move(take)) {
    // The usual line fits beside a piece; a longer one grows the buffer.
    text_.reserve(pieceBytes_ + 4096);
}

bool PieceBuffer::handOnPiece() {
    // Up to the last ASCII byte, which a line's end is: a character is never cut in two.
    std::size_t end = text_.size();
    while (end > 0 && static_cast<unsigned char>(text_[end - 1]) >= 0x80)
        --end;
    if (end == 0) return true;
    const bool taken = take_(std::string_view(text_).substr(0, end));
    text_.erase(0, end);
    return taken;
}

void PieceBuffer::makeRoomFor(std::size_t bytes) {
    if (bytes > room()) reserveText(text_, text_.size() + bytes);
}

bool PieceBuffer::handOn() {
    if (text_.empty()) return true;
    const bool taken = take_(text_);
    text_.clear();
    return taken;
}

bool writeBlock(PieceBuffer& out, const LXICalendarComponent& root, const OpenBlocks* open) {
    const std::size_t pieceBytes = out.pieceBytes();
    return forEachBlock(
        &root,
        [&](const LXICalendarComponent* component, std::size_t) {
            return appendOpening(
                out.text(), *component,
                [&out, pieceBytes](const LXICalendarProperty& property) {
                    // Only a value longer than a piece may need more than the buffer's room:
                    // the estimate of the line is worked out for it alone.
                    if (const auto& value = property.value(); value && value->size() > pieceBytes)
                        out.makeRoomFor(lineSizeEstimate(property));
                },
                [&out] { return out.lineEnded(); });
        },
        [&](const LXICalendarComponent* component) {
            appendTypeLine(out.text(), "END:", component->type());
            return out.lineEnded();
        },
        open);
}

} // namespace morvik::detail
