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

// Has the allocator's main heap reserve Reserve bytes beyond what it holds, in one step, on huge pages
// where the system offers them: the first touch of each 4 KB page of fresh memory is a page fault, and
// a program's start touches some thousands of them as its heap grows; one 2 MB page costs a small part
// of the 512 faults it replaces. Only address space is reserved: pages are had as they are first
// touched. Blocks below the reserve come from the heap rather than from mappings of their own, as the
// allocator comes to do anyway once it has freed such a block. Meant for a program's start, once; does
// nothing where the system or the allocator does not allow it.
void ReserveHeapOnHugePages(size_t Reserve);

// The reserve the program makes once GTK has started; the window benchmarks make the same.
constexpr size_t StartHeapReserve = size_t{32} << 20;
