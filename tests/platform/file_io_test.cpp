// Reading files (parseWithPath) and writing them atomically (writeToFile): what is read, what a
// failure leaves behind, the permission bits, that nothing but the target is ever left in its
// folder, and that what a killed writer left is cleared by the next write.
#include <morvik/morvik.hpp>

#include "platform/Files.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Demo//EN\r\n"
                             "BEGIN:VEVENT\r\nUID:42\r\nSUMMARY:Caf\xC3\xA9\r\nEND:VEVENT\r\n"
                             "END:VCALENDAR\r\n";

// A folder of its own for each test, removed with everything in it afterwards.
class Files : public testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "morvik-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder_ = name;
    }
    void TearDown() override {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(folder_, error))
            if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, error);
        fs::remove_all(folder_, error);
    }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    static void put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string bytesOf(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    static unsigned modeOf(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    // The names in a folder: a write leaves no temporary behind, whatever its outcome.
    static std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

// Sets the umask for one scope.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

void expectEmptyAfterParse(const LXICalendar& document) {
    ASSERT_NE(document.objects(), nullptr);
    ASSERT_NE(document.parserStack(), nullptr);
    EXPECT_TRUE(document.objects()->empty());
    EXPECT_TRUE(document.parserStack()->empty());
}

} // namespace

// ----- reading -----

TEST_F(Files, ReadsAFileAsItsText) {
    put(path("a.ics"), "\xEF\xBB\xBF" + calendar);
    LXICalendar document;
    ASSERT_TRUE(document.parseWithPath(path("a.ics")));
    EXPECT_EQ(document.description(), calendar);

    put(path("empty.ics"), "");
    EXPECT_TRUE(document.parseWithPath(path("empty.ics")));
    expectEmptyAfterParse(document);
}

TEST_F(Files, FileThatCannotBeReadLeavesTheDocumentUnchanged) {
    fs::create_directory(path("folder"));
    // The system would read a path holding a NUL only up to it: the file there is not the one
    // named.
    put(path("cut.ics"), calendar);
    const std::string cutShort = path("cut.ics") + std::string(1, '\0') + ".ics";
    LXICalendar fresh;
    EXPECT_FALSE(fresh.parseWithPath(path("missing.ics")));
    EXPECT_TRUE(fresh.objects()->empty());
    EXPECT_EQ(fresh.parserStack(), nullptr);

    LXICalendar document;
    ASSERT_TRUE(document.parseWithString("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n"));
    const auto objects = document.objects();
    const auto stack = document.parserStack();
    for (const LXText& unreadable : {LXText(path("missing.ics")), LXText(path("folder")),
                                     LXText(cutShort), LXText(""), LXText()}) {
        EXPECT_FALSE(document.parseWithPath(unreadable)) << unreadable.value_or("<absent>");
        EXPECT_EQ(document.objects(), objects);
        EXPECT_EQ(document.parserStack(), stack);
        EXPECT_EQ(objects->size(), 1u);
        EXPECT_EQ(stack->size(), 2u);
    }
}

TEST_F(Files, UndecodableFileGivesFalseAndEmptiesTheDocument) {
    // A lone continuation byte, an overlong form, a surrogate, and a sequence cut short.
    for (const std::string bad : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82"}) {
        put(path("bad.ics"), "BEGIN:VCALENDAR\r\nSUMMARY:" + bad + "\r\nEND:VCALENDAR\r\n");
        auto document = LXICalendar::initWithString(calendar);
        LXICalendarError error{"untouched", 1, {}};
        EXPECT_FALSE(document->parseWithPath(path("bad.ics"), &error));
        expectEmptyAfterParse(*document);
        EXPECT_EQ(error.domain, "untouched");
    }
}

// ----- writing -----

TEST_F(Files, WritesTheTextAsUTF8WithoutAByteOrderMark) {
    const auto document = LXICalendar::initWithString("\xEF\xBB\xBF" + calendar);
    ASSERT_TRUE(document->writeToFile(path("out.ics")));
    EXPECT_EQ(bytesOf(path("out.ics")), calendar);
    EXPECT_EQ(document->description(), calendar);
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"out.ics"});

    // A fresh document writes an empty file.
    ASSERT_TRUE(LXICalendar().writeToFile(path("empty.ics")));
    EXPECT_EQ(bytesOf(path("empty.ics")), "");
}

