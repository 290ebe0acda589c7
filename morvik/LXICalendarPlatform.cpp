#include "LXICalendarPlatform.hpp"

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LXPlatform {

namespace {

bool isContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

struct Character {
    std::size_t bytes;
    std::uint64_t units;
};

// The character that starts at `at`: a well-formed lead byte with its continuation bytes, or a
// single byte that starts no sequence. Never reads past the end of the text.
Character characterAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {1, 1};
    std::size_t expected = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        expected = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
        expected = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
        expected = 3;
    std::size_t found = 0;
    while (found < expected && at + 1 + found < text.size() &&
           isContinuationByte(static_cast<unsigned char>(text[at + 1 + found])))
        ++found;
    if (found < expected) return {1 + found, 1};
    return {1 + found, expected == 3 ? 2u : 1u};
}

// ----- eight bytes at a time -----

constexpr std::uint64_t everyByte(unsigned char byte) {
    return 0x0101010101010101ULL * byte;
}

std::uint64_t loadEightBytes(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// Nonzero exactly when one of the eight bytes of the word is zero.
constexpr std::uint64_t hasZeroByte(std::uint64_t word) {
    return (word - everyByte(0x01)) & ~word & everyByte(0x80);
}

constexpr std::uint64_t hasByte(std::uint64_t word, char byte) {
    return hasZeroByte(word ^ everyByte(static_cast<unsigned char>(byte)));
}

// The first CR or LF at or after `from`, or npos.
std::size_t findLineBreak(std::string_view text, std::size_t from) {
    return findEither(text, '\r', '\n', from);
}

bool isAsciiWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The byte length of a newline character at the start (or the end) of the text, 0 when none.
std::size_t newlineAtStart(std::string_view text) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    if (c >= 0x0A && c <= 0x0D) return 1;
    if (text.starts_with("\xC2\x85")) return 2;
    if (text.starts_with("\xE2\x80\xA8") || text.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

std::size_t newlineAtEnd(std::string_view text) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text.back());
    if (c >= 0x0A && c <= 0x0D) return 1;
    if (text.ends_with("\xC2\x85")) return 2;
    if (text.ends_with("\xE2\x80\xA8") || text.ends_with("\xE2\x80\xA9")) return 3;
    return 0;
}

} // namespace

std::vector<std::string_view> split(const LXText& text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    if (!text) return pieces;
    std::string_view rest(*text);
    if (separator.empty()) {
        pieces.push_back(rest);
        return pieces;
    }
    for (;;) {
        const auto at = rest.find(separator);
        if (at == std::string_view::npos) break;
        pieces.push_back(rest.substr(0, at));
        rest.remove_prefix(at + separator.size());
    }
    pieces.push_back(rest);
    return pieces;
}

std::size_t findEither(std::string_view text, char first, char second, std::size_t from) {
    std::size_t at = from;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time; the lowest flagged byte of a word is the first match in it.
        for (; at + 8 <= text.size(); at += 8) {
            const auto word = loadEightBytes(text.data() + at);
            if (const auto flagged = hasByte(word, first) | hasByte(word, second))
                return at + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
        }
    }
    for (; at < text.size(); ++at)
        if (text[at] == first || text[at] == second) return at;
    return std::string_view::npos;
}

std::string_view trimNewlines(std::string_view text) {
    while (const auto n = newlineAtStart(text))
        text.remove_prefix(n);
    while (const auto n = newlineAtEnd(text))
        text.remove_suffix(n);
    return text;
}

std::size_t lineStartBlankLength(std::string_view text) {
    std::size_t length = 0;
    for (;;) {
        const std::string_view rest = text.substr(length);
        if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t'))
            ++length;
        else if (const auto n = newlineAtStart(rest))
            length += n;
        else
            return length;
    }
}

std::size_t trailingNewlinesLength(std::string_view text) {
    const std::size_t size = text.size();
    while (const auto n = newlineAtEnd(text))
        text.remove_suffix(n);
    return size - text.size();
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    std::size_t at = text.find(from);
    if (at == std::string::npos) return;
    std::string result;
    result.reserve(text.size());
    std::size_t done = 0;
    while (at != std::string::npos) {
        result.append(text, done, at - done);
        result.append(to);
        done = at + from.size();
        at = text.find(from, done);
    }
    result.append(text, done);
    text = std::move(result);
}

std::uint64_t utf16Length(std::string_view text) {
    std::uint64_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto c = characterAt(text, at);
        units += c.units;
        at += c.bytes;
    }
    return units;
}

