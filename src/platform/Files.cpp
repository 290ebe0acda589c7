#include "platform/Files.hpp"

#include "format/Text.hpp"

#include <cerrno>
#include <fcntl.h>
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
    while (length < name.size() && length > 0 &&
           isContinuationByte(static_cast<unsigned char>(name[length])))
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

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    if (!isFilePath(path) || path.back() == '/') return false;
    struct stat target {};
    const bool targetExists = ::stat(path.c_str(), &target) == 0;
    if (targetExists && !S_ISREG(target.st_mode)) return false;
    const std::string folder = folderOf(path);
    const std::string stem = folder + "/" + temporaryStem(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = stem + randomHex(8) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    FileDescriptor file(fd);
    const bool written = (!targetExists || ::fchmod(file.get(), target.st_mode & 07777) == 0) &&
                         writeAll(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close() &&
                         ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
        file.close();
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; the new file is in place whatever this answers.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