TEST_F(Files, ReplacesAnOldFileByANewOneKeepingItsPermissionBits) {
    put(path("out.ics"), "old");
    ::chmod(path("out.ics").c_str(), 0640);
    // A second name for the old file: the write renames a new file into place, so the old one
    // keeps its bytes instead of being overwritten where it stands.
    fs::create_hard_link(path("out.ics"), path("link.ics"));
    ASSERT_TRUE(LXICalendar::initWithString(calendar)->writeToFile(path("out.ics")));
    EXPECT_EQ(bytesOf(path("out.ics")), calendar);
    EXPECT_EQ(bytesOf(path("link.ics")), "old");
    EXPECT_EQ(modeOf(path("out.ics")), 0640u);

    ::chmod(path("out.ics").c_str(), 0444);
    ASSERT_TRUE(LXICalendar().writeToFile(path("out.ics")));
    EXPECT_EQ(modeOf(path("out.ics")), 0444u);
    EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"link.ics", "out.ics"}));
}

// The temporary that replaces a file is made readable by its owner alone, whatever the umask, so
// that another user never reads the new text of a file they could not read: it gets the old
// file's bits only once it has its owner. A new file is made with 0666 less the umask at once.
TEST_F(Files, TemporaryIsNeverReadableByMoreThanTheFileItReplaces) {
    const Umask permissive(0);
    put(path("secret.ics"), "old");
    ::chmod(path("secret.ics").c_str(), 0600);
    struct stat replaced {};
    ASSERT_EQ(::stat(path("secret.ics").c_str(), &replaced), 0);
    for (const auto& [target, mode] :
         {std::pair<const struct stat*, unsigned>{&replaced, 0600u}, {nullptr, 0666u}}) {
        std::string temporary;
        const int fd = morvik::detail::createTemporaryBeside(path("secret.ics"), target, temporary);
        ASSERT_GE(fd, 0);
        struct stat created {};
        ASSERT_EQ(::fstat(fd, &created), 0);
        EXPECT_EQ(created.st_mode & 07777, mode) << temporary;
        ::close(fd);
        ::unlink(temporary.c_str());
    }
    ASSERT_TRUE(LXICalendar::initWithString(calendar)->writeToFile(path("secret.ics")));
    EXPECT_EQ(modeOf(path("secret.ics")), 0600u);
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"secret.ics"});
}

