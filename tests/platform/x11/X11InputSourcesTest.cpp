/*
 * Checks X11InputSources against a live X server: each test sets the keyboard layouts with
 * setxkbmap, then checks what the sources list, select and give as the current layout. SetUp skips
 * when the base setup skipped or failed, or when setxkbmap cannot run, and then opens the sources.
 * TearDown makes plain us the current keyboard layout again before the sources are released and
 * the base class tears down. A test may call select, selectGroup and the layout queries in any
 * order, but change notifications arrive only while pending events are processed.
 */
#include "X11TestSupport.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/x11/X11InputSources.h"

namespace tavlin {
namespace {

class X11InputSourcesTest : public testing::XServerTest {
protected:
    void SetUp() override {
        XServerTest::SetUp();
        // GTEST_SKIP and fatal ASSERTs only leave the function they are in, so the base setup's
        // outcome has to be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // Every test sets its layouts through setxkbmap, so a missing tool skips the test rather
        // than failing it.
        if (!testing::run({"setxkbmap", "-version"})) GTEST_SKIP() << "setxkbmap is missing";
        sources = X11InputSources::open();
        ASSERT_TRUE(sources);
    }

    void TearDown() override {
        setCurrentKeyboardLayout(KeyboardLayout::fromNames({.layout = "us"}));
        sources.reset();
        XServerTest::TearDown();
    }

    void setLayouts(const std::string& layouts, const std::string& variants) {
        // The two lists pair up by position: "us,de" with ",nodeadkeys" makes the groups us and de
        // with the nodeadkeys variant, as the first test checks.
        setKeymap({"-layout", layouts, "-variant", variants});
    }

    std::unique_ptr<X11InputSources> sources;
};

TEST_F(X11InputSourcesTest, theGroupsAreListedWithTheLayoutsOfTheRuleNames) {
    setLayouts("us,de", ",nodeadkeys");
    const auto listed = sources->list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, "us");
    EXPECT_EQ(listed[0].name, "English (US)");
    // A group with a variant is listed with the variant in parentheses after the layout.
    EXPECT_EQ(listed[1].id, "de(nodeadkeys)");
    // rfind from position 0 tests for a prefix, so only the start of the German name is pinned.
    EXPECT_EQ(listed[1].name.rfind("German", 0), 0u) << listed[1].name;
}

TEST_F(X11InputSourcesTest, selectingAGroupMakesItCurrentAndKeyNamesFollowIt) {
    setLayouts("us,fr", ",");
    int changes = 0;
    sources->setChangeHandler([&] { ++changes; });
    // Drains the notifications from setting the layouts, so the counter reset below sees only what
    // select causes.
    settle([this] { sources->processPendingEvents(); });
    changes = 0;

    ASSERT_TRUE(sources->select("fr"));
    EXPECT_EQ(sources->currentIndex(), 1u);
    // The change handler runs only from processPendingEvents, so it is pumped until one change has
    // arrived.
    EXPECT_TRUE(pumpUntil([this] { sources->processPendingEvents(); }, [&] { return changes > 0; }));
    const auto french = sources->currentLayout();
    ASSERT_TRUE(french);
    EXPECT_EQ(french->displayText(12), "a"); // the key right of Tab
    ASSERT_TRUE(sources->updateCurrentKeyboardLayout());
    EXPECT_EQ(currentKeyboardLayout()->displayText(12), "a");

    ASSERT_TRUE(sources->selectGroup(0));
    EXPECT_EQ(sources->currentIndex(), 0u);
    ASSERT_TRUE(sources->updateCurrentKeyboardLayout());
    EXPECT_EQ(currentKeyboardLayout()->displayText(12), "q");
}

// A new keymap with fewer groups leaves the server's locked group past its end: the layout is
// the group keys type, and the names of a changed layout come from it.
TEST_F(X11InputSourcesTest, aLayoutSetWhileALaterGroupIsLockedIsTheOneKeysType) {
    setLayouts("us,ru", ",");
    ASSERT_TRUE(sources->selectGroup(1));
    setKeymap({"-layout", "fr"});
    const auto french = sources->currentLayout();
    ASSERT_TRUE(french);
    EXPECT_EQ(french->displayText(12), "a");
}

TEST_F(X11InputSourcesTest, unknownSourcesAreNotSelected) {
    setLayouts("us,fr", ",");
    EXPECT_FALSE(sources->select("de"));
    // Two groups have the indices 0 and 1, so 2 is past the end and the current group stays 0.
    EXPECT_FALSE(sources->selectGroup(2));
    EXPECT_EQ(sources->currentIndex(), 0u);
}

} // namespace
} // namespace tavlin
