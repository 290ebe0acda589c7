#include "platform/Files.hpp"

#include "platform/Pages.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace morvik::detail {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A text that can name a file: not empty, and without a NUL, at which the system would cut the
// path short and so open another file than the one named.
bool isFilePath(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A temporary's name is ".KEY.RANDOM.tmp": KEY says which file it will replace, RANDOM is 16
// hexadecimal digits. KEY is the target's name itself up to 128 bytes; a longer name is cut to
// its first 64 bytes at a character boundary and followed by "~" and a hash of the whole name, so
// that the temporary of any name the folder accepts fits beside it and the temporaries of two
// long names sharing their first bytes are still told apart.
constexpr std::size_t randomDigits = 16;
constexpr std::string_view temporarySuffix = ".tmp";

// The first temporaries of a file have fixed names, its slots (RANDOM "0000000000000000" to
// "0000000000000003"), so that a write finds the ones killed writers left by looking up a few names
// instead of listing the folder. Only a writer that finds every slot taken (more writers of one
// file at once than there are slots, or the names taken by files that are not its temporaries)
// takes a random name; it then leaves the marker ".KEY.more.tmp" beside it, and while the marker
// is there each write lists the folder for such temporaries.
constexpr std::uint64_t slotCount = 4;
constexpr std::string_view markerEnd = "more.tmp";

std::string_view nameIn(const std::string& path) {
    std::string_view name(path);
    const auto slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return name;
}

void appendHex(std::string& text, std::uint64_t value, int digits) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text.push_back(hex[(value >> shift) & 0xF]);
}

// 64-bit FNV-1a: only to tell long names apart in a temporary's name, not against an adversary.
std::uint64_t hashOf(std::string_view text) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3u;
    }
    return hash;
}

// ".KEY.", the start of every temporary of the file the path names.
std::string temporaryPrefix(const std::string& path) {
    const std::string_view name = nameIn(path);
    std::string prefix(".");
    if (name.size() <= 128) {
        prefix.append(name);
    } else {
        std::size_t length = 64;
        // A UTF-8 continuation byte (10xxxxxx) does not start a character.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
        prefix.append(name.substr(0, length)).push_back('~');
        appendHex(prefix, hashOf(name), 16);
    }
    prefix.push_back('.');
    return prefix;
}

// The name of a slot: the prefix (".KEY.", or a folder's path and it), the slot's number in 16
// hexadecimal digits, ".tmp".
std::string slotName(std::string_view prefix, std::uint64_t slot) {
    std::string name(prefix);
    appendHex(name, slot, randomDigits);
    name.append(temporarySuffix);
    return name;
}

bool isSlotName(std::string_view name, std::string_view prefix) {
    for (std::uint64_t slot = 0; slot < slotCount; ++slot)
        if (name == slotName(prefix, slot)) return true;
    return false;
}

std::string markerName(std::string_view prefix) {
    return std::string(prefix).append(markerEnd);
}

// True for the name of one of the temporaries that start with the prefix, and for no other.
bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + randomDigits + temporarySuffix.size() ||
        !name.starts_with(prefix) || !name.ends_with(temporarySuffix))
        return false;
    const auto digits = name.substr(prefix.size(), randomDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

std::string randomHex(std::size_t bytes) {
    thread_local std::random_device device;
    std::string text;
    text.reserve(bytes * 2);
    for (std::size_t i = 0; i < bytes; i += 4) {
        auto word = device();
        for (std::size_t k = 0; k < 4 && i + k < bytes; ++k, word >>= 8)
            appendHex(text, word & 0xFF, 2);
    }
    return text;
}

// True when the name in the folder (AT_FDCWD for the working one) is the file open as fd itself,
// not a symbolic link nor a file put in its place.
bool nameLeadsTo(int folder, const char* name, int fd) {
    struct stat named {
    }, open{};
    return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The folder's entries whose names pass the test. They are listed in full before any is
// removed, since a folder changed while it is read may list a name twice or not at all.
template <typename Test> std::vector<std::string> namesInFolder(int folder, Test&& test) {
    std::vector<std::string> names;
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listing < 0) return names;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(listing), ::closedir);
    if (!directory) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(directory.get()))
        if (test(std::string_view(entry->d_name))) names.emplace_back(entry->d_name);
    return names;
}