// The superuser rewriting another user's file keeps its owner, group and setuid and setgid bits;
// a user who cannot give the new file the old one's owner and group gets a file without them.
TEST_F(Files, KeepsTheOwnerOrDropsTheSetuidAndSetgidBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs the superuser";
    constexpr uid_t nobody = 65534;
    put(path("tool"), "old");
    ASSERT_EQ(::chown(path("tool").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(path("tool").c_str(), 06755), 0);
    ASSERT_TRUE(LXICalendar().writeToFile(path("tool")));
    struct stat kept {};
    ASSERT_EQ(::stat(path("tool").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_uid, nobody);
    EXPECT_EQ(kept.st_gid, nobody);
    EXPECT_EQ(kept.st_mode & 07777, 06755u);

    // Now the file is root's, and "nobody" rewrites it in a folder it may write to.
    ASSERT_EQ(::chown(path("tool").c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(path("tool").c_str(), 06755), 0);
    ::chmod(folder_.c_str(), 0777);
    const std::string target = path("tool");
    EXPECT_EXIT(
        {
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                std::_Exit(2);
            std::_Exit(LXICalendar().writeToFile(target) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    struct stat taken {};
    ASSERT_EQ(::stat(target.c_str(), &taken), 0);
    EXPECT_EQ(taken.st_uid, nobody);
    EXPECT_EQ(taken.st_mode & 07777, 0755u);
}

// A symbolic link is written through: the file it leads to gets the new text, the link stays.
TEST_F(Files, WritesThroughASymbolicLink) {
    put(path("real.ics"), "old");
    fs::create_symlink("real.ics", path("link.ics"));
    ASSERT_TRUE(LXICalendar::initWithString(calendar)->writeToFile(path("link.ics")));
    EXPECT_TRUE(fs::is_symlink(path("link.ics")));
    EXPECT_EQ(bytesOf(path("real.ics")), calendar);
    EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"link.ics", "real.ics"}));
}

TEST_F(Files, FailedWriteSaysWhy) {
    const auto document = LXICalendar::initWithString(calendar);
    fs::create_directory(path("folder"));
    const auto notUTF8 =
        LXICalendar::initWithString(std::string("BEGIN:VCALENDAR\r\nX:\xFF\r\nEND:VCALENDAR\r\n"));
    const struct {
        const LXICalendar& document;
        std::string target;
        std::string reason;
    } cases[] = {{*document, path("missing/out.ics"), "No such file or directory"},
                 {*document, path("folder"), "Is a directory"},
                 {*notUTF8, path("out.ics"), "not valid UTF-8"}};
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(c.document.writeToFile(c.target, reason)) << c.target;
        EXPECT_EQ(reason, c.reason) << c.target;
    }
    std::string untouched = "untouched";
    EXPECT_TRUE(document->writeToFile(path("out.ics"), untouched));
    EXPECT_EQ(untouched, "untouched");
}

// A text of many pieces (a piece is 256 KiB) is written as description() makes it; one whose
// bytes stop being UTF-8 in its first or in a later piece is refused whole, the old file and
// the folder left as they were.
TEST_F(Files, WritesALongTextAsItIsMadeAndRefusesItWholeWhereItIsNotUTF8) {
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (int event = 0; event < 30'000; ++event)
        text += "BEGIN:VEVENT\r\nUID:" + std::to_string(event) + "\r\nSUMMARY:Caf\xC3\xA9 " +
                std::string(60, 'x') + "\r\nEND:VEVENT\r\n";
    // And a line longer than a piece, of characters of two bytes.
    std::string longValue;
    for (int character = 0; character < 200'000; ++character)
        longValue += "\xC3\xA9";
    text += "BEGIN:VEVENT\r\nDESCRIPTION:" + longValue + "\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    const auto document = LXICalendar::initWithString(text);
    ASSERT_GT(document->description().size(), 2u << 20);
    ASSERT_TRUE(document->writeToFile(path("long.ics")));
    EXPECT_EQ(bytesOf(path("long.ics")), document->description());

    put(path("old.ics"), "old");
    for (const std::size_t event : {std::size_t{0}, std::size_t{29'999}}) {
        SCOPED_TRACE(event);
        const auto broken = LXICalendar::initWithString(text);
        broken->objectAtIndex(0)->components()->at(event)->propertyAtIndex(1)->setValue(
            std::string("\xFF"));
        std::string reason;
        EXPECT_FALSE(broken->writeToFile(path("old.ics"), reason));
        EXPECT_EQ(reason, "not valid UTF-8");
        EXPECT_EQ(bytesOf(path("old.ics")), "old");
        EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"long.ics", "old.ics"}));
    }
}

// The temporary beside the target must fit in the folder as well: a target whose name is as long
// as the file system allows is written all the same, also when a character straddles the cut.
TEST_F(Files, WritesATargetWithTheLongestName) {
    const auto document = LXICalendar::initWithString(calendar);
    std::string accented(63, 'n');
    for (int i = 0; i < 90; ++i)
        accented += "\xC3\xA9";
    for (const std::string& name : {std::string(255, 'n'), accented}) {
        ASSERT_TRUE(document->writeToFile(path(name))) << name.size() << " bytes";
        EXPECT_EQ(bytesOf(path(name)), calendar);
        EXPECT_EQ(namesIn(folder_), std::vector<std::string>{name});
        fs::remove(path(name));
    }
}

TEST_F(Files, NewFileGetsTheUsualModeLessTheUmask) {
    for (const auto& [mask, mode] : {std::pair{022u, 0644u}, std::pair{077u, 0600u}}) {
        const Umask scope(mask);
        const std::string target = path("new-" + std::to_string(mask) + ".ics");
        ASSERT_TRUE(LXICalendar().writeToFile(target));
        EXPECT_EQ(modeOf(target), mode) << "umask " << mask;
    }
}

TEST_F(Files, WriteThatCannotBeDoneGivesFalseAndLeavesEverythingAsItWas) {
    put(path("regular"), "file");
    fs::create_directory(path("target"));
    put(path("target/inside.ics"), "kept");
    const auto document = LXICalendar::initWithString(calendar);
    const std::string cutShort = path("out.ics") + std::string(1, '\0') + ".ics";
    for (const LXText& target :
         {LXText(path("missing/out.ics")), LXText(path("regular/out.ics")), LXText(path("target")),
          LXText(path("target/")), LXText(cutShort), LXText(""), LXText()}) {
        EXPECT_FALSE(document->writeToFile(target)) << target.value_or("<absent>");
    }
    EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"regular", "target"}));
    EXPECT_EQ(namesIn(path("target")), std::vector<std::string>{"inside.ics"});
    EXPECT_EQ(bytesOf(path("regular")), "file");
    EXPECT_EQ(bytesOf(path("target/inside.ics")), "kept");
}

