/*
 * Builds and queries the per-decision lookup. build walks the chances once, records each key
 * code's first position and every message position in order, and stops at the first always-match
 * chance. firstForKey then binary-searches the sorted codes and falls back to that always-match
 * position.
 */
#include "model/ChanceIndex.h"

#include <algorithm>
#include <unordered_map>

namespace tavlin {

void ChanceIndex::build(const std::vector<ChancePtr>& chances) {
    using Kind = Pattern::Kind;
    // Each code's first position: later chances on a code are never reached by it.
    std::unordered_map<std::int64_t, Position> first;
    for (Position position = 0; position < chances.size(); ++position) {
        const auto& kind = chances[position]->pattern.kind;
        if (kind.get<Kind::alwaysMatch>()) {
            // Nothing after it is ever reached.
            alwaysMatch_ = position;
            break;
        }
        if (const auto* key = kind.get<Kind::key>()) {
            // try_emplace keeps the earlier position when a code repeats: code 5 listed at
            // positions 2 and 7 keeps 2.
            for (const std::int64_t code : key->allowedKeyCodes) first.try_emplace(code, position);
        } else {
            messages_.push_back(position);
        }
    }
    // The map becomes two parallel vectors sorted by code, so lookups can use lower_bound.
    std::vector<std::pair<std::int64_t, Position>> sorted(first.begin(), first.end());
    std::sort(sorted.begin(), sorted.end());
    keyCodes_.reserve(sorted.size());
    firstPositions_.reserve(sorted.size());
    for (const auto& [code, position] : sorted) {
        keyCodes_.push_back(code);
        firstPositions_.push_back(position);
    }
    messages_.shrink_to_fit();
}

std::optional<ChanceIndex::Position> ChanceIndex::firstForKey(std::int64_t keyCode) const {
    const auto found = std::lower_bound(keyCodes_.begin(), keyCodes_.end(), keyCode);
    if (found != keyCodes_.end() && *found == keyCode)
        return firstPositions_[static_cast<std::size_t>(found - keyCodes_.begin())]; // before any always-match
    // A code that no key chance lists gets the always-match position, or nothing when there is
    // none.
    return firstAlwaysMatch();
}

std::optional<ChanceIndex::Position> ChanceIndex::firstAlwaysMatch() const {
    if (alwaysMatch_ == noPosition) return std::nullopt;
    return alwaysMatch_;
}

std::size_t ChanceIndex::heapBytes() const {
    return keyCodes_.capacity() * sizeof(std::int64_t) + firstPositions_.capacity() * sizeof(Position) +
           messages_.capacity() * sizeof(Position);
}

} // namespace tavlin
