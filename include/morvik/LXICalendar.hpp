// The document: the top-level calendar objects of one iCalendar text, read and written.
#pragma once

#include <morvik/LXICalendarFault.hpp>
#include <morvik/LXICalendarFindings.hpp>
#include <morvik/LXICalendarObject.hpp>
#include <morvik/LXICalendarPropertyLines.hpp>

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
    // dropped. Every property line becomes a property of the innermost open component; a line
    // without a colon is read as a head with an empty value. Only a top-level VCALENDAR block
    // starts with the default VERSION and PRODID. False only for an absent text. The error slot
    // is never written.
    bool parseWithString(const LXText& text, LXICalendarError* error = nullptr);
    // Reads the whole file and parses it. False, and the document unchanged, when the file
    // cannot be read; false, and the document emptied, when it is not valid UTF-8.
    bool parseWithPath(const LXText& path, LXICalendarError* error = nullptr);

    // The same readings, which also append to faults every place where the reader had to
    // guess, in text order. Each fault has its line (the first physical line of the logical
    // line, 1-based), its content line (that logical line) and its reason, for:
    //   a line without a colon ("line without a colon: ...");
    //   text outside every block, dropped ("text outside every block: ...");
    //   an END whose type differs from the open block's ("END of type ...");
    //   an END with nothing open ("END with no block open: ...");
    //   a block still open at the end (at its BEGIN line, "block still open ...");
    //   a name or type that is empty ("empty name"), or that had characters left out to read
    //   back as written ("name with characters left out: " and the name kept);
    //   a parameter without "=", read as a name without a value ("parameter without ...");
    //   a byte-order mark ("byte-order mark: dropped", line 1);
    //   bytes that are not UTF-8 ("not valid UTF-8 at byte N of the line", N from 1): a text
    //   is still read as bytes, a file gives false;
    //   a file that cannot be read ("cannot be read: " and the system's reason, line 0, no
    //   content line). The results are those of the readings above.
    bool parseWithString(const LXText& text, LXICalendarFaults& faults);
    bool parseWithPath(const LXText& path, LXICalendarFaults& faults);
    // The same again, also recording the line of every property and component read in `lines`
    // (emptied first), so that later checks of the tree can name the line of what they find.
    bool parseWithString(const LXText& text, LXICalendarFaults& faults,
                         LXICalendarPropertyLines& lines);
    bool parseWithPath(const LXText& path, LXICalendarFaults& faults,
                       LXICalendarPropertyLines& lines);
    // The same readings with the findings kept compact, each made into a fault only when it is
    // asked for (see LXICalendarFindings): for a caller that may look at a few of them, such as
    // the last one, on a text that may hold millions. The findings are appended to.
    bool parseWithString(const LXText& text, LXICalendarFindings& findings);
    bool parseWithPath(const LXText& path, LXICalendarFindings& findings);
    bool parseWithString(const LXText& text, LXICalendarFindings& findings,
                         LXICalendarPropertyLines& lines);
    bool parseWithPath(const LXText& path, LXICalendarFindings& findings,
                       LXICalendarPropertyLines& lines);
    // parseWithString with findings and lines, of text read where the caller keeps it rather
    // than copied first: for a caller holding a large text in a buffer of its own.
    void parseWithBytes(std::string_view text, LXICalendarFindings& findings,
                        LXICalendarPropertyLines& lines);

    // True when the text is well-formed UTF-8, as files read and written must be.
    static bool isValidUTF8(const LXText& text);

    const LXList<LXICalendarObject>& objects() const { return objects_; }
    void setObjects(LXList<LXICalendarObject> objects) { objects_ = std::move(objects); }
    // The components still open after the last parse, outermost first; absent before any parse.
    const LXList<LXICalendarComponent>& parserStack() const { return parserStack_; }
    void setParserStack(LXList<LXICalendarComponent> stack) { parserStack_ = std::move(stack); }

    // Does nothing when objects is absent (also for nullptr); otherwise throws
    // std::invalid_argument for nullptr.
    void addObject(const std::shared_ptr<LXICalendarObject>& object);
    // nullptr when objects is absent; throws std::out_of_range at or beyond the count.
    std::shared_ptr<LXICalendarObject> objectAtIndex(std::uint64_t index) const;

    // The innermost open component; nullptr when the stack is absent or empty.
    std::shared_ptr<LXICalendarComponent> peekParserObject() const;
    // Does nothing when the stack is absent (also for nullptr); otherwise throws
    // std::invalid_argument for nullptr.
    void pushParserObject(const std::shared_ptr<LXICalendarComponent>& component);
    // Removes and returns the innermost; nullptr when the stack is absent or empty.
    std::shared_ptr<LXICalendarComponent> popParserObject();
    void clearParserObjects();

    // The text of every calendar object, joined.
    std::string description() const;
    // Writes description() as UTF-8 to a new temporary file beside the path, flushes it and
    // renames it over the path. A symbolic link is written through: the file it leads to is
    // replaced and the link stays. The new file keeps the old one's permission bits, and its
    // owner and group where the process may set them (a setuid or setgid bit only with them);
    // until then the temporary is readable by its owner alone. The temporary, ".NAME.<16
    // hexadecimal digits>.tmp" beside the file, is locked (flock) by its writer until renamed;
    // a write first removes the file's temporaries that killed writers left (the writing user's
    // regular files of such names whose lock it can take; never through a symbolic link).
    // False, with any old file untouched and no temporary left, when the text is not valid
    // UTF-8 or anything fails.
    bool writeToFile(const LXText& path) const;
    // The same, giving why it failed in `reason` (the system's text, such as "Permission
    // denied"; "not valid UTF-8" for such a text); `reason` is left alone on success.
    bool writeToFile(const LXText& path, std::string& reason) const;

    // An error record: domain "Morvik", code -1, "LineNumber" and (when present) "ContentLine".
    static LXICalendarError createErrorAt(std::uint64_t lineNumber, const LXText& lineString);

    // A new random RFC 4122 version 4 identifier: 36 upper-case characters.
    static std::string UUID();

private:
    bool read(const LXText& text, LXICalendarFindings* findings, LXICalendarPropertyLines* lines);
    bool readFile(const LXText& path, LXICalendarFindings* findings,
                  LXICalendarPropertyLines* lines);
    // Reads the bytes as text; with requireUTF8, gives false for bytes that are not UTF-8. With
    // ownedText, the string that holds the bytes, emptied once they are read.
    bool readText(std::string_view text, bool requireUTF8, LXICalendarFindings* findings,
                  LXICalendarPropertyLines* lines, std::string* ownedText = nullptr);

    LXList<LXICalendarObject> objects_;
    LXList<LXICalendarComponent> parserStack_;
};