TEST_F(Files, TextThatIsNotUTF8IsNotWritten) {
    // A string handed in is read as bytes, so the tree can hold any of them.
    const auto document = LXICalendar::initWithString(
        std::string("BEGIN:VCALENDAR\r\nSUMMARY:\xFF\r\nEND:VCALENDAR\r\n"));
    ASSERT_EQ(document->objectAtIndex(0)->propertyValueForName(std::string("SUMMARY")), "\xFF");
    EXPECT_FALSE(document->writeToFile(path("new.ics")));
    put(path("old.ics"), "old");
    EXPECT_FALSE(document->writeToFile(path("old.ics")));
    EXPECT_EQ(bytesOf(path("old.ics")), "old");
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"old.ics"});
}

// A folder that its user cannot write to. The superuser can write anywhere, so when the test runs
// as root the write is made by a child process that has given up root for the unprivileged
// "nobody" user; the folder is made readable and searchable for it.
TEST_F(Files, FolderWithoutWritePermissionGivesFalseAndKeepsTheOldFile) {
    fs::create_directory(path("locked"));
    put(path("locked/out.ics"), "old");
    ::chmod(folder_.c_str(), 0755);
    ::chmod(path("locked").c_str(), 0555);
    ::chmod(path("locked/out.ics").c_str(), 0666);
    const auto document = LXICalendar::initWithString(calendar);
    const std::string target = path("locked/out.ics");
    EXPECT_EXIT(
        {
            constexpr uid_t nobody = 65534;
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                std::_Exit(2);
            std::_Exit(document->writeToFile(target) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(bytesOf(target), "old");
    EXPECT_EQ(namesIn(path("locked")), std::vector<std::string>{"out.ics"});
}

// ----- what killed writers leave -----

namespace {

// The pipes a stopped writer signals on and waits on (in the child only).
int temporaryWrittenSignal = -1;
int resumeSignal = -1;

void stopOnceTheTemporaryIsWritten() {
    char byte = 1;
    if (::write(temporaryWrittenSignal, &byte, 1) != 1) std::_Exit(3);
    if (::read(resumeSignal, &byte, 1) != 1) std::_Exit(4);
}

// A child process writing a document to a file, stopped once its temporary holds the text and
// before the rename, until it is resumed or killed.
class StoppedWriter {
public:
    StoppedWriter(const LXICalendar& document, const std::string& target) {
        int written[2], resume[2];
        if (::pipe(written) != 0 || ::pipe(resume) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            temporaryWrittenSignal = written[1];
            resumeSignal = resume[0];
            morvik::detail::setTemporaryWrittenHook(stopOnceTheTemporaryIsWritten);
            std::_Exit(document.writeToFile(target) ? 0 : 1);
        }
        ::close(written[1]);
        ::close(resume[0]);
        resume_ = resume[1];
        char byte = 0;
        stopped_ = pid_ > 0 && ::read(written[0], &byte, 1) == 1;
        ::close(written[0]);
    }
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;
    ~StoppedWriter() {
        if (pid_ > 0) kill();
        if (resume_ >= 0) ::close(resume_);
    }

    bool stopped() const { return stopped_; }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Lets the write go on to its end; its exit status (0 when the write succeeded).
    int resume() {
        const char byte = 1;
        int status = -1;
        if (::write(resume_, &byte, 1) != 1 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int resume_ = -1;
    bool stopped_ = false;
};

const std::string otherCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Other//EN\r\n"
    "END:VCALENDAR\r\n";

// A temporary as a writer of the path makes it, left as a killed writer leaves it: unlocked.
std::string abandonedTemporaryOf(const std::string& path) {
    std::string temporary;
    const int fd = morvik::detail::createTemporaryBeside(path, nullptr, temporary);
    EXPECT_GE(fd, 0) << path;
    ::close(fd);
    return fs::path(temporary).filename().string();
}

} // namespace

TEST_F(Files, NextWriteRemovesTheTemporaryOfAKilledWriter) {
    put(path("out.ics"), "old");
    {
        StoppedWriter killed(*LXICalendar::initWithString(otherCalendar), path("out.ics"));
        ASSERT_TRUE(killed.stopped());
        killed.kill();
    }
    const auto leftover = namesIn(folder_);
    ASSERT_EQ(leftover.size(), 2u);
    EXPECT_EQ(bytesOf(path(leftover[0])), otherCalendar) << leftover[0];
    EXPECT_EQ(bytesOf(path("out.ics")), "old");

    ASSERT_TRUE(LXICalendar::initWithString(calendar)->writeToFile(path("out.ics")));
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"out.ics"});
    EXPECT_EQ(bytesOf(path("out.ics")), calendar);
}

// A writer still at work holds its temporary's lock: another write of the same file leaves that
// temporary alone, and the first writer then finishes as it would have.
TEST_F(Files, WriteLeavesTheTemporaryOfALiveWriterAlone) {
    StoppedWriter live(*LXICalendar::initWithString(otherCalendar), path("out.ics"));
    ASSERT_TRUE(live.stopped());
    const auto during = namesIn(folder_);
    ASSERT_EQ(during.size(), 1u);

    ASSERT_TRUE(LXICalendar::initWithString(calendar)->writeToFile(path("out.ics")));
    EXPECT_EQ(bytesOf(path("out.ics")), calendar);
    EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{during[0], "out.ics"}));

    EXPECT_EQ(live.resume(), 0);
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"out.ics"});
    EXPECT_EQ(bytesOf(path("out.ics")), otherCalendar);
}

