/*
 * Tests the key event handler manager. It recognises taps of a single modifier from flags-changed
 * events and receives hot key presses from the registrar. Both are delivered to one recorded
 * callback: the press at once, the release about 10 ms later. Events come from a fake monitor's
 * local and global sources and its observer of clicks and keys. These can spoil a tap, through
 * typing with the modifier held, other modifiers, Caps Lock or a modified click, and they can
 * cancel a pending release. A newer release replaces a pending one. The last tests cover how
 * arming and removing install and take away the sources, and the trace lines each event writes.
 */
#include <cmath>
#include <limits>

#include "LeaderKeyHarness.h"

namespace tavlin::test {
namespace {

using eventFlags::capsLock;
using eventFlags::command;
using eventFlags::option;
using eventFlags::shift;

// A tap of a single modifier is delivered with that modifier's key code as both code and
// modifiers, as the option (58), shift (56) and control (59) calls below also show.
const Call commandDown{55, 55, true};
const Call commandUp{55, 55, false};

class KeyEventHandlerTest : public LeaderKeyTest {
protected:
    // Every test starts with the handler armed and recording calls, so events sent to the monitor
    // reach it.
    void SetUp() override {
        LeaderKeyTest::SetUp();
        armRecording();
    }

    // A press and release with explicit timestamps, so that interval edges are exact.
    void tapAt(double pressedAt, double releasedAt) {
        // A press and release of command (key 55). The 50 ms advance afterwards lets the delayed
        // release fire.
        monitor.sendLocal({KeyboardEvent::Type::flagsChanged, 55, command, pressedAt});
        monitor.sendLocal({KeyboardEvent::Type::flagsChanged, 55, 0, releasedAt});
        queue.advance(0.05);
    }

    // Stores any `DefaultsValue`, including values of the wrong type.
    void setInterval(DefaultsValue value) {
        settingsStore()->set(settings::keys::maximumSingleModifierPressAndReleaseInterval, value);
    }
};

TEST_F(KeyEventHandlerTest, TapPressesAtOnceReleasesLaterAndSwallowsTheRelease) {
    // The press is passed on, and its down call is made at once.
    const auto press = monitor.sendLocal(flagsChanged(command));
    ASSERT_TRUE(press);
    queue.advance(0.1);
    const auto release = monitor.sendLocal(flagsChanged(0));
    EXPECT_FALSE(release) << "the release of a recognised tap is not passed on";
    EXPECT_EQ(calls, std::vector<Call>{commandDown});
    // Nine milliseconds after the release nothing more has fired; eleven milliseconds after it,
    // the up call has. So the delay lies between the two.
    queue.advance(0.009);
    EXPECT_EQ(calls, std::vector<Call>{commandDown});
    queue.advance(0.002);
    EXPECT_EQ(calls, (std::vector<Call>{commandDown, commandUp}));
    EXPECT_FALSE(handlerManager().hasPendingRelease());
}

TEST_F(KeyEventHandlerTest, UnusableStoredIntervalsCountAsTheDefault) {
    // Each stored value is unusable: negative, infinite, NaN, a string or a bool. With each one a
    // 0.15 s tap still counts and a 0.25 s hold does not, so the default lies between the two.
    for (const DefaultsValue& stored : {DefaultsValue(-1.0), DefaultsValue(std::numeric_limits<double>::infinity()),
                                        DefaultsValue(std::nan("")), DefaultsValue("0.5"), DefaultsValue(true)}) {
        setInterval(stored);
        calls.clear();
        tapAt(100.0, 100.15);
        EXPECT_EQ(calls.size(), 2u);
        calls.clear();
        tapAt(200.0, 200.25);
        EXPECT_TRUE(calls.empty());
    }
}

TEST_F(KeyEventHandlerTest, KeyTypedWithTheModifierSpoilsTheTap) {
    monitor.sendLocal(flagsChanged(command));
    // The key typed with command held is still passed on, but it marks the tap as given up.
    const auto typed = monitor.sendLocal(keyDown(8, command));
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->keyCode, 8);
    EXPECT_TRUE(handlerManager().giveUpOnce);
    queue.advance(0.05);
    const auto release = monitor.sendLocal(flagsChanged(0));
    // The release clears both the give-up flag and the latest modifier event, so nothing carries
    // over to the next tap.
    EXPECT_TRUE(release) << "a release that is no tap passes on";
    EXPECT_FALSE(handlerManager().giveUpOnce);
    EXPECT_FALSE(handlerManager().latestModifierEvent());
    queue.advance(0.05);
    EXPECT_TRUE(calls.empty());

