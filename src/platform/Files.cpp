#include "platform/Files.hpp"

#include "platform/Pages.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

// The start of a temporary's name: a dot and at most the first 64 bytes of the target's name, cut
// at a character boundary. Any name the folder accepts thus leaves room for the random part and
// the suffix of the temporary beside it.
std::string temporaryStem(const std::string& path) {
    const auto slash = path.rfind('/');
    std::string_view name(path);
    if (slash != std::string::npos) name.remove_prefix(slash + 1);
    std::size_t length = std::min<std::size_t>(name.size(), 64);
    // A UTF-8 continuation byte (10xxxxxx) does not start a character.
    while (length < name.size() && length > 0 &&
           (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    std::string stem(".");
    stem.append(name.substr(0, length)).push_back('.');
    return stem;
}

std::string randomHex(std::size_t bytes) {
    thread_local std::random_device device;
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes * 2);
    for (std::size_t i = 0; i < bytes; i += 4) {
        auto word = device();
        for (std::size_t k = 0; k < 4 && i + k < bytes; ++k, word >>= 8) {
            text.push_back(digits[(word >> 4) & 0xF]);
            text.push_back(digits[word & 0xF]);
        }
    }
    return text;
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
    const std::string stem = folderOf(path) + "/" + temporaryStem(path);
    // Beside a file it replaces, the temporary starts readable by its owner alone and gets the
    // file's bits once its owner is settled, so that it is never readable by more than the file
    // it replaces; a new file is made with the usual 0666 less the umask.
    const mode_t mode = replaced ? S_IRUSR | S_IWUSR : 0666;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = stem + randomHex(8) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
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
    std::string temporary;
    FileDescriptor file(createTemporaryBeside(path, targetExists ? &target : nullptr, temporary));
    if (file.get() < 0) {
        keepReason(reason, errno);
        return false;
    }
    const bool written = (!targetExists || takeOwnerAndMode(file.get(), target)) &&
                         writeAll(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close() &&
                         ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
        keepReason(reason, errno);
        file.close();
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; the new file is in place whatever this answers.
    FileDescriptor directory(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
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
