#pragma once

#include <string>

#include "model/KeyNames.h"
#include "platform/keys/KeyboardLayout.h"

namespace tavlin::test {

// Keys named by another keyboard layout for as long as it lives; then by the us layout again,
// which the other tests expect.
class KeyNamesLayout {
public:
    explicit KeyNamesLayout(const std::string& layout) {
        setCurrentKeyboardLayout(KeyboardLayout::fromNames({.layout = layout}));
        changed_ = reloadKeyNames();
    }
    ~KeyNamesLayout() {
        setCurrentKeyboardLayout(KeyboardLayout::fromNames({.layout = "us"}));
        reloadKeyNames();
    }
    KeyNamesLayout(const KeyNamesLayout&) = delete;
    KeyNamesLayout& operator=(const KeyNamesLayout&) = delete;
    // Whether any name changed.
    bool changed() const { return changed_; }

private:
    bool changed_ = false;
};

} // namespace tavlin::test