    // The next tap starts afresh: its press only records, its release fires.
    tapLocally(command, 55, 0.05);
    queue.advance(0.02);
    EXPECT_EQ(calls, (std::vector<Call>{commandDown, commandUp}));
}

TEST_F(KeyEventHandlerTest, KeyTypedInAnotherApplicationSpoilsTheTap) {
    // Typing with the modifier held spoils the tap just the same when another application has the
    // keyboard.
    monitor.sendGlobal(flagsChanged(command));
    monitor.sendGlobal(keyDown(8, command));
    monitor.sendGlobal(flagsChanged(0));
    queue.advance(0.05);
    EXPECT_TRUE(calls.empty());
}

TEST_F(KeyEventHandlerTest, KeyWithoutModifierDoesNotSpoilTheTap) {
    monitor.sendLocal(flagsChanged(command));
    // Caps Lock alone in the flags does not count as a modifier, so this key leaves the tap
    // intact.
    monitor.sendLocal(keyDown(8, capsLock));
    monitor.sendLocal(flagsChanged(0));
    queue.advance(0.05);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(KeyEventHandlerTest, ModifiedClickOrKeyElsewhereKeepsOnlyThePress) {
    // The observer's modified click or key comes after the press was delivered. The press stays,
    // its release is never delivered, and the mark is cleared afterwards.
    for (const auto type : {ObservedInputEvent::Type::leftMouseDown, ObservedInputEvent::Type::keyDown}) {
        calls.clear();
        monitor.sendLocal(flagsChanged(command));
        monitor.observe({type, command});
        EXPECT_TRUE(handlerManager().tapSawModifiedInput());
        queue.advance(0.05);
        monitor.sendLocal(flagsChanged(0));
        queue.advance(1);
        EXPECT_EQ(calls, std::vector<Call>{commandDown});
        EXPECT_FALSE(handlerManager().tapSawModifiedInput());
    }
}

TEST_F(KeyEventHandlerTest, ModifiedInputElsewhereBeforeASlowReleaseDoesNotSpoilTheNextTap) {
    // A one-second hold is too long for a tap. Its release still clears the mark left by the
    // modified key, so the tap at 200 s is not spoilt.
    monitor.sendLocal({KeyboardEvent::Type::flagsChanged, 55, command, 100.0});
    monitor.observe({ObservedInputEvent::Type::keyDown, command});
    monitor.sendLocal({KeyboardEvent::Type::flagsChanged, 55, 0, 101.0});
    queue.advance(0.05);
    EXPECT_TRUE(calls.empty()) << "held too long for a tap";
    EXPECT_FALSE(handlerManager().tapSawModifiedInput());

    tapAt(200.0, 200.05);
    EXPECT_EQ(calls, (std::vector<Call>{commandDown, commandUp}));
}

TEST_F(KeyEventHandlerTest, PlainClickElsewhereDoesNotSpoilTheTap) {
    // Clicks with no modifier held leave the tap intact.
    monitor.sendLocal(flagsChanged(command));
    monitor.observe({ObservedInputEvent::Type::leftMouseDown, 0});
    monitor.observe({ObservedInputEvent::Type::leftMouseUp, 0});
    monitor.sendLocal(flagsChanged(0));
    queue.advance(0.05);
    EXPECT_EQ(calls, (std::vector<Call>{commandDown, commandUp}));
}

TEST_F(KeyEventHandlerTest, ReleasingOneOfTwoModifiersSpoilsTheTap) {
    monitor.sendLocal(flagsChanged(command));
    // Shift (key 56) goes down and comes up again while command stays held. Letting go of one of
    // two modifiers gives up the tap, and the final release clears the flag.
    monitor.sendLocal(flagsChanged(command | shift, 56));
    monitor.sendLocal(flagsChanged(command, 56));
    EXPECT_TRUE(handlerManager().giveUpOnce);
    monitor.sendLocal(flagsChanged(0));
    queue.advance(0.05);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(handlerManager().giveUpOnce);
}

TEST_F(KeyEventHandlerTest, TwoModifiersReleasedTogetherAreNoTap) {
    monitor.sendLocal(flagsChanged(command));
    monitor.sendLocal(flagsChanged(command | shift, 56));
    // Both modifiers going up in one event is no tap either.
    monitor.sendLocal(flagsChanged(0));
    queue.advance(0.05);
    EXPECT_TRUE(calls.empty());
}

TEST_F(KeyEventHandlerTest, CapsLockToggledDuringTheTapSpoilsIt) {
    // Seen only in the flags of the release.
    monitor.sendLocal(flagsChanged(command));
    monitor.sendLocal(flagsChanged(capsLock));
    queue.advance(0.05);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(handlerManager().giveUpOnce);

    // Reported as an event of its own while the modifier is held, on and off.
    for (const std::uint64_t before : {std::uint64_t{0}, capsLock}) {
        monitor.sendLocal(flagsChanged(command | before));
        monitor.sendLocal(flagsChanged(command | (before ^ capsLock), 57));
        monitor.sendLocal(flagsChanged(before ^ capsLock));
        queue.advance(0.05);
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(handlerManager().giveUpOnce);
    }

    // Caps Lock on all along is no change: the tap counts.
    monitor.sendLocal(flagsChanged(command | capsLock));
    monitor.sendLocal(flagsChanged(capsLock));
    queue.advance(0.05);
    EXPECT_EQ(calls, (std::vector<Call>{commandDown, commandUp}));
}

TEST_F(KeyEventHandlerTest, FirstEventAfterArmingOnlyRecords) {
    // Modified input seen before any modifier event does not mark the tap.
    handlerManager().observedInput({ObservedInputEvent::Type::keyDown, command}); // seen before the arming
    // The modifier was already down when the handler was armed: its release is the first event.
    monitor.sendLocal(flagsChanged(0));
    queue.advance(0.05);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(handlerManager().tapSawModifiedInput());
    ASSERT_TRUE(handlerManager().latestModifierEvent());
    EXPECT_EQ(handlerManager().latestModifierEvent()->modifierFlags, 0u);
}

TEST_F(KeyEventHandlerTest, ActivityWithinTheDelayCancelsTheRelease) {
    // Five milliseconds after a tap, each kind of activity in turn cancels the pending release.
    // The press already delivered stays, and no timer is left.
    const auto tapThen = [&](const std::function<void()>& activity) {
        calls.clear();
        tapLocally(command, 55, 0.05);
        queue.advance(0.005);
        activity();
        queue.advance(0.05);
        EXPECT_EQ(calls, std::vector<Call>{commandDown});
        EXPECT_FALSE(handlerManager().hasPendingRelease());
    };
    tapThen([&] { monitor.observe({ObservedInputEvent::Type::keyDown, 0}); });
    tapThen([&] { monitor.observe({ObservedInputEvent::Type::leftMouseDown, 0}); });
    tapThen([&] { monitor.observe({ObservedInputEvent::Type::leftMouseUp, 0}); });
    tapThen([&] { monitor.sendGlobal(keyDown(0, 0)); });
}

TEST_F(KeyEventHandlerTest, HotKeyPressedAtOnceReleasedAfterTheDelay) {
    auto& hotKeys = engine.hotKeys;
    // The hot key's press is delivered at once with its registered code and modifiers, and its
    // release after the same delay as a tap's.
    hotKeys.registerHotKey(0, 0x900);
    EXPECT_TRUE(registrar.press(0, 0x900));
    EXPECT_EQ(calls, (std::vector<Call>{{0, 0x900, true}}));
    EXPECT_TRUE(registrar.release(0, 0x900));
    queue.advance(0.009);
    EXPECT_EQ(calls.size(), 1u);
    queue.advance(0.002);
    EXPECT_EQ(calls, (std::vector<Call>{{0, 0x900, true}, {0, 0x900, false}}));
}

TEST_F(KeyEventHandlerTest, LettingGoOfTheCombinationsModifiersKeepsItsRelease) {
    engine.hotKeys.registerHotKey(17, 0x1800); // control-option-T
    // Sends what the monitor sees before the hot key fires, then its press and release. After 2 ms
    // the release is still pending.
    const auto pressAndRelease = [&] {
        calls.clear();
        // What the monitor sees of the combination before the hot key fires.
        monitor.sendGlobal(flagsChanged(eventFlags::control, 59));
        monitor.sendGlobal(flagsChanged(eventFlags::control | eventFlags::option, 58));
        monitor.sendGlobal(keyDown(17, eventFlags::control | eventFlags::option));
        registrar.press(17, 0x1800);
        registrar.release(17, 0x1800);
        queue.advance(0.002);
    };
    // Control and option go up a moment after T, while another application has the keyboard.
    pressAndRelease();
    monitor.sendGlobal(flagsChanged(eventFlags::option, 59));
    monitor.sendGlobal(flagsChanged(0, 58));
    queue.advance(0.02);
    EXPECT_EQ(calls, (std::vector<Call>{{17, 0x1800, true}, {17, 0x1800, false}}));

    // The raw press of T itself, read only after the hot key's release, is no typing either.
    pressAndRelease();
    // The observer and the global source both report T after the hot key's release. Because T
    // belongs to the combination, it does not cancel the release.
    monitor.observe({ObservedInputEvent::Type::keyDown, eventFlags::control | eventFlags::option, 17});
    monitor.sendGlobal(keyDown(17, eventFlags::control | eventFlags::option));
    queue.advance(0.02);
    EXPECT_EQ(calls, (std::vector<Call>{{17, 0x1800, true}, {17, 0x1800, false}}));

    // The whole combination's raw presses may come only after the hot key's release too.
    calls.clear();
    registrar.press(17, 0x1800);
    registrar.release(17, 0x1800);
    monitor.sendGlobal(flagsChanged(eventFlags::control, 59));
    monitor.sendGlobal(flagsChanged(eventFlags::control | eventFlags::option, 58));
    monitor.sendGlobal(keyDown(17, eventFlags::control | eventFlags::option));
    queue.advance(0.02);
    EXPECT_EQ(calls, (std::vector<Call>{{17, 0x1800, true}, {17, 0x1800, false}}));

    // Pressing a modifier or typing a key there still cancels it.
    pressAndRelease();
    monitor.sendGlobal(flagsChanged(eventFlags::control | eventFlags::option | eventFlags::shift, 56));
    queue.advance(0.02);
    EXPECT_EQ(calls, (std::vector<Call>{{17, 0x1800, true}}));
    monitor.sendGlobal(flagsChanged(0, 56));
    pressAndRelease();
    // Key 0 is not part of the combination, so typing it cancels the release.
    monitor.sendGlobal(keyDown(0, eventFlags::control | eventFlags::option));
    queue.advance(0.02);
    EXPECT_EQ(calls, (std::vector<Call>{{17, 0x1800, true}}));
}

// The start-up grabs the leader keys before the monitor watches: a combination typed then is
// reported with its modifiers already down, and letting go of them one by one must not read
// as a tap of the last one, whose release would replace the combination's.
TEST_F(KeyEventHandlerTest, ModifiersHeldBeforeTheMonitorWatchedAreNoTapAfterAHotKey) {
    engine.hotKeys.registerHotKey(17, 0x1800); // control-option-T
    registrar.press(17, 0x1800);
    registrar.release(17, 0x1800);
    // Option (58) goes up leaving control held, then control (59). No modifier press was seen
    // beforehand, so neither release reads as a tap, and the hot key's own release is delivered.
    monitor.sendGlobal(flagsChanged(eventFlags::control, 58));
    monitor.sendGlobal(flagsChanged(0, 59));
    queue.advance(0.02);
    EXPECT_EQ(calls, (std::vector<Call>{{17, 0x1800, true}, {17, 0x1800, false}}));
    calls.clear();
    tapLocally(command, 55, 0.05);
    queue.advance(0.02);
    EXPECT_EQ(calls, (std::vector<Call>{commandDown, commandUp})) << "the next tap works";
}

TEST_F(KeyEventHandlerTest, UnknownHotKeyIdentifierIsPrintedAndNotDelivered) {
    diag::Capture capture;
    // An identifier that was never registered gives a "not found" line for the press and one for
    // the release, and no calls.
    handlerManager().hotKeyPressed(987654);
    handlerManager().hotKeyReleased(987654);
    queue.advance(0.05);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"987654 not found", "987654 not found"}));
}

