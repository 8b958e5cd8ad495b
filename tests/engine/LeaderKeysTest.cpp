/*
 * Tests leader keys end to end over the fake registrar and keyboard monitor. Each test writes a
 * configuration, calls reloadLeaderKeys to arm combinations and single-modifier taps, then drives
 * presses, releases and taps through the fakes while advancing the simulated queue, and checks
 * whether the window becomes key. Pressing a combination only records the current leader key; the
 * window toggles on the release, whose handling runs after a short delay, so the tests advance the
 * queue past it. Other tests cover broken or unreadable files, unregistering, the list of
 * applications that release the keys, and the cache of leader keys that a tap reads instead of the
 * file.
 */
#include "engine/LeaderKeys.h"
#include "LeaderKeyHarness.h"
#include "model/Settings.h"
#include "platform/files/Files.h"

namespace tavlin::test {
namespace {

using Modifier = HotKey::SingleTapModifier;
using eventFlags::command;
using eventFlags::control;
using eventFlags::option;

// Key code of the combination leader key; it is always registered and pressed together with
// commandOption.
constexpr std::uint32_t aKey = 0;
constexpr std::uint32_t commandOption = 0x900;

class LeaderKeysTest : public LeaderKeyTest {
protected:
    // Writes the configuration with a fixed decision and the given leader keys, so only the
    // hot-key list varies between tests.
    void writeLeaderKeys(std::vector<HotKey> hotKeys) {
        writeConfiguration(Decision::make({}, {keyChance(11, {})}), std::move(hotKeys));
    }
    // The common setup: one combination, which takes a grab at the registrar, and option tapped
    // alone, which takes no grab and is seen through the keyboard monitor.
    void writeComboAndOption() {
        writeLeaderKeys({HotKey::combo(aKey, commandOption), HotKey::singleModifier(Modifier::option)});
    }

    // The combination pressed and released, and the delayed release delivered.
    void pressCombo() {
        registrar.press(aKey, commandOption);
        registrar.release(aKey, commandOption);
        // Advancing 0.05 s lets the delayed release handling run before the caller looks at the
        // window.
        queue.advance(0.05);
    }
    // A modifier tapped in another application, and the delayed release delivered.
    void tap(std::uint64_t modifier, int keyCode) {
        // Holds the modifier for 0.05 s in another application, then advances another 0.05 s so
        // the release handling scheduled on the queue has run.
        tapGlobally(modifier, keyCode, 0.05);
        queue.advance(0.05);
    }

    // True only when no leader key can fire in any way: no grab, no pressed or released handler,
    // no local or global monitor, no observer, and an empty engine table of hot keys by
    // identifier.
    bool everythingOff() const {
        return registrar.grabs.empty() && !registrar.handlersInstalled() && monitor.locals.empty() && monitor.globals.empty() &&
               !monitor.observer && engine.hotKeys.hotKeysByID.empty();
    }

