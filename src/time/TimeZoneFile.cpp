/*
 * Extracts the footer text of a zone file by stepping over everything before it. The name is
 * checked first, then the file is read whole into memory, up to a size limit. Two header and data
 * block pairs follow each other, the first with 4-byte times and the second with 8-byte times, and
 * the counts in each header give the distance to what comes next. A failed check at any step gives
 * an absent result.
 */
#include "time/TimeZoneFile.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

namespace morvik::detail {

namespace {

// Zone files are a few kilobytes; anything far larger is not one.
constexpr std::size_t largestZoneFile = 1 << 20;
constexpr std::size_t headerSize = 44;

// A name stays inside the zone folder: relative, without "." or ".." parts or empty parts.
bool staysInZoneFolder(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
    // `<=` lets a trailing slash be seen: for "Europe/" the second pass starts at 7, the size, and
    // finds an empty part.
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const auto part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == ".." ||
            part.find('\0') != std::string_view::npos)
            return false;
        start = slash + 1;
    }
    return true;
}

// Needs four bytes from `at` on. The cast to unsigned char keeps a byte of 0x80 or more from
// sign-extending over the higher bytes.
std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The size of the data block after a header, whose transition times take `timeSize` bytes.
std::optional<std::size_t> dataBlockSize(std::string_view file, std::size_t header,
                                         std::size_t timeSize) {
    if (file.size() < header + headerSize || file.substr(header, 4) != "TZif") return std::nullopt;
    const std::size_t utcIndicators = bigEndian32(file, header + 20);
    const std::size_t standardIndicators = bigEndian32(file, header + 24);
    const std::size_t leapSeconds = bigEndian32(file, header + 28);
    const std::size_t transitions = bigEndian32(file, header + 32);
    const std::size_t types = bigEndian32(file, header + 36);
    const std::size_t characters = bigEndian32(file, header + 40);
    // Each count is below 2^32 and the file below 2^20 bytes, so the sum cannot overflow.
    const std::size_t size = transitions * (timeSize + 1) + types * 6 + characters +
                             leapSeconds * (timeSize + 4) + standardIndicators + utcIndicators;
    // Bounds the size alone, not where the block ends; the caller's next header or footer check
    // catches a block that runs past the end.
    if (size > file.size()) return std::nullopt;
    return size;
}

} // namespace

std::optional<std::string> zoneFileFooter(const std::string& zoneName) {
    if (!staysInZoneFolder(zoneName)) return std::nullopt;
    std::ifstream stream(std::string(systemZoneFolder) + "/" + zoneName, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string file;
    // One byte beyond the limit, so that a file that is too large shows as such after the read
    // instead of being cut silently.
    file.resize(largestZoneFile + 1);
    stream.read(file.data(), static_cast<std::streamsize>(file.size()));
    file.resize(static_cast<std::size_t>(stream.gcount()));
    if (file.size() > largestZoneFile) return std::nullopt;

    const std::string_view bytes(file);
    const auto firstBlock = dataBlockSize(bytes, 0, 4);
    if (!firstBlock || bytes[4] < '2') return std::nullopt;
    // With 2 transitions, 1 type and 4 characters the first block takes 2 * 5 + 6 + 4 = 20 bytes,
    // which puts the second header at 64.
    const std::size_t secondHeader = headerSize + *firstBlock;
    const auto secondBlock = dataBlockSize(bytes, secondHeader, 8);
    if (!secondBlock) return std::nullopt;
    const std::size_t footer = secondHeader + headerSize + *secondBlock;
    if (footer >= bytes.size() || bytes[footer] != '\n') return std::nullopt;
    const std::size_t footerEnd = bytes.find('\n', footer + 1);
    if (footerEnd == std::string_view::npos) return std::nullopt;
    return std::string(bytes.substr(footer + 1, footerEnd - footer - 1));
}

} // namespace morvik::detail