// Only the target's own temporaries are removed: not another file's, not a name that merely looks
// like one, not a symbolic link (nor what it leads to), not a folder, not another user's file;
// a long name's temporaries are told apart from those of a long name that starts the same.
TEST_F(Files, OnlyTheTargetsOwnAbandonedTemporariesAreRemoved) {
    const std::string longName(200, 'n'), longNeighbour = std::string(199, 'n') + "m";
    const std::string own = abandonedTemporaryOf(path("out.ics"));
    const std::string ownLong = abandonedTemporaryOf(path(longName));
    std::vector<std::string> kept = {abandonedTemporaryOf(path("other.ics")),
                                     abandonedTemporaryOf(path("out.ics.bak")),
                                     abandonedTemporaryOf(path(longNeighbour))};
    // Names one step from a real temporary's.
    const std::string stem = own.substr(0, own.size() - 4); // without ".tmp"
    for (const std::string& lookalike :
         {stem.substr(0, stem.size() - 1) + ".tmp", own + ".bak", own.substr(1),
          std::string(".out.ics.abcdef0123456789.tmp"), stem + "0.tmp"}) {
        put(path(lookalike), "kept");
        kept.push_back(lookalike);
    }
    const std::string linkName = abandonedTemporaryOf(path("out.ics"));
    fs::remove(path(linkName));
    put(path("victim"), "victim");
    fs::create_symlink(path("victim"), path(linkName));
    const std::string folderName = abandonedTemporaryOf(path("out.ics"));
    fs::remove(path(folderName));
    fs::create_directory(path(folderName));
    kept.insert(kept.end(), {linkName, folderName, "victim"});
    if (::geteuid() == 0) {
        const std::string othersName = abandonedTemporaryOf(path("out.ics"));
        ASSERT_EQ(::chown(path(othersName).c_str(), 65534, 65534), 0);
        kept.push_back(othersName);
    }

    const auto document = LXICalendar::initWithString(calendar);
    ASSERT_TRUE(document->writeToFile(path("out.ics")));
    ASSERT_TRUE(document->writeToFile(path(longName)));
    kept.insert(kept.end(), {"out.ics", longName});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(namesIn(folder_), kept);
    EXPECT_FALSE(fs::exists(path(own)));
    EXPECT_FALSE(fs::exists(path(ownLong)));
    EXPECT_EQ(bytesOf(path("victim")), "victim");
}