    // The file reloadLeaderKeys reads and, when it is missing, creates.
    std::filesystem::path configurationPath() const { return *Configuration::fileURL(); }
};

TEST_F(LeaderKeysTest, ComboAndSingleModifierBothToggleTheWindow) {
    writeComboAndOption();
    reloadLeaderKeys(false);
    // One grab for two leader keys, because the single-modifier one is not registered with the
    // registrar.
    ASSERT_EQ(registrar.grabs.size(), 1u);
    EXPECT_TRUE(engine.hotKeys.isRegistered(aKey, commandOption));

    // The press only records the leader key; the release shows the window.
    registrar.press(aKey, commandOption);
    EXPECT_EQ(currentLeaderKey(), HotKey::combo(aKey, commandOption));
    EXPECT_FALSE(window.isKeyWindow());
    registrar.release(aKey, commandOption);
    queue.advance(0.05);
    EXPECT_TRUE(window.isKeyWindow());
    // Pressed again while the window is key, it hides the window; once more shows it.
    pressCombo();
    EXPECT_FALSE(window.isKeyWindow());
    pressCombo();
    EXPECT_TRUE(window.isKeyWindow());
    // Hidden directly so the option taps below start from a window that is not key.
    window.orderOut();

    // 58 is the key code these tests send with option; the first tap shows the window and the
    // second hides it.
    tap(option, 58);
    EXPECT_EQ(currentLeaderKey(), HotKey::singleModifier(Modifier::option));
    EXPECT_TRUE(window.isKeyWindow());
    tap(option, 58);
    EXPECT_FALSE(window.isKeyWindow());

    // Command is no leader key here: nothing is recorded, nothing opens.
    tap(command, 55);
    // The current leader key is still option, the last one that fired.
    EXPECT_EQ(currentLeaderKey(), HotKey::singleModifier(Modifier::option));
    EXPECT_FALSE(window.isKeyWindow());
}

TEST_F(LeaderKeysTest, ReloadInstallsTheWindowsEventHandler) {
    writeComboAndOption();
    // Cleared first so a handler present afterwards can only have come from this reload.
    engine.inputWindows.windowEventHandler = nullptr;
    reloadLeaderKeys(false);
    EXPECT_TRUE(engine.inputWindows.windowEventHandler);
}

TEST_F(LeaderKeysTest, MissingFileIsCreatedAndArmed) {
    // Nothing was written in this test, so the reload starts from a missing file.
    reloadLeaderKeys(false);
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(files::exists(configurationPath()));
    EXPECT_EQ(monitor.locals.size(), 1u);
}

TEST_F(LeaderKeysTest, BrokenFileAlertsAndLeavesEveryLeaderKeyOff) {
    writeComboAndOption();
    reloadLeaderKeys(false);
    // Checked first so the later everythingOff proves the failed reload tore down what had been
    // armed.
    ASSERT_FALSE(everythingOff());

    writeFile(configurationPath(), "{ not json");
    // Cleared so the check below shows whether a failed reload installs the handler.
    engine.inputWindows.windowEventHandler = nullptr;
    reloadLeaderKeys(false);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Invalid configuration file");
    EXPECT_FALSE(alerts[0].informativeText.empty());
    EXPECT_TRUE(everythingOff());
    EXPECT_FALSE(engine.inputWindows.windowEventHandler) << "the window's handler stays as it was";
    // Every grab the teardown released was still held by the registrar, so no reference is
    // released twice.
    EXPECT_EQ(registrar.unknownUnregistrations, 0);

    // press answers false: with no grab and no handler left, nothing hears the combination.
    EXPECT_FALSE(registrar.press(aKey, commandOption));
    tap(option, 58);
    EXPECT_FALSE(window.isKeyWindow());
}

TEST_F(LeaderKeysTest, UnregisterThenReloadWorksAgainWithNewIdentifiers) {
    writeComboAndOption();
    reloadLeaderKeys(false);
    // Identifier of the only registered combination, kept to compare with the one the next reload
    // assigns.
    const auto firstID = engine.hotKeys.hotKeysByID.begin()->first;

    unregisterAllLeaderKeys();
    EXPECT_TRUE(everythingOff());
    EXPECT_FALSE(registrar.press(aKey, commandOption));
    tap(option, 58);
    EXPECT_FALSE(window.isKeyWindow());

    reloadLeaderKeys(false);
    ASSERT_EQ(engine.hotKeys.hotKeysByID.size(), 1u);
    // Identifiers keep increasing across unregister and reload instead of starting over.
    EXPECT_GT(engine.hotKeys.hotKeysByID.begin()->first, firstID);
    pressCombo();
    EXPECT_TRUE(window.isKeyWindow());
}

TEST_F(LeaderKeysTest, ReloadReplacesTheHotKeysInsteadOfAddingToThem) {
    writeComboAndOption();
    reloadLeaderKeys(false);
    // A second reload of the same file leaves one grab and one table entry, so the old hot keys
    // are released before new ones are added.
    reloadLeaderKeys(false);
    EXPECT_EQ(registrar.grabs.size(), 1u);
    EXPECT_EQ(engine.hotKeys.hotKeysByID.size(), 1u);
}

TEST_F(LeaderKeysTest, SwitchingOffWhileAReleaseIsPendingNeverOpensTheWindow) {
    writeComboAndOption();
    reloadLeaderKeys(false);
    tapGlobally(option, 58, 0.05);
    // The release has been delivered but its delayed handling has not run yet when everything is
    // switched off.
    queue.advance(0.005);
    unregisterAllLeaderKeys();
    // Well past the delay: the pending release still records option as the leader key but must not
    // show the window.
    queue.advance(0.1);
    EXPECT_EQ(currentLeaderKey(), HotKey::singleModifier(Modifier::option));
    EXPECT_FALSE(window.isKeyWindow());
}

TEST_F(LeaderKeysTest, RefusedCombinationLeavesTheOtherLeaderKeysArmed) {
    writeLeaderKeys({HotKey::combo(aKey, commandOption), HotKey::combo(11, 0x100), HotKey::singleModifier(Modifier::option)});
    // The registrar refuses this combination as held elsewhere; the other combination and the
    // option tap must stay armed.
    registrar.heldByAnotherProgram.insert({aKey, commandOption});
    diag::Capture capture;
    reloadLeaderKeys(false);
    EXPECT_TRUE(diagnosticsContain(capture.lines(), "failed to register (0)"));
    EXPECT_FALSE(engine.hotKeys.isRegistered(aKey, commandOption));
    EXPECT_TRUE(engine.hotKeys.isRegistered(11, 0x100));
    tap(option, 58);
    EXPECT_TRUE(window.isKeyWindow());
}

TEST_F(LeaderKeysTest, SkippingHotKeysKeepsThemAsTheyAre) {
    writeComboAndOption();
    reloadLeaderKeys(false);
    const auto before = engine.hotKeys.hotKeysByID.size();
    // With skipping, the table and the grab keep their size and the registrar's handlers are gone,
    // yet option taps still reach the window through the monitor.
    reloadLeaderKeys(true);
    EXPECT_EQ(engine.hotKeys.hotKeysByID.size(), before);
    EXPECT_EQ(registrar.grabs.size(), 1u);
    EXPECT_FALSE(registrar.handlersInstalled());
    tap(option, 58);
    EXPECT_TRUE(window.isKeyWindow());
}

TEST_F(LeaderKeysTest, EditedSingleModifierTakesEffectOnceTheCacheIsCleared) {
    writeLeaderKeys({HotKey::singleModifier(Modifier::option)});
    reloadLeaderKeys(false);
    tap(option, 58);
    EXPECT_TRUE(window.isKeyWindow());
    window.orderOut();

    // The file changes behind the callback's back: its cached leader keys still hold.
    writeLeaderKeys({HotKey::singleModifier(Modifier::control)});
    // 59 is the key code sent with control; the cache still holds only option, so this tap shows
    // nothing.
    tap(control, 59);
    EXPECT_FALSE(window.isKeyWindow());

    // A save clears the cache: the next tap reads the file.
    cachedLeaderKeys().reset();
    // Once the file has been read again, option is no longer a leader key.
    tap(option, 58);
    EXPECT_FALSE(window.isKeyWindow());
    tap(control, 59);
    EXPECT_TRUE(window.isKeyWindow());
    EXPECT_EQ(currentLeaderKey(), HotKey::singleModifier(Modifier::control));
}

TEST_F(LeaderKeysTest, UnreadableFileDuringATapDoesNothingAndIsReadAgainLater) {
    writeLeaderKeys({HotKey::singleModifier(Modifier::option)});
    reloadLeaderKeys(false);
    writeFile(configurationPath(), "garbage");
    // Clearing the cache makes the next event read the unparseable file.
    cachedLeaderKeys().reset();
    diag::Capture capture;
    // Calls the event handler directly, bypassing the monitor, with the same arguments as the
    // later call that works.
    handleLeaderKeyEvent(58, 58, false);
    // The failed read prints one empty diagnostic line.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{""});
    EXPECT_FALSE(window.isKeyWindow());
    // A failed read leaves the cache empty, so the repaired file is picked up by the next event
    // without a reload.
    EXPECT_FALSE(cachedLeaderKeys());

    writeLeaderKeys({HotKey::singleModifier(Modifier::option)});
    handleLeaderKeyEvent(58, 58, false);
    EXPECT_TRUE(window.isKeyWindow());
}

TEST_F(LeaderKeysTest, UnknownCodesArePrintedAndIgnored) {
    writeComboAndOption();
    reloadLeaderKeys(false);
    diag::Capture capture;
    // Neither code pair matches a configured leader key: each prints one empty line and records
    // nothing.
    handleLeaderKeyEvent(57, 57, false);
    handleLeaderKeyEvent(aKey, 0x100, false);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"", ""}));
    EXPECT_FALSE(currentLeaderKey());
    EXPECT_FALSE(window.isKeyWindow());
}

