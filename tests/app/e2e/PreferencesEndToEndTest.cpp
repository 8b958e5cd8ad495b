// The Settings window of the real `tavlin`, driven from the keyboard through XTest: the interval
// chosen there decides which Super taps open a session, and a hidden indicator never maps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "e2e/AppDriver.h"
#include "e2e/DesktopTest.h"
#include "e2e/XDriver.h"
#include "model/Settings.h"
#include "platform/keys/VirtualKeyCodes.h"
#include "support/RequiredEnvironment.h"

namespace tavlin::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int keyTab = 48, keyHome = 115, keyEnd = 119, keyComma = 43;
constexpr auto focusHandOver = std::chrono::milliseconds(300);

const std::string configuration = R"({
  "hotKeys": [{"singleModifier": {"info": {"singleTapModifier": "⌘"}}}],
  "decision": {"actions": [], "chances": [
    {"pattern": {"key": {"allowedKeyCodes": [0]}},
     "decision": {"actions": [{"openURL": {"url": "https://example.org/a"}}], "chances": []}}
  ]}
})";

class PreferencesEndToEndTest : public DesktopTest {
protected:
    // The stored interval as the program's own store reads the file now.
    std::optional<double> storedInterval() const {
        std::optional<double> value;
        home_->withStores([&] {
            value = settings::appGroupStore()->doubleValue(settings::keys::maximumSingleModifierPressAndReleaseInterval);
        });
        return value;
    }
    bool storedIndicatorHidden() const {
        bool hidden = false;
        home_->withStores([&] { hidden = settings::hideLeaderKeyIndicator(); });
        return hidden;
    }
    // Types into the Settings window, then hands the keyboard back to our window.
    void typeIntoSettings(std::initializer_list<int> keys) {
        ASSERT_TRUE(seat_->giveFocusTo(app_->pid(), "tavlin Settings"));
        std::this_thread::sleep_for(focusHandOver);
        for (const int key : keys) seat_->tap(xKey(key));
    }
    void takeFocusBack() {
        ASSERT_TRUE(seat_->takeFocusFrom(app_->pid()));
        std::this_thread::sleep_for(focusHandOver);
    }
    void tapSuper(std::chrono::milliseconds held) {
        seat_->press(xSuperKey());
        std::this_thread::sleep_for(held);
        seat_->release(xSuperKey());
    }
    bool sessionOpened(UserSeat::Counts since) { return seat_->waitForGrabs(since, 1) && seat_->keyboardHeld(); }
    bool endedByEscape() {
        const auto since = seat_->counts();
        seat_->tap(xKey(keycodes::escape));
        return seat_->waitForReleases(since, 1) && !seat_->keyboardHeld();
    }
};

TEST_F(PreferencesEndToEndTest, TheChosenIntervalDecidesTheTapsAndAHiddenIndicatorNeverMaps) {
    home_->writeConfiguration(configuration);
    app_.emplace(TAVLIN_EXECUTABLE, std::vector<std::string>{}, *home_, bus_->address());
    ASSERT_TRUE(app_->waitUntilReady()) << app_->outputTail();
    ASSERT_TRUE(seat_->waitForFocusOn(app_->pid()));
    ASSERT_TRUE(seat_->giveFocusTo(app_->pid(), "Configuration"));
    std::this_thread::sleep_for(focusHandOver);
    seat_->chord({xControlKey(), xKey(keyComma)});
    ASSERT_TRUE(seat_->waitUntil([&] { return seat_->giveFocusTo(app_->pid(), "tavlin Settings").has_value(); }, 10s))
        << app_->outputTail();

    // The window comes up with its first control, the interval picker, focused, but whether the
    // window manager's activation since then left it there is not ours to see: Home alone
    // chooses "0.10 seconds" when it did, else Tab reaches the picker first.
    typeIntoSettings({keyHome});
    if (!seat_->waitUntil([&] { return storedInterval() == 0.1; }, 2s)) {
        typeIntoSettings({keyTab, keyHome});
        ASSERT_TRUE(seat_->waitUntil([&] { return storedInterval() == 0.1; }, 10s)) << app_->outputTail();
    }
    takeFocusBack();
    auto mark = seat_->counts();
    tapSuper(150ms);
    EXPECT_FALSE(seat_->waitForGrabs(mark, 1, 500ms)) << "held 0.15 s under a 0.1 s limit";

    // The picker kept the focus.
    typeIntoSettings({keyEnd});
    ASSERT_TRUE(seat_->waitUntil([&] { return storedInterval() == 0.5; }, 10s)) << app_->outputTail();
    takeFocusBack();
    mark = seat_->counts();
    tapSuper(150ms);
    ASSERT_TRUE(sessionOpened(mark)) << "held 0.15 s under a 0.5 s limit\n" << app_->outputTail();
    EXPECT_TRUE(seat_->waitUntil([&] { return seat_->shownIndicatorWindow(app_->pid()).has_value(); }))
        << "the indicator shows while it is not hidden";
    ASSERT_TRUE(endedByEscape());

    // Next after the picker: "Hide Leader Key Indicator".
    typeIntoSettings({keyTab, keycodes::space});
    ASSERT_TRUE(seat_->waitUntil([&] { return storedIndicatorHidden(); }, 10s)) << app_->outputTail();
    takeFocusBack();
    mark = seat_->counts();
    tapSuper(50ms);
    ASSERT_TRUE(sessionOpened(mark)) << app_->outputTail();
    ASSERT_TRUE(seat_->waitUntil([&] { return seat_->shownInputWindow(app_->pid()).has_value(); }));
    seat_->sync();
    EXPECT_FALSE(seat_->shownIndicatorWindow(app_->pid())) << "the indicator mapped while hidden";
    ASSERT_TRUE(endedByEscape());
}

} // namespace
} // namespace tavlin::e2e
