#pragma once

#include <vector>

namespace tavlin {

// The keys the key pickers offer, in their order: the stored key order, with the keys a PC
// keyboard lacks (F17 to F20) after every other. Patterns and rows keep the stored order.
std::vector<int> keyPickerCodes();

} // namespace tavlin
