/*
 * Orders the pickers' key codes. A stable partition moves the keys a PC keyboard lacks to the end,
 * and each group keeps its stored order.
 */
#include "actionediting/core/KeyPickerKeys.h"

#include <algorithm>

#include "model/KeyNames.h"
#include "platform/text/PeopleWords.h"

namespace tavlin {

std::vector<int> keyPickerCodes() {
    std::vector<int> codes = sortedAvailableKeyCodes();
    std::stable_partition(codes.begin(), codes.end(), [](int code) { return words::pcKeyboardHasKey(code); });
    return codes;
}

} // namespace tavlin
