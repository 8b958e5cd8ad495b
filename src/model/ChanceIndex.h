#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "model/Decision.h"

namespace tavlin {

// Where a decision's first accepting chance can be, so that an outcome need not be tried against
// every chance: for a typed key, the first chance whose pattern lists the key; for a message, the
// message chances in order; and the first always-match chance, which ends both searches. Only
// decisions of a tree nobody edits in place have one (Decision::freezeForMatching); it is built
// at its first use and stays until the tree is thawed.
class ChanceIndex {
public:
    // Fewer chances are tried faster one by one than looked up.
    static constexpr std::size_t smallestIndexed = 32;

    // Positions in the decision's chances.
    using Position = std::uint32_t;

    // The first key chance that lists `keyCode`, or the first always-match chance, whichever comes first.
    std::optional<Position> firstForKey(std::int64_t keyCode) const;
    // The message chances before the first always-match chance, in order.
    const std::vector<Position>& messageCandidates() const { return messages_; }
    std::optional<Position> firstAlwaysMatch() const;

    // Heap bytes held, for the benchmarks.
    std::size_t heapBytes() const;

private:
    friend class Decision;
    void build(const std::vector<ChancePtr>& chances);
    std::once_flag built_;
    // Sorted key codes, each with the position of its first chance.
    std::vector<std::int64_t> keyCodes_;
    std::vector<Position> firstPositions_;
    std::vector<Position> messages_;
    Position alwaysMatch_ = noPosition;
    static constexpr Position noPosition = UINT32_MAX;
};

} // namespace tavlin