TEST_F(KeyEventHandlerTest, ANewerReleaseReplacesAndCancelsThePendingOne) {
    engine.hotKeys.registerHotKey(0, 0x900);
    // The option tap's release is still pending when the hot key is pressed and released. The hot
    // key's release replaces it, and no timer is left.
    tapLocally(option, 58, 0.05);
    queue.advance(0.005);
    registrar.press(0, 0x900);
    registrar.release(0, 0x900);
    queue.advance(0.1);
    EXPECT_EQ(calls, (std::vector<Call>{{58, 58, true}, {0, 0x900, true}, {0, 0x900, false}}))
        << "the earlier release must not also fire";
    EXPECT_EQ(queue.pendingTimerCount(), 0u);

    calls.clear();
    // Two releases without a press deliver only one release: the second replaces the first.
    registrar.release(0, 0x900);
    registrar.release(0, 0x900);
    queue.advance(0.1);
    EXPECT_EQ(calls, (std::vector<Call>{{0, 0x900, false}}));
}

TEST_F(KeyEventHandlerTest, RemovingTheHandlerCancelsAPendingRelease) {
    tapLocally(command, 55, 0.05);
    ASSERT_TRUE(handlerManager().hasPendingRelease());
    // Removing the handler also removes its pending release, so the delayed up call never comes.
    handlerManager().removeKeyEventHanlder();
    queue.advance(0.1);
    EXPECT_EQ(calls, std::vector<Call>{commandDown});
    EXPECT_EQ(queue.pendingTimerCount(), 0u);
}

