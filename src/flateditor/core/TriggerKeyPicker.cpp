/*
 * Builds the trigger-key picker's items and titles. The first item carries no key code and only
 * invites a choice, and its title depends on whether any keys are set yet.
 */
#include "flateditor/core/TriggerKeyPicker.h"

#include "actionediting/core/KeyPickerKeys.h"
#include "model/KeyNames.h"

namespace tavlin::flateditor {

std::string firstPickerItemTitle(bool keysEmpty) { return keysEmpty ? "Click To Add A Key" : "Add More Keys"; }

std::vector<TriggerKeyPickerItem> triggerKeyPickerItems(bool keysEmpty) {
    const std::vector<int> codes = keyPickerCodes();
    std::vector<TriggerKeyPickerItem> items;
    items.reserve(codes.size() + 1);
    items.push_back({std::nullopt, firstPickerItemTitle(keysEmpty)});
    for (const int code : codes) items.push_back({code, shownKeyName(code)});
    return items;
}

std::string triggerKeysTitle(const std::optional<std::string>& leaderKeyName) {
    // Without a leader key's name the title speaks of "the leader key"; a known name is shown in
    // double quotes.
    const std::string leader = leaderKeyName ? "\"" + *leaderKeyName + "\"" : "the leader key";
    return "Action trigger keys:\n(one or more keys to press after " + leader + ")";
}

} // namespace tavlin::flateditor
