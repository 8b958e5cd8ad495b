/*
 * Tests KeyboardLayout, which maps a key position code to the text that key types in a chosen XKB
 * layout. fromNames builds a layout from layout and variant names plus a group index, and
 * fromKeymapText builds one from keymap source; both give null when nothing matches. displayText
 * gives the unshifted character, an empty string for keys that type control characters, and a
 * result testing false for codes with no position. forKeyNames picks the layout whose letters name
 * keys, and setCurrentKeyboardLayout holds one layout shared by the process.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/keys/KeyboardLayout.h"
#include "platform/keys/VirtualKeyCodes.h"

namespace tavlin {
namespace {

// Records a failure when no layout is found, but still returns the null result so the caller can
// stop with ASSERT.
std::shared_ptr<const KeyboardLayout> layout(const std::string& name, const std::string& variant = "") {
    auto result = KeyboardLayout::fromNames({.layout = name, .variant = variant});
    EXPECT_TRUE(result) << name;
    return result;
}

TEST(KeyboardLayout, UsKeysTypeTheirUnshiftedCharacters) {
    const auto us = layout("us");
    ASSERT_TRUE(us);
    // The codes are positions, not letters: on us, code 0 types a, code 12 types q and code 6
    // types z.
    EXPECT_EQ(us->displayText(0), "a");
    EXPECT_EQ(us->displayText(12), "q");
    EXPECT_EQ(us->displayText(6), "z");
    EXPECT_EQ(us->displayText(18), "1");
    EXPECT_EQ(us->displayText(50), "`");
    EXPECT_EQ(us->displayText(42), "\\");
    EXPECT_EQ(us->displayText(keycodes::space), " ");
    // The name is meant for people, so only part of it is checked.
    EXPECT_NE(us->name().find("English"), std::string::npos) << us->name();
}

TEST(KeyboardLayout, KeysThatTypeControlCharactersHaveEmptyText) {
    const auto us = layout("us");
    ASSERT_TRUE(us);
    for (const int key : {keycodes::returnKey, keycodes::escape, 48 /* tab */, 51 /* delete */, 117 /* fwd delete */,
                          76 /* keypad enter */, keycodes::shift, keycodes::command, keycodes::capsLock, 123 /* left arrow */}) {
        EXPECT_EQ(us->displayText(key), "") << key;
    }
}

TEST(KeyboardLayout, KeysWithoutAPositionGiveNothing) {
    const auto us = layout("us");
    ASSERT_TRUE(us);
    // Negative, unassigned and too-large codes give no result at all, unlike control keys, which
    // give an empty string.
    for (const int key : {-1, 52, 127, 128, 130, 100000}) {
        EXPECT_FALSE(us->displayText(key)) << key;
    }
}

TEST(KeyboardLayout, OtherLayoutsMoveLetters) {
    const auto fr = layout("fr");
    ASSERT_TRUE(fr);
    // At the same positions as on us, fr puts a on 12 and q on 0, and 18 types & instead of 1.
    EXPECT_EQ(fr->displayText(12), "a");
    EXPECT_EQ(fr->displayText(0), "q");
    EXPECT_EQ(fr->displayText(13), "z");
    EXPECT_EQ(fr->displayText(18), "&");

    const auto de = layout("de");
    ASSERT_TRUE(de);
    // de swaps the y and z of us: 16 types z and 6 types y.
    EXPECT_EQ(de->displayText(16), "z");
    EXPECT_EQ(de->displayText(6), "y");
    EXPECT_EQ(de->displayText(41), "ö");
}

TEST(KeyboardLayout, DeadKeysShowTheirSpacingCharacter) {
    const auto de = layout("de");
    ASSERT_TRUE(de);
    // A dead key shows the spacing form of its accent rather than nothing.
    EXPECT_EQ(de->displayText(50), "^");
    EXPECT_EQ(de->displayText(24), "´");
    EXPECT_EQ(layout("fr")->displayText(33), "^");
    EXPECT_EQ(layout("us", "intl")->displayText(39), "´");
}

TEST(KeyboardLayout, UnknownNamesGiveNoLayout) {
    // An unknown layout and a known layout with an unknown variant both give null.
    EXPECT_FALSE(KeyboardLayout::fromNames({.layout = "no-such-layout"}));
    EXPECT_FALSE(KeyboardLayout::fromNames({.layout = "us", .variant = "no-such-variant"}));
}