// A running application with the fixed process identifier 4242 and the given bundle and executable
// paths.
RunningApplication application(std::string bundlePath, std::string executable) {
    RunningApplication running;
    running.processIdentifier = 4242;
    running.bundlePath = std::move(bundlePath);
    running.executablePath = std::move(executable);
    return running;
}

// A session open when a listed application becomes active stays; reloads keep the keys released.
TEST_F(LeaderKeysTest, ReleasedLeaderKeysFollowReloadsSessionsAndTheList) {
    writeComboAndOption();
    // The listed application is named by its bundle path.
    settings::setStringList(settings::keys::disabledApplications, {"/apps/listed.desktop"});
    reloadLeaderKeys(false);
    startSession();
    // The listed application becomes active during an open session: every leader key is released,
    // yet the window stays key.
    leaderKeysFollowActiveApplication(application("/apps/listed.desktop", "/usr/bin/listed"));
    EXPECT_TRUE(everythingOff());
    EXPECT_TRUE(window.isKeyWindow());
    // Reloading while that application is active reads the file but arms nothing, though the
    // window handler is installed.
    reloadLeaderKeys(false);
    EXPECT_TRUE(everythingOff());
    EXPECT_TRUE(engine.inputWindows.windowEventHandler);
}

TEST_F(LeaderKeysTest, ListChangesHoldAtOnceAndKeysSwitchedOffStayOff) {
    writeComboAndOption();
    reloadLeaderKeys(false);
    leaderKeysFollowActiveApplication(application("/apps/app.desktop", "/opt/app/bin/app"));
    // Not listed yet, so its leader keys stay armed.
    EXPECT_FALSE(leaderKeysReleasedForActiveApplication());
    // Listed by its executable, in another spelling.
    settings::setStringList(settings::keys::disabledApplications, {"/opt/app//bin/./app"});
    // The new list takes effect without the application becoming active again.
    leaderKeysFollowDisabledApplications();
    EXPECT_TRUE(everythingOff());
    settings::setStringList(settings::keys::disabledApplications, {});
    leaderKeysFollowDisabledApplications();
    // Emptying the list arms the combination's grab again.
    EXPECT_EQ(registrar.grabs.size(), 1u);

    // Switched off by their editor: another application changes nothing until it arms them.
    unregisterAllLeaderKeys();
    settings::setStringList(settings::keys::disabledApplications, {"/apps/app.desktop"});
    leaderKeysFollowDisabledApplications();
    leaderKeysFollowActiveApplication(application("/apps/other.desktop", "/usr/bin/other"));
    EXPECT_TRUE(everythingOff());
    // A bundle path that only begins with a listed path does not count as listed.
    EXPECT_FALSE(isDisabledApplication(application("/apps/app.desktop.old", ""), {"/apps/app.desktop", ""}));
}

} // namespace
} // namespace tavlin::test
