#pragma once

#include <string>

namespace tavlin::bench {

// A tree configuration of 10 one-key chances under `hotKeys` leader keys, as a tree kept from the
// flat list holds them (one per row): control+option+T first, then command tapped alone,
// control+space and command+shift with one of 40 keys in turn, and control+option+T again.
inline std::string configurationWithHotKeys(int hotKeys) {
    const auto combo = [](int keyCode, int modifiers) {
        return R"({"combo": {"info": {"keyCode": )" + std::to_string(keyCode) + R"(, "modifiersCode": )" +
               std::to_string(modifiers) + "}}}";
    };
    std::string text = "{\"hotKeys\": [\n  " + combo(17, 6144);
    for (int i = 1; i < hotKeys; ++i) {
        text += ",\n  ";
        switch (i % 4) {
        case 1: text += R"({"singleModifier": {"info": {"singleTapModifier": "⌘"}}})"; break;
        case 2: text += combo(49, 0x1000); break;
        case 3: text += combo((i / 4) % 40, 0x300); break;
        default: text += combo(17, 6144);
        }
    }
    text += "\n],\n\"decision\": {\"actions\": [], \"chances\": [\n";
    for (int i = 0; i < 10; ++i) {
        if (i > 0) text += ",\n";
        text += R"(  {"pattern": {"key": {"allowedKeyCodes": [)" + std::to_string(i) +
                R"(]}}, "decision": {"actions": [{"openURL": {"url": "https://example.com/)" + std::to_string(i) +
                R"("}}], "chances": []}})";
    }
    return text + "\n]}}\n";
}

} // namespace tavlin::bench