// Ctrl+S saves, and the save registers the leader keys again while Control is still down.
TEST_F(KeyEventHandlerTest, ACombinationHeldAcrossARegistrationLeavesTheNextTapWorking) {
    // Control (59) is held while key 1 is typed, then the handler is armed again before control is
    // let go. A tap after that still gives its down and up calls.
    monitor.sendLocal(flagsChanged(eventFlags::control, 59));
    monitor.sendLocal(keyDown(1, eventFlags::control));
    queue.advance(0.1);
    armRecording(); // as reloadLeaderKeys does: removed, then installed
    queue.advance(0.2);
    monitor.sendLocal(flagsChanged(0, 59));
    tapLocally(command, 55, 0.05);
    queue.advance(0.02);
    EXPECT_EQ(calls, (std::vector<Call>{commandDown, commandUp}));
}

TEST_F(KeyEventHandlerTest, ArmingInstallsEverySourceOnceAndRemovingTakesThemAway) {
    // Arming installs one local source, one global source, the observer and the registrar's
    // handlers.
    EXPECT_EQ(monitor.locals.size(), 1u);
    EXPECT_EQ(monitor.globals.size(), 1u);
    EXPECT_TRUE(monitor.observer);
    EXPECT_TRUE(registrar.handlersInstalled());

    // Arming again without removing first must not double every event.
    handlerManager().addKeyEventHandler(false, [this](std::uint32_t k, std::uint32_t m, bool d) { calls.emplace_back(k, m, d); });
    EXPECT_EQ(monitor.locals.size(), 1u);
    EXPECT_EQ(monitor.globals.size(), 1u);
    tapLocally(command, 55, 0.05);
    queue.advance(0.05);
    // Two calls, not four, show that each event still reaches the callback once.
    EXPECT_EQ(calls.size(), 2u);

    diag::Capture capture;
    handlerManager().removeKeyEventHanlder();
    EXPECT_TRUE(monitor.locals.empty());
    EXPECT_TRUE(monitor.globals.empty());
    EXPECT_FALSE(monitor.observer);
    EXPECT_FALSE(registrar.handlersInstalled());
    EXPECT_FALSE(handlerManager().latestModifierEvent());
    // None of the removals was of a source the monitor did not know.
    EXPECT_EQ(monitor.unknownRemovals, 0);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[[ removeKeyEventHanlder()", "latestModifierEvent changed to nil",
                                                         "]] removeKeyEventHanlder()"}));
    // Removing takes away the event sources but keeps the callback.
    EXPECT_TRUE(handlerManager().hasKeyHandler()) << "the callback stays";
}

