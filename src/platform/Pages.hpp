// The system's memory pages: asking for them ahead of writing, advising huge pages, and telling
// whether a page is in memory yet. Only advice: where the system lacks a call, nothing happens.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvik::detail {

// True when the system page that holds the address is in memory; false when it is not, or where
// the system cannot tell. The address as a number: nothing at it is read.
bool isPageResident(std::uintptr_t address);

// Asks for the whole system pages inside [from, to) at once, as if written
// (MADV_POPULATE_WRITE, Linux 5.14 and later), instead of one page fault each; the pages the
// range only touches are left alone, since they may hold other allocations.
void populatePages(const void* from, const void* to);

// Advises huge pages for the whole system pages inside [from, to).
void adviseHugePages(const void* from, const void* to);

} // namespace morvik::detail
