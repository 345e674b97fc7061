// Pages of memory had in one step. A buffer fresh from the allocator's zeroed memory costs a page fault
// at the first write to each of its pages; one about to be written whole (a canvas drawn anew after a
// resize) has them all mapped by one call instead, which costs a fraction of those faults.
#pragma once

#include <cstddef>

// Maps the pages of the Bytes at P writable, as the first write to each would, without changing what
// they hold. Nothing happens where the system cannot do it; it is never needed for correctness.
void PopulatePages(void* P, size_t Bytes);

// The size of a transparent huge page, when the system maps them for memory that asks for them
// ("always" or "madvise"); 0 otherwise.
size_t HugePageSize();