TEST(KeyboardLayout, GroupsSelectLayoutsOfAMultiLayoutKeymap) {
    // Comma-separated layouts form one keymap with a group per layout. The group index picks one:
    // 0 gives us, 1 gives fr.
    const KeyboardLayoutNames names{.layout = "us,fr"};
    const auto first = KeyboardLayout::fromNames(names, 0);
    const auto second = KeyboardLayout::fromNames(names, 1);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->displayText(12), "q");
    EXPECT_EQ(second->displayText(12), "a");
    EXPECT_FALSE(KeyboardLayout::fromNames(names, 2));
    EXPECT_FALSE(KeyboardLayout::fromNames({.layout = "us"}, 1));
    // Indexes past the last group give null, up to the largest 32-bit value.
    EXPECT_FALSE(KeyboardLayout::fromNames({.layout = "us"}, 0xFFFFFFFFu));
}

TEST(KeyboardLayout, ReadsKeymapText) {
    EXPECT_FALSE(KeyboardLayout::fromKeymapText(""));
    EXPECT_FALSE(KeyboardLayout::fromKeymapText("this is no keymap"));
    // The explicit length keeps the NUL after the brace, and text with an embedded NUL is refused.
    EXPECT_FALSE(KeyboardLayout::fromKeymapText(std::string("xkb_keymap {\0", 13)));

    const std::string text = R"(xkb_keymap {
        xkb_keycodes { minimum = 8; maximum = 255; <AD01> = 24; <AC01> = 38; <RTRN> = 36; };
        xkb_types { include "complete" };
        xkb_compat { include "complete" };
        xkb_symbols {
            name[Group1] = "Test";
            key <AD01> { [ x, X ] };
            key <AC01> { [ dead_circumflex ] };
            key <RTRN> { [ Return ] };
        };
    };)";
    const auto keymap = KeyboardLayout::fromKeymapText(text);
    ASSERT_TRUE(keymap);
    EXPECT_EQ(keymap->name(), "Test");
    // Key 12 sits on X code 24 (AD01), bound to x. Key 0 sits on code 38 (AC01), a dead circumflex
    // shown as ^.
    EXPECT_EQ(keymap->displayText(12), "x");
    EXPECT_EQ(keymap->displayText(0), "^");
    EXPECT_EQ(keymap->displayText(keycodes::returnKey), "");
    // A key the keymap leaves out (X key code 25, between defined ones) types nothing.
    EXPECT_EQ(keymap->displayText(13), "");
    // The keymap's symbols define a single group, so group index 1 gives null.
    EXPECT_FALSE(KeyboardLayout::fromKeymapText(text, 1));
}

// Key names come from the first group that types Latin letters, whichever group is active; a
// keymap without one keeps the active group's letters.
TEST(KeyboardLayout, KeyNamesComeFromTheFirstGroupThatTypesLatinLetters) {
    struct Case {
        const char* layouts;
        std::uint32_t active;
        int key;
        const char* named;
    };
    // In us,ru the active group 1 is ru, yet key 0 is named a from us. In de,us key 16 is named z
    // from de although us is active. With ru alone no group types Latin letters, so its Cyrillic
    // letter stays.
    const Case cases[] = {
        {"us,ru", 1, 0, "a"},  {"ru,us", 0, 0, "a"},  {"us,de", 1, 16, "y"},
        {"de,us", 1, 16, "z"}, {"gr,fr", 0, 12, "a"}, // the French M key types a comma: its letters are still Latin
        {"ru", 0, 0, "ф"},     {"ru,ua", 1, 1, "і"},  {"fr", 0, 0, "q"},
    };
    for (const auto& c : cases) {
        const auto active = KeyboardLayout::fromNames({.layout = c.layouts}, c.active);
        ASSERT_TRUE(active) << c.layouts;
        const auto named = KeyboardLayout::forKeyNames(active);
        ASSERT_TRUE(named) << c.layouts;
        EXPECT_EQ(named->displayText(c.key), c.named) << c.layouts << " in group " << c.active;
    }
    // A null active layout gives null.
    EXPECT_FALSE(KeyboardLayout::forKeyNames(nullptr));
}

TEST(KeyboardLayout, CurrentLayoutIsTheOneLastSet) {
    // The current layout is shared by the process, so it is saved first and put back at the end.
    // The last check expects the restored layout to type a at code 0.
    const auto saved = currentKeyboardLayout();
    const auto fr = layout("fr");
    setCurrentKeyboardLayout(fr);
    EXPECT_EQ(currentKeyboardLayout(), fr);
    setCurrentKeyboardLayout(nullptr);
    EXPECT_FALSE(currentKeyboardLayout());
    setCurrentKeyboardLayout(saved);
    ASSERT_TRUE(currentKeyboardLayout());
    EXPECT_EQ(currentKeyboardLayout()->displayText(0), "a");
}

} // namespace
} // namespace tavlin