bool isValidUTF8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time; in a block that is not all ASCII, straight to its first
        // byte that is not.
        if (i + 8 <= n) {
            std::uint64_t block;
            std::memcpy(&block, s + i, 8);
            const std::uint64_t notAscii = block & 0x8080808080808080ULL;
            if (notAscii == 0) {
                i += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little)
                i += static_cast<std::size_t>(std::countr_zero(notAscii)) / 8;
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else
            return false;
        if (i + length > n) return false;
        if (s[i + 1] < low || s[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (!isContinuationByte(s[i + k])) return false;
        i += length;
    }
    return true;
}

std::string_view dropByteOrderMark(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

void appendReplacingLineBreaks(std::string& out, std::string_view text,
                               std::string_view replacement) {
    std::size_t at = findLineBreak(text, 0);
    if (at == std::string_view::npos) {
        out.append(text);
        return;
    }
    std::size_t done = 0;
    while (at != std::string_view::npos) {
        out.append(text.substr(done, at - done));
        out.append(replacement);
        done = at + 1;
        if (text[at] == '\r' && done < text.size() && text[done] == '\n') ++done;
        at = findLineBreak(text, done);
    }
    out.append(text.substr(done));
}

namespace {

constexpr std::uint64_t foldWidth = 75;

// Plain bytes are ASCII characters other than backslash and caret: each counts one unit, and
// none starts an escape.
bool isPlainByte(char byte) {
    return static_cast<unsigned char>(byte) < 0x80 && byte != '\\' && byte != '^';
}

// The high bit of each byte of the word that is not plain.
std::uint64_t notPlainBytes(std::uint64_t word) {
    return (word & everyByte(0x80)) | hasByte(word, '\\') | hasByte(word, '^');
}

// How many bytes from `at` on, at most `limit` (which must not reach past the end), are plain.
// Eight bytes at a time; the lowest flagged byte of a word is the first that is not plain.
std::size_t plainRunLength(std::string_view text, std::size_t at, std::size_t limit) {
    std::size_t length = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (length < limit && at + length + 8 <= text.size()) {
            const auto flagged = notPlainBytes(loadEightBytes(text.data() + at + length));
            if (flagged)
                return std::min(limit,
                                length + static_cast<std::size_t>(std::countr_zero(flagged)) / 8);
            length += 8;
        }
        if (length >= limit) return limit;
    }
    while (length < limit && isPlainByte(text[at + length]))
        ++length;
    return length;
}

// Calls cut(offset) for every offset at which the folded line starts a new piece, in order.
// Pieces hold at most 75 UTF-16 code units; a cut moves back by one unit rather than split a
// character or an escape (\x, ^n, ^^, ^'). Runs of plain bytes are taken whole.
template <class Cut> void forEachFoldCut(std::string_view line, Cut&& cut) {
    std::size_t pieceStart = 0;
    std::uint64_t units = 0;
    std::size_t previousStart = 0;
    bool afterBackslash = false, afterCaret = false;
    for (std::size_t at = 0; at < line.size();) {
        // A character has at least as many bytes as units: when the rest fits, no cut follows.
        if (line.size() - at <= foldWidth - units) return;
        // Plain characters that fit in this piece: no cut falls among them, and after them no
        // escape is open.
        if (const auto run = plainRunLength(line, at, foldWidth - units)) {
            units += run;
            at += run;
            previousStart = at - 1;
            afterBackslash = afterCaret = false;
            continue;
        }
        const auto c = characterAt(line, at);
        const char byte = line[at];
        // Does this character end an escape that began with the character before it?
        const bool endsEscape =
            afterBackslash || (afterCaret && (byte == 'n' || byte == '^' || byte == '\''));
        if (units + c.units > foldWidth) {
            std::size_t cutAt = at;
            if (endsEscape && previousStart > pieceStart) cutAt = previousStart;
            cut(cutAt);
            units = utf16Length(line.substr(cutAt, at - cutAt));
            pieceStart = cutAt;
        }
        units += c.units;
        afterBackslash = !afterBackslash && byte == '\\';
        afterCaret = !endsEscape && byte == '^';
        previousStart = at;
        at += c.bytes;
    }
}

// Room for the CR LF and space of every cut: a piece holds at least 73 units, and so at least
// 73 bytes, since a cut moves back by at most one unit from 74 or 75.
std::size_t foldRoom(std::size_t length) {
    return 3 * (length / 73 + 1);
}

} // namespace

void reserveText(std::string& text, std::size_t capacity) {
    text.reserve(capacity);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A large buffer is filled front to back: in huge pages that costs a few dozen page faults
    // instead of many thousands. Only advice: when it is not taken, nothing changes.
    constexpr std::size_t large = std::size_t{8} << 20;
    if (text.capacity() < large) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (page == 0 || (page & (page - 1)) != 0) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const auto start = (begin + page - 1) & ~(page - 1);
    const auto end = (begin + text.capacity()) & ~(page - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

void appendFolded(std::string& out, std::string_view line) {
    // A text of at most 75 bytes has at most 75 code units.
    if (line.size() <= foldWidth) {
        out.append(line);
        return;
    }
    out.reserve(out.size() + line.size() + foldRoom(line.size()));
    std::size_t pieceStart = 0;
    forEachFoldCut(line, [&](std::size_t cut) {
        out.append(line.substr(pieceStart, cut - pieceStart));
        out.append("\r\n ");
        pieceStart = cut;
    });
    out.append(line.substr(pieceStart));
}

void foldTail(std::string& text, std::size_t lineStart) {
    const std::size_t length = text.size() - lineStart;
    if (length <= foldWidth) return;
    // Move the line up by the room its cuts need, then copy it down piece by piece: the copy
    // never overtakes what it has still to read, and no second buffer is needed.
    const std::size_t room = foldRoom(length);
    text.resize(text.size() + room);
    char* const start = text.data() + lineStart;
    std::memmove(start + room, start, length);
    const std::string_view line(start + room, length);
    char* to = start;
    std::size_t pieceStart = 0;
    auto copyPiece = [&](std::size_t end) {
        std::memmove(to, line.data() + pieceStart, end - pieceStart);
        to += end - pieceStart;
        pieceStart = end;
    };
    forEachFoldCut(line, [&](std::size_t cut) {
        copyPiece(cut);
        std::memcpy(to, "\r\n ", 3);
        to += 3;
    });
    copyPiece(length);
    text.resize(static_cast<std::size_t>(to - text.data()));
}

std::int64_t leadingInteger(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isAsciiWhiteSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // Accumulate as a negative number: its range holds the most negative value too.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t accumulated = 0;
    bool clamped = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        if (clamped) continue;
        if (accumulated < (lowest + digit) / 10) {
            clamped = true;
            continue;
        }
        accumulated = accumulated * 10 - digit;
    }
    if (clamped) return negative ? lowest : std::numeric_limits<std::int64_t>::max();
    if (negative) return accumulated;
    if (accumulated == lowest) return std::numeric_limits<std::int64_t>::max();
    return -accumulated;
}

float leadingFloat(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isAsciiWhiteSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::size_t start = at;
    auto digitsFrom = [&](std::size_t from) {
        std::size_t end = from;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        return end;
    };
    const std::size_t integerEnd = digitsFrom(start);
    std::size_t end = integerEnd;
    std::size_t fractionEnd = integerEnd;
    if (end < text.size() && text[end] == '.') fractionEnd = digitsFrom(end + 1);
    const std::size_t integerDigits = integerEnd - start;
    const std::size_t fractionDigits = fractionEnd > integerEnd ? fractionEnd - integerEnd - 1 : 0;
    if (integerDigits + fractionDigits == 0) return 0.0f;
    end = fractionEnd;
    long long exponent = 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t e = end + 1;
        bool negativeExponent = false;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            negativeExponent = text[e++] == '-';
        const std::size_t exponentEnd = digitsFrom(e);
        if (exponentEnd > e) {
            // Saturates far beyond the length of any text, so that the sign of magnitude +
            // exponent below stays exact however many digits come before the exponent.
            constexpr long long exponentBound = 1'000'000'000'000'000;
            for (std::size_t k = e; k < exponentEnd && exponent < exponentBound; ++k)
                exponent = exponent * 10 + (text[k] - '0');
            if (negativeExponent) exponent = -exponent;
            end = exponentEnd;
        }
    }
    const std::string_view number = text.substr(start, end - start);
    float value = 0.0f;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range: an infinity when the number is large, 0 when it is tiny.
        long long magnitude = 0;
        bool found = false;
        for (std::size_t k = start; k < integerEnd && !found; ++k)
            if (text[k] != '0') {
                magnitude = static_cast<long long>(integerEnd - k) - 1;
                found = true;
            }
        for (std::size_t k = integerEnd + 1; k < fractionEnd && !found; ++k)
            if (text[k] != '0') {
                magnitude = -static_cast<long long>(k - integerEnd);
                found = true;
            }
        value = found && magnitude + exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (result.ec != std::errc()) {
        value = 0.0f;
    }
    return negative ? -value : value;
}

std::string integerText(std::int64_t number) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    return std::string(buffer.data(), result.ptr);
}

std::string floatText(float number) {
    if (number == 0.0f) return "0";
    std::array<char, 48> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                      std::chars_format::general, 7);
    return std::string(buffer.data(), result.ptr);
}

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

std::optional<std::string> readWholeFile(const LXText& path) {
    if (!path || !isFilePath(*path)) return std::nullopt;
    // Non-blocking open, so that a FIFO without a writer does not hang the reader.
    FileDescriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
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
            return std::nullopt;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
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

} // namespace LXPlatform
