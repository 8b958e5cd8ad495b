#include "platform/base/Memory.h"

#include <malloc.h>

#include <cstdlib>

namespace tavlin::memory {

void returnFreedPages() { ::malloc_trim(0); }

void reserveThreadArena(std::size_t bytes) noexcept {
    // Blocks below the size the allocator maps on their own come from the arena, which grows by a
    // block a step. Freed in the order they were taken they merge into the arena's free end; its
    // pages are handed back, but the arena keeps them usable, so it grows into them later without
    // a step of its own. The blocks are chained through their first bytes: nothing else is taken.
    constexpr std::size_t block = std::size_t{96} << 10;
    void* first = nullptr;
    void** last = nullptr;
    for (std::size_t taken = 0; taken < bytes; taken += block) {
        void* memory = std::malloc(block);
        if (!memory) break;
        *static_cast<void**>(memory) = nullptr;
        if (last) *last = memory;
        else first = memory;
        last = static_cast<void**>(memory);
    }
    while (first) {
        void* next = *static_cast<void**>(first);
        std::free(first);
        first = next;
    }
}

} // namespace tavlin::memory