TEST_F(KeyEventHandlerTest, SkippedHotKeysAndMissingAccessLeaveThoseSourcesOut) {
    handlerManager().removeKeyEventHanlder();
    monitor.accessGranted = false;
    diag::Capture capture;
    // `true` leaves out the registrar's handlers, and without access no observer is installed.
    // Neither is mentioned in a diagnostic line.
    handlerManager().addKeyEventHandler(true, [this](std::uint32_t k, std::uint32_t m, bool d) { calls.emplace_back(k, m, d); });
    EXPECT_FALSE(registrar.handlersInstalled());
    EXPECT_FALSE(monitor.observer);
    EXPECT_TRUE(capture.lines().empty());
    // The monitors alone still recognise taps.
    tapLocally(command, 55, 0.05);
    queue.advance(0.05);
    EXPECT_EQ(calls.size(), 2u);

    handlerManager().removeKeyEventHanlder();
    monitor.accessGranted = true;
    capture.clear();
    handlerManager().addKeyEventHandler(false, [](std::uint32_t, std::uint32_t, bool) {});
    // When the registrar's handlers are installed, each install reports its result code.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"key press event handler install result: 0",
                                                         "key release event handler install result: 0"}));
}

TEST_F(KeyEventHandlerTest, FiringPicksTheFirstModifierInFixedOrder) {
    // Shift (56) is picked over option and control, and command (55) over control. Each firing
    // replaces the pending release, so only control's (59) release fires.
    handlerManager().fireSingleModifierLeaderKey(eventFlags::control | option | shift);
    handlerManager().fireSingleModifierLeaderKey(eventFlags::control | command);
    handlerManager().fireSingleModifierLeaderKey(eventFlags::control);
    queue.advance(0.05);
    EXPECT_EQ(calls, (std::vector<Call>{{56, 56, true}, {55, 55, true}, {59, 59, true}, {59, 59, false}}));

    diag::Capture capture;
    calls.clear();
    // Caps Lock names no modifier to fire, so nothing is delivered and only a diagnostic line is
    // written.
    handlerManager().fireSingleModifierLeaderKey(capsLock);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(capture.lines(), std::vector<std::string>{""});
}

