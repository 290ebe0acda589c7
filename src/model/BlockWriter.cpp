#include "model/BlockWriter.hpp"

#include "format/Fold.hpp"
#include "format/Names.hpp"
#include "memory/AddressSet.hpp"
#include "memory/PropertyHead.hpp"
#include "platform/Pages.hpp"

#include <algorithm>
#include <deque>
#include <vector>

namespace morvik::detail {

namespace {

// The components being written, outermost first, with a fast membership test for deep paths.
class WritePath {
public:
    bool contains(const LXICalendarComponent* component) const {
        if (!members_.empty()) return members_.contains(component);
        for (const auto& frame : frames_)
            if (frame.component == component) return true;
        return false;
    }
    // A walk that knows the depth of its deepest path makes room for it in the membership table
    // at once, which then does not grow as it goes.
    void expectDepth(std::size_t depth) { expectedDepth_ = depth; }
    void push(const LXICalendarComponent* component) {
        frames_.push_back({component, 0});
        if (!members_.empty()) {
            members_.insert(component);
        } else if (frames_.size() > shallow) {
            members_.reserve(std::max(expectedDepth_, frames_.size()));
            for (const auto& frame : frames_)
                members_.insert(frame.component);
        }
    }
    void pop() {
        if (!members_.empty()) members_.erase(frames_.back().component);
        frames_.pop_back();
        if (frames_.size() <= shallow / 2) members_.clear();
    }
    bool empty() const { return frames_.empty(); }
    std::size_t depth() const { return frames_.size(); }
    const LXICalendarComponent* top() const { return frames_.back().component; }
    std::size_t& nextChild() { return frames_.back().next; }

private:
    static constexpr std::size_t shallow = 32;
    struct Frame {
        const LXICalendarComponent* component;
        std::size_t next;
    };
    // In pieces of a fixed size: a deep path neither keeps room beyond its depth nor holds two
    // copies of its frames while it grows.
    std::deque<Frame> frames_;
    AddressSet members_;
    std::size_t expectedDepth_ = 0;
};

// Walks the blocks of the tree from root in writing order: open(component, depth) where a block
// begins (the root at depth 0, its children at 1), close(component) where it ends. A component
// that stands on the path being walked is not entered again, so any tree, cycles included, is
// walked to its end, without recursion. With deepest, the depth of the deepest block (the root's
// children at 1), the walk makes the room of its deepest path at once.
template <class Open, class Close>
void forEachBlock(const LXICalendarComponent* root, Open&& open, Close&& close,
                  std::size_t deepest = 0) {
    WritePath path;
    path.expectDepth(deepest + 1);
    open(root, std::size_t{0});
    path.push(root);
    while (!path.empty()) {
        const auto* component = path.top();
        const auto& children = component->components();
        std::size_t& next = path.nextChild();
        if (children && next < children->size()) {
            const auto* child = (*children)[next++].get();
            if (child && !path.contains(child)) {
                open(child, path.depth());
                path.push(child);
            }
            continue;
        }
        close(component);
        path.pop();
    }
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

// The bytes of the block as written (see lineSizeEstimate), and the depth of its deepest block.
struct BlockMeasure {
    std::size_t bytes = 0;
    std::size_t deepest = 0;
};

BlockMeasure measureBlock(const LXICalendarComponent* root) {
    BlockMeasure measure;
    auto& size = measure.bytes;
    forEachBlock(
        root,
        [&](const LXICalendarComponent* component, std::size_t depth) {
            measure.deepest = std::max(measure.deepest, depth);
            size += 2 * (component->type() ? component->type()->size() : 0) + 15;
            if (const auto& properties = component->properties())
                for (const auto& property : *properties)
                    if (property) size += lineSizeEstimate(*property);
        },
        [](const LXICalendarComponent*) {});
    return measure;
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

} // namespace

void appendBlock(std::string& out, const LXICalendarComponent& root) {
    // The text goes into one buffer that is not copied to a larger one as it grows: sized as the
    // children of the root are written, or, for a root with few children, by a first pass.
    const std::size_t children = root.components() ? root.components()->size() : 0;
    ProjectedRoom room(out, children);
    BlockMeasure measure;
    if (children < ProjectedRoom::fewestChildren) {
        measure = measureBlock(&root);
        reserveText(out, out.size() + measure.bytes);
    }
    forEachBlock(
        &root,
        [&](const LXICalendarComponent* component, std::size_t depth) {
            if (depth == 1 && children >= ProjectedRoom::fewestChildren) room.beforeChild();
            appendTypeLine(out, "BEGIN:", component->type());
            if (const auto& properties = component->properties())
                for (const auto& property : *properties)
                    if (property) property->appendDescription(out);
        },
        [&](const LXICalendarComponent* component) {
            appendTypeLine(out, "END:", component->type());
        },
        measure.deepest);
}

} // namespace morvik::detail
