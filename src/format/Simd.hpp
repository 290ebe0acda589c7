// Byte searches many bytes at a time: eight bytes in a 64-bit word, and sixteen in an SSE2
// register where the machine has one. Each fast path that uses them keeps a path without them
// beside it, which a build with MORVIK_SCALAR_ONLY runs instead, as a machine without SSE2 would.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(MORVIK_SCALAR_ONLY)
// Defined when the sixteen-byte paths are built (SSE2 is part of every x86-64).
#define MORVIK_SIXTEEN_BYTES 1
#include <emmintrin.h>
#endif

namespace morvik::detail {

// ----- eight bytes at a time -----

constexpr std::uint64_t everyByte(unsigned char byte) {
    return 0x0101010101010101ULL * byte;
}

constexpr std::uint64_t highBits = everyByte(0x80);

inline std::uint64_t loadEightBytes(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// Nonzero exactly when one of the eight bytes of the word is zero.
constexpr std::uint64_t hasZeroByte(std::uint64_t word) {
    return (word - everyByte(0x01)) & ~word & highBits;
}

// The high bit set in each byte of the word that equals the byte (and perhaps in a byte above
// one that does: only the lowest flagged byte is exact).
constexpr std::uint64_t hasByte(std::uint64_t word, char byte) {
    return hasZeroByte(word ^ everyByte(static_cast<unsigned char>(byte)));
}

// The index of the lowest flagged byte of a nonzero mask of high bits, which on a little-endian
// machine is the first of those bytes in memory.
constexpr std::size_t firstFlaggedByte(std::uint64_t flagged) {
    return static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
}

#if defined(MORVIK_SIXTEEN_BYTES)

// ----- sixteen bytes at a time -----

// The sixteen bytes from `bytes` on, unaligned.
inline __m128i loadSixteenBytes(const char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

inline void storeSixteenBytes(char* to, __m128i block) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
}

// The sixteen bytes of the text from `at` on; past its end, zero bytes.
inline __m128i sixteenBytesAt(const char* text, std::size_t size, std::size_t at) {
    if (at + 16 <= size) return loadSixteenBytes(text + at);
    alignas(16) char bytes[16] = {};
    std::memcpy(bytes, text + at, size - at);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// One bit for each byte of a block of byte masks (all ones or all zeros) that is set, the first
// byte lowest.
inline unsigned bitsOf(__m128i masks) {
    return static_cast<unsigned>(_mm_movemask_epi8(masks));
}

// All ones in each byte of the block that equals one of the given bytes.
template <class... Bytes> __m128i bytesEqualToMask(__m128i block, Bytes... bytes) {
    __m128i equal = _mm_setzero_si128();
    ((equal = _mm_or_si128(equal, _mm_cmpeq_epi8(block, _mm_set1_epi8(bytes)))), ...);
    return equal;
}

// One bit for each byte of the block that equals one of the given bytes, the first byte lowest.
template <class... Bytes> unsigned bytesEqualTo(__m128i block, Bytes... bytes) {
    return bitsOf(bytesEqualToMask(block, bytes...));
}

// One bit for each byte of the block that is at least `byte`, unsigned.
inline unsigned bytesFrom(__m128i block, unsigned char byte) {
    const auto bound = _mm_set1_epi8(static_cast<char>(byte));
    return bitsOf(_mm_cmpeq_epi8(_mm_max_epu8(block, bound), block));
}

#endif

} // namespace morvik::detail