TEST_F(KeyEventHandlerTest, TracesOfATap) {
    diag::Capture capture;
    // The press records the latest modifier event. The key typed without modifiers leaves it
    // alone, and the release returns nil because the tap's release is swallowed.
    monitor.sendLocal(flagsChanged(command));
    monitor.sendLocal(keyDown(8, 0));
    monitor.sendLocal(flagsChanged(0));
    const std::vector<std::string> expected{
        "[[ handleModifierFlagsChangedEvent(_:)\n-- event keyCode: 55\n-- event modifiers: \u2318\n-- event type: flagsChanged\n"
        "-- latestModifierEvent: nil",
        "latestModifierEvent changed to keyCode: 55; modifiers: \u2318; type: flagsChanged;",
        "]] handleModifierFlagsChangedEvent(_:) returned with keyCode: 55; modifiers: \u2318; type: flagsChanged;",
        "[[ handleKeyDownEvent(_:)\n-- event keyCode: 8\n-- event modifiers: \n-- event type: keyDown\n"
        "-- latestModifierEvent: keyCode: 55; modifiers: \u2318; type: flagsChanged;",
        "]] handleKeyDownEvent(_:)",
        "[[ handleModifierFlagsChangedEvent(_:)\n-- event keyCode: 55\n-- event modifiers: \n-- event type: flagsChanged\n"
        "-- latestModifierEvent: keyCode: 55; modifiers: \u2318; type: flagsChanged;",
        "latestModifierEvent changed to keyCode: 55; modifiers: ; type: flagsChanged;",
        "]] handleModifierFlagsChangedEvent(_:) returned with nil",
    };
    EXPECT_EQ(capture.lines(), expected);
}