namespace {

// Temporaries of a path held as live writers hold them: locked, until released as a finished
// writer's go.
class HeldTemporaries {
public:
    HeldTemporaries(const std::string& path, int count) {
        for (int i = 0; i < count; ++i) {
            std::string name;
            const int fd = morvik::detail::createTemporaryBeside(path, nullptr, name);
            EXPECT_GE(fd, 0) << path;
            held_.emplace_back(fd, name);
        }
    }
    HeldTemporaries(const HeldTemporaries&) = delete;
    HeldTemporaries& operator=(const HeldTemporaries&) = delete;
    ~HeldTemporaries() { release(); }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& [fd, name] : held_)
            names.push_back(fs::path(name).filename().string());
        return names;
    }
    void release() {
        for (const auto& [fd, name] : held_) {
            ::unlink(name.c_str());
            ::close(fd);
        }
        held_.clear();
    }

private:
    std::vector<std::pair<int, std::string>> held_;
};

// More writers of one file at once than it has fixed temporary names.
constexpr int moreThanTheSlots = 4;

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A writer that finds every fixed name taken takes a random one and leaves a marker: a later write
// lists the folder and removes that writer's temporary once it is killed, whether it was killed
// before that write or after it (then the write that saw it live puts the marker back).
TEST_F(Files, TemporaryOfAWriterBeyondTheSlotsIsRemovedOnceItIsKilled) {
    const std::string marker = ".out.ics.more.tmp";
    put(path("out.ics"), "old");
    const auto document = LXICalendar::initWithString(calendar);
    for (const bool killedBeforeTheWrite : {true, false}) {
        HeldTemporaries slots(path("out.ics"), moreThanTheSlots);
        StoppedWriter beyond(*LXICalendar::initWithString(otherCalendar), path("out.ics"));
        ASSERT_TRUE(beyond.stopped());
        auto expected = slots.names();
        expected.push_back("out.ics");
        const auto during = namesIn(folder_);
        ASSERT_EQ(during.size(), expected.size() + 2) << "its temporary and the marker";
        EXPECT_TRUE(std::binary_search(during.begin(), during.end(), marker));
        slots.release();
        if (killedBeforeTheWrite) {
            beyond.kill();
        } else {
            ASSERT_TRUE(document->writeToFile(path("out.ics")));
            EXPECT_EQ(namesIn(folder_).size(), 3u) << "the live temporary and the marker stay";
            beyond.kill();
        }
        ASSERT_TRUE(document->writeToFile(path("out.ics")));
        EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"out.ics"}) << killedBeforeTheWrite;
        EXPECT_EQ(bytesOf(path("out.ics")), calendar);
    }
}

// A writer beyond the slots that finishes takes its marker away again when no other temporary
// with a random name stays; the slots' live writers are left alone.
TEST_F(Files, WriterBeyondTheSlotsLeavesNoMarkerOnceDone) {
    HeldTemporaries slots(path("out.ics"), moreThanTheSlots);
    ASSERT_TRUE(LXICalendar::initWithString(calendar)->writeToFile(path("out.ics")));
    auto expected = slots.names();
    expected.push_back("out.ics");
    EXPECT_EQ(namesIn(folder_), sorted(expected));
    EXPECT_EQ(bytesOf(path("out.ics")), calendar);
}
