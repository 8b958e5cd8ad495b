#pragma once

#include <cstddef>

namespace tavlin::memory {

// Hands the pages of freed memory back to the system, in every allocation arena. Work done on
// threads of its own leaves what it freed in those threads' arenas, where the main thread does
// not reuse it.
void returnFreedPages();

// Makes room at once for about `bytes` of small allocations in the calling thread's arena. The
// allocator grows a thread's arena a page at a time, each step a system call that takes the
// process's memory map for writing (thousands for a thread that reads megabytes, all of them
// queueing behind each other's page faults). Call it first on a thread that is about to allocate
// that much.
void reserveThreadArena(std::size_t bytes) noexcept;

} // namespace tavlin::memory