// Keys typed into other programs may be a password, and standard output ends up in the journal.
TEST_F(KeyEventHandlerTest, InputTypedElsewhereLeavesNoKeyCodeInTheTraces) {
    diag::Capture capture;
    // Events from the global source are traced without key codes, and a key typed there writes no
    // trace lines of its own.
    monitor.sendGlobal(flagsChanged(shift, 56));
    monitor.sendGlobal(keyDown(12, shift));
    monitor.sendGlobal(keyDown(13, 0));
    monitor.sendGlobal(flagsChanged(0, 56));
    const std::vector<std::string> expected{
        "[[ handleModifierFlagsChangedEvent(_:)\n-- event modifiers: \u21e7\n-- event type: flagsChanged\n"
        "-- latestModifierEvent: nil",
        "latestModifierEvent changed to modifiers: \u21e7; type: flagsChanged;",
        "]] handleModifierFlagsChangedEvent(_:) returned with modifiers: \u21e7; type: flagsChanged;",
        "[[ handleModifierFlagsChangedEvent(_:)\n-- event modifiers: \n-- event type: flagsChanged\n"
        "-- latestModifierEvent: modifiers: \u21e7; type: flagsChanged;",
        "latestModifierEvent changed to nil", // the typed key spoilt the tap
    };
    EXPECT_EQ(capture.lines(), expected);

    // Still noted: a key typed with the modifier held spoils the tap.
    calls.clear();
    // Although nothing of it is traced, a key typed elsewhere with the modifier held still spoils
    // the tap.
    monitor.sendGlobal(flagsChanged(command));
    monitor.sendGlobal(keyDown(8, command));
    monitor.sendGlobal(flagsChanged(0));
    queue.advance(0.05);
    EXPECT_TRUE(calls.empty());

    // A modifier seen elsewhere and then a key typed here: only the latter's code shows.
    capture.clear();
    monitor.sendGlobal(flagsChanged(command));
    monitor.sendLocal(keyDown(8, command));
    // The fourth of the five lines is the local key down's trace, and only it carries a key code.
    ASSERT_EQ(capture.lines().size(), 5u);
    EXPECT_EQ(capture.lines()[3],
              "[[ handleKeyDownEvent(_:)\n-- event keyCode: 8\n-- event modifiers: \u2318\n"
              "-- event type: keyDown\n-- latestModifierEvent: modifiers: \u2318; type: flagsChanged;");
}

} // namespace
} // namespace tavlin::test
