/*
 * Tunes how memory is backed by pages before large texts and blocks are filled. The text and
 * window helpers choose a range, and the page calls apply it to the whole system pages inside. It
 * is all advice: results of the system's calls are ignored, and where a call is not available the
 * contents are the same.
 */
#include "platform/Pages.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morvik::detail {

namespace {

#if defined(__linux__)
// The system's page size, a power of two; 0 where it cannot be told.
std::uintptr_t systemPageBytes() {
    // Asked once. A failed sysconf gives -1, all bits set, which the power-of-two test below turns
    // into 0.
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return page != 0 && (page & (page - 1)) == 0 ? page : 0;
}

// Calls advise on the whole system pages inside [from, to), if there are any.
template <class Advise> void forWholePages(const void* from, const void* to, Advise&& advise) {
    const auto page = systemPageBytes();
    if (page == 0) return;
    // Rounds inward, since madvise needs an aligned start and partly covered pages may hold other
    // data. With 4096-byte pages, 5000 to 13000 becomes 8192 to 12288, one page; 5000 to 8000
    // leaves none.
    const auto begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
    if (end > begin) advise(reinterpret_cast<void*>(begin), end - begin);
}
#endif

} // namespace

bool isPageResident(std::uintptr_t address) {
#if defined(__linux__)
    const auto page = systemPageBytes();
    if (page == 0) return false;
    const auto start = address & ~(page - 1);
    unsigned char resident = 0;
    // Only the lowest bit of mincore's answer is defined. A failed call counts as not resident.
    return ::mincore(reinterpret_cast<void*>(start), page, &resident) == 0 && (resident & 1);
#else
    (void)address;
    return false;
#endif
}

void populatePages(const void* from, const void* to) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    forWholePages(from, to, [](void* start, std::size_t bytes) {
        ::madvise(start, bytes, MADV_POPULATE_WRITE);
    });
#else
    (void)from, (void)to;
#endif
}

void adviseHugePages(const void* from, const void* to) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    forWholePages(from, to,
                  [](void* start, std::size_t bytes) { ::madvise(start, bytes, MADV_HUGEPAGE); });
#else
    (void)from, (void)to;
#endif
}

void reserveText(std::string& text, std::size_t capacity) {
    text.reserve(capacity);
    // Tests the capacity obtained, which may exceed the one asked for.
    if (text.capacity() >= largeTextBytes)
        adviseHugePages(text.data(), text.data() + text.capacity());
}

void populateText(std::string& text, std::size_t from, std::size_t to) {
    // Stays within the allocation; the next check also keeps an empty range from reaching `to -
    // 1`.
    to = std::min(to, text.capacity());
    if (from >= to) return;
    // Pages are written front to back, so the range's last byte stands for the range.
    if (isPageResident(reinterpret_cast<std::uintptr_t>(text.data() + to - 1))) return;
    populatePages(text.data() + from, text.data() + to);
}

void adviseRoomFilledWhole(const void* from, const void* to) {
    if (static_cast<const char*>(to) - static_cast<const char*>(from) >=
        static_cast<std::ptrdiff_t>(largeListBytes))
        adviseHugePages(from, to);
}

char* populateFreshWindow(char* from, char* end) {
    // The result is where the next window begins. `end` must not lie before `from`, as the
    // difference is taken as unsigned.
    char* const to = from + std::min<std::size_t>(freshBlockWindow, end - from);
    populatePages(from, to);
    return to;
}

void giveBackFreeHeapPages() noexcept {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace morvik::detail
