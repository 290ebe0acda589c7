// The document: the top-level calendar objects of one iCalendar text, read and written.
#pragma once

#include "LXICalendarObject.hpp"

class LXICalendar {
public:
    // objects: a new empty list; parserStack: absent.
    LXICalendar();
    LXICalendar(const LXICalendar&) = delete;
    LXICalendar& operator=(const LXICalendar&) = delete;
    virtual ~LXICalendar() = default;

    // A new document parsed from the text or the file; a failed parse gives an empty document.
    static std::shared_ptr<LXICalendar> initWithString(const LXText& text);
    static std::shared_ptr<LXICalendar> initWithPath(const LXText& path);

    // Reads the text into new objects and parserStack lists. Lines end at CR LF or LF; a line
    // starting with a space or a tab continues the one before; a leading byte-order mark is
    // dropped. Every property line becomes a property of the innermost open component.
    // False only for an absent text. The error slot is never written.
    bool parseWithString(const LXText& text, LXICalendarError* error = nullptr);
    // Reads the whole file and parses it. False, and the document unchanged, when the file
    // cannot be read; false, and the document emptied, when it is not valid UTF-8.
    bool parseWithPath(const LXText& path, LXICalendarError* error = nullptr);

    const LXList<LXICalendarObject>& objects() const { return objects_; }
    void setObjects(LXList<LXICalendarObject> objects) { objects_ = std::move(objects); }
    // The components still open after the last parse, outermost first; absent before any parse.
    const LXList<LXICalendarComponent>& parserStack() const { return parserStack_; }
    void setParserStack(LXList<LXICalendarComponent> stack) { parserStack_ = std::move(stack); }

    // Does nothing when objects is absent; throws std::invalid_argument for nullptr.
    void addObject(const std::shared_ptr<LXICalendarObject>& object);
    // nullptr when objects is absent; throws std::out_of_range at or beyond the count.
    std::shared_ptr<LXICalendarObject> objectAtIndex(std::uint64_t index) const;

    // The innermost open component; nullptr when the stack is absent or empty.
    std::shared_ptr<LXICalendarComponent> peekParserObject() const;
    // Does nothing when the stack is absent; throws std::invalid_argument for nullptr.
    void pushParserObject(const std::shared_ptr<LXICalendarComponent>& component);
    // Removes and returns the innermost; nullptr when the stack is absent or empty.
    std::shared_ptr<LXICalendarComponent> popParserObject();
    void clearParserObjects();

    // The text of every calendar object, joined.
    std::string description() const;
    // Writes description() as UTF-8 to a new temporary file beside the path, flushes it and
    // renames it over the path (keeping the old file's permission bits). False, with any old
    // file untouched, when the text is not valid UTF-8 or anything fails.
    bool writeToFile(const LXText& path) const;

    // An error record: domain "Morvik", code -1, "LineNumber" and (when present) "ContentLine".
    static LXICalendarError createErrorAt(std::uint64_t lineNumber, const LXText& lineString);

    // A new random RFC 4122 version 4 identifier: 36 upper-case characters.
    static std::string UUID();

private:
    LXList<LXICalendarObject> objects_;
    LXList<LXICalendarComponent> parserStack_;
};