// Removes one temporary whose writer is gone: a regular file (a symbolic link is not followed)
// owned by this user, whose lock can be taken. Its writer holds that lock from creating it to
// renaming it, so a lock taken means the writer was killed or stopped part-way; the file is
// removed only while the lock is held and the name still leads to it. True when it was removed,
// and when there is no such name.
bool removeIfAbandoned(int folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
    // Read-only opens fail on a temporary that took a write-only file's bits; flock takes either.
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folder, name.c_str(), O_RDONLY | flags);
    if (fd < 0) fd = ::openat(folder, name.c_str(), O_WRONLY | flags);
    const FileDescriptor file(fd);
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;
    return nameLeadsTo(folder, name.c_str(), file.get()) &&
           ::unlinkat(folder, name.c_str(), 0) == 0;
}

// Leaves the marker that tells writes to list the folder, if it is not there. It is made
// exclusively, so that whatever stands at its name (even a symbolic link) is never opened.
void placeMarker(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

bool nameExists(int folder, const std::string& name) {
    struct stat info {};
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Removes what writers of the path killed part-way left beside it: the slots, and while the marker
// is there, every temporary of the path the folder lists. The marker is taken away before the
// listing and put back after it when a temporary with a random name stays (a live writer's, or one
// that cannot be removed): a writer that takes a random name places the marker after making its
// temporary, so either the marker is in place after this, or the listing saw that temporary. Only
// for what can be checked and removed: anything else stays, and the write goes on regardless.
void removeLeftoverTemporaries(int folder, const std::string& path) {
    if (folder < 0) return;
    const std::string prefix = temporaryPrefix(path);
    for (std::uint64_t slot = 0; slot < slotCount; ++slot)
        removeIfAbandoned(folder, slotName(prefix, slot));
    const std::string marker = markerName(prefix);
    if (!nameExists(folder, marker)) return;
    removeIfAbandoned(folder, marker);
    bool randomNameStays = false;
    for (const auto& name :
         namesInFolder(folder, [&](std::string_view n) { return isTemporaryName(n, prefix); }))
        if (!removeIfAbandoned(folder, name) && !isSlotName(name, prefix)) randomNameStays = true;
    if (randomNameStays) placeMarker(folder, marker);
}

std::atomic<void (*)()> temporaryWrittenHook{nullptr};

void runTemporaryWrittenHook() {
    if (const auto hook = temporaryWrittenHook.load()) hook();
}

} // namespace

FileBytes readWholeFile(const std::string& path) {
    const auto failed = [](int reason) {
        return FileBytes{std::nullopt, std::generic_category().message(reason)};
    };
    if (!isFilePath(path)) return failed(ENOENT);
    // Non-blocking open, so that a FIFO without a writer does not hang the reader.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return failed(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return failed(errno);
    if (S_ISDIR(info.st_mode)) return failed(EISDIR);
    if (!S_ISREG(info.st_mode)) return {std::nullopt, "Not a regular file"};
    std::string bytes;
    // The size is a hint: a file that grows or shrinks meanwhile is read to its end.
    std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
    reserveText(bytes, capacity);
    bytes.resize(capacity);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        const auto got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return {std::move(bytes), {}};
}

std::string fileBehindLinks(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
    const auto target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

int createTemporaryBeside(const std::string& path, const struct stat* replaced,
                          std::string& temporary) {
    const std::string start = folderOf(path) + "/" + temporaryPrefix(path);
    // Beside a file it replaces, the temporary starts readable by its owner alone and gets the
    // file's bits once its owner is settled, so that it is never readable by more than the file
    // it replaces; a new file is made with the usual 0666 less the umask.
    const mode_t mode = replaced ? S_IRUSR | S_IWUSR : 0666;
    // The slots first, then random names.
    constexpr std::uint64_t randomAttempts = 16;
    for (std::uint64_t attempt = 0; attempt < slotCount + randomAttempts; ++attempt) {
        const bool slot = attempt < slotCount;
        temporary = slot ? slotName(start, attempt)
                         : start + randomHex(randomDigits / 2) + std::string(temporarySuffix);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fd;
        }
        // Another writer's clean-up may have taken the lock and removed the file between its
        // creation and this lock; then the name no longer leads to it, and another is made.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && nameLeadsTo(AT_FDCWD, temporary.c_str(), fd)) {
            if (!slot) placeMarker(AT_FDCWD, markerName(start));
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

void setTemporaryWrittenHook(void (*hook)()) {
    temporaryWrittenHook.store(hook);
}

namespace {

// Gives the temporary the owner, group and permission bits of the file it replaces, as far as
// the process may change its owner and group (the superuser always may, a user may give it a
// group of its own). A setuid or setgid bit is kept only with the owner or group it belongs to,
// since it would otherwise hand that owner's or group's rights to the one who wrote the file.
bool takeOwnerAndMode(int fd, const struct stat& replaced) {
    struct stat own {};
    if (::fstat(fd, &own) != 0) return false;
    bool ownerKept = own.st_uid == replaced.st_uid;
    bool groupKept = own.st_gid == replaced.st_gid;
    if (!ownerKept || !groupKept) {
        if (::fchown(fd, replaced.st_uid, replaced.st_gid) == 0) {
            ownerKept = groupKept = true;
        } else if (!groupKept && ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0) {
            groupKept = true;
        }
    }
    mode_t mode = replaced.st_mode & 07777;
    if (!ownerKept) mode &= ~S_ISUID;
    if (!groupKept) mode &= ~S_ISGID;
    return ::fchmod(fd, mode) == 0;
}

// The system's reason for the last failed call, for a caller that asks.
void keepReason(std::string* reason, int code) {
    if (reason) *reason = std::generic_category().message(code);
}

} // namespace

bool writeFileAtomically(const std::string& named, std::string_view bytes, std::string* reason) {
    return writeFileAtomically(
        named, [bytes](const WritePiece& write, std::string&) { return write(bytes); }, reason);
}

bool writeFileAtomically(const std::string& named, const MakePieces& make, std::string* reason) {
    if (!isFilePath(named) || named.back() == '/') {
        keepReason(reason, ENOENT);
        return false;
    }
    const std::string path = fileBehindLinks(named);
    struct stat target {};
    const bool targetExists = ::stat(path.c_str(), &target) == 0;
    if (targetExists && !S_ISREG(target.st_mode)) {
        keepReason(reason, S_ISDIR(target.st_mode) ? EISDIR : EINVAL);
        return false;
    }
    // The folder is opened once: for clearing what killed writers left and making the rename
    // durable.
    const FileDescriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    removeLeftoverTemporaries(folder.get(), path);
    std::string temporary;
    FileDescriptor file(createTemporaryBeside(path, targetExists ? &target : nullptr, temporary));
    if (file.get() < 0) {
        keepReason(reason, errno);
        return false;
    }
    // A second descriptor of the same open file keeps the temporary's lock while the first is
    // closed (and its error seen) before the rename, and until the temporary is gone.
    const FileDescriptor lock(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
    std::string refused;
    const auto write = [&file](std::string_view piece) { return writeAll(file.get(), piece); };
    const bool written =
        lock.get() >= 0 && (!targetExists || takeOwnerAndMode(file.get(), target)) &&
        make(write, refused) && ::fsync(file.get()) == 0 &&
        (runTemporaryWrittenHook(), file.close()) && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
        if (refused.empty())
            keepReason(reason, errno);
        else if (reason)
            *reason = std::move(refused);
        file.close();
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; the new file is in place whatever this answers.
    if (folder.get() >= 0) ::fsync(folder.get());
    // A temporary with random digits left the marker: cleared again now, so that it stays only
    // while other temporaries with random digits do.
    if (!isSlotName(nameIn(temporary), temporaryPrefix(path)))
        removeLeftoverTemporaries(folder.get(), path);
    return true;
}

std::string newUUID() {
    std::string hex = randomHex(16);
    // Version 4 in the high nibble of byte 6; variant 10 in the high bits of byte 8.
    hex[12] = '4';
    static constexpr char variant[] = "89AB";
    const auto nibble = hex[16];
    const int value = nibble <= '9' ? nibble - '0' : nibble - 'A' + 10;
    hex[16] = variant[value & 0x3];
    std::string text;
    text.reserve(36);
    text.append(hex, 0, 8).append("-").append(hex, 8, 4).append("-").append(hex, 12, 4);
    text.append("-").append(hex, 16, 4).append("-").append(hex, 20, 12);
    return text;
}

} // namespace morvik::detail
