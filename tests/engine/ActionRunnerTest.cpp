/*
 * Tests how the engine runs single actions: which helper request each one posts on the distributed
 * centre, which text outcomes reach the local centre, and how timed actions such as
 * stop-after-delay and continue-from-interruption behave across input-window sessions. Some tests
 * run one action on its own through runAlone. Others write a configuration tree, open a session
 * with startSession, type keys with typeKey, then advance simulated time on the virtual queue.
 * Each test then checks the window's key state, the posted requests, and the manager's current
 * states and timestamps.
 */
#include "engine/ActionRunner.h"
#include "engine/EngineHarness.h"

namespace tavlin::test {
namespace {

using K = Action::Kind;

// Modifier flags come in the order command, shift, option, control, and all default to off, so
// keystroke(36) is a bare key.
Keystroke keystroke(int code, bool cmd = false, bool shift = false, bool option = false, bool control = false) {
    return Keystroke{code, cmd, shift, option, control};
}

// Wraps the nested internal-method kind so tests can switch the manager's requireReactivateOnce
// flag with a single bool.
Action setRequireReactivateOnce(bool value) {
    using Method = InternalMethodInfo::MethodKind;
    return act(
        K::internalMethod{InternalMethodInfo{Method{Method::setRequireReactivateOnce{SetRequireReactivateOnceParams{value}}}}});
}

class ActionRunnerTest : public EngineTest {
protected:
    // Runs one action outside any session, as the step does, and lets its turn finish.
    void runAlone(const Action& action) {
        // The decision passed in holds only this action. Draining the queue afterwards lets work
        // the action deferred, such as the keystroke request sent after the leader keys are
        // unregistered, happen before the caller checks.
        run(action, Decision::make({action}), {});
        queue.runUntilIdle();
    }

    // The text the action returns, as posted on the local centre.
    std::vector<ActionOutcome> outcomesOf(const Action& action) {
        // The recorder must exist before the action runs, because it only sees outcomes posted
        // while it is alive. It unsubscribes when it goes out of scope on return.
        OutcomeRecorder recorder;
        runAlone(action);
        return recorder.outcomes;
    }

    // The one helper request the action posts.
    nlohmann::json onlyRequestOf(const Action& action) {
        // Clearing earlier posts makes the size check below count only this action's requests.
        distributed.clearPosted();
        runAlone(action);
        const auto requests = helperRequestsUnordered();
        EXPECT_EQ(requests.size(), 1u);
        // Returns null JSON when nothing was posted, so the caller's comparison fails instead of
        // reading past an empty vector. With several requests it returns the first, after the size
        // check has already failed.
        return requests.empty() ? nlohmann::json() : requests[0];
    }

    // The state the tests inspect, such as requireReactivateOnce, the session timestamps and
    // currentStates, lives in the engine's own manager.
    InputWindowManager& manager = engine.inputWindows;
};

// A root that waits for keys 1..3; key 1 leads to a decision that waits again.
DecisionPtr waitingRoot(std::vector<Action> actions) {
    // The given actions run when a session starts on the root. Only key 1 leads somewhere that
    // keeps the session open, which lets tests show activity without ending the session.
    return Decision::make(std::move(actions), {keyChance(1, {}, {keyChance(1, {})}), keyChance(2, {}), keyChance(3, {})});
}

TEST_F(ActionRunnerTest, HelperRequestsCarryTheirPayloads) {
    // Empty menu titles are dropped: {"File", "", "Save"} becomes ["File", "Save"], and two empty
    // titles give [].
    EXPECT_EQ(onlyRequestOf(act(K::menu{{"File", "", "Save"}})), unorderedJson(R"({"menu": {"menuItems": ["File", "Save"]}})"));
    EXPECT_EQ(onlyRequestOf(act(K::menu{{"", ""}})), unorderedJson(R"({"menu": {"menuItems": []}})"));
    EXPECT_EQ(onlyRequestOf(act(K::menuCommand{{"File->Save"}})),
              unorderedJson(R"({"menuCommand": {"info": {"menuTitle": "File->Save"}}})"));
    // A missing argument text leaves argumentsText out of the request, while an empty string is
    // kept as "".
    EXPECT_EQ(onlyRequestOf(act(K::executeFile{"/opt/run.sh", std::nullopt})),
              unorderedJson(R"({"executeFile": {"path": "/opt/run.sh"}})"));
    EXPECT_EQ(onlyRequestOf(act(K::executeFile{"~/run.sh", ""})),
              unorderedJson(R"({"executeFile": {"path": "~/run.sh", "argumentsText": ""}})"))
        << "paths and arguments go unchanged";
    EXPECT_EQ(onlyRequestOf(act(K::switchInputMethod{"xkb:de::ger"})),
              unorderedJson(R"({"switchInputMethod": {"inputSourceID": "xkb:de::ger"}})"));
    // Kinds without parameters still post a request, with an empty object as the payload.
    EXPECT_EQ(onlyRequestOf(act(K::switchWindow{})), unorderedJson(R"({"switchWindow": {}})"));
    EXPECT_EQ(onlyRequestOf(act(K::sleep{})), unorderedJson(R"({"sleep": {}})"));
}

TEST_F(ActionRunnerTest, KindsWithoutATextPostNoOutcome) {
    // Gives the toggle action a hook to call, so only the absence of outcomes is tested here.
    engine.shell.toggleConfigurationWindow = [] {};
    for (const auto& action :
         {act(K::sleep{}), act(K::reWaitTriggerKeys{}), act(K::toggleConfigurationWindow{}), act(K::notification{"n"})}) {
        EXPECT_TRUE(outcomesOf(action).empty());
    }
    // Waiting again is the step's business; on its own the action does nothing at all.
    distributed.clearPosted();
    // Checks both centres and the window, so this shows the action posts nothing and opens no
    // session.
    runAlone(act(K::reWaitTriggerKeys{}));
    EXPECT_TRUE(distributed.posted().empty());
    EXPECT_FALSE(window.isKeyWindow());
}

TEST_F(ActionRunnerTest, NotificationIsABannerWithoutSubtitle) {
    runAlone(act(K::notification{"Coffee"}));
    // Set after the first delivery, so the second run is asked with authorization refused.
    notifications.granted = false; // delivered even when refused
    runAlone(act(K::notification{"Coffee"}));
    ASSERT_EQ(notifications.delivered.size(), 2u);
    for (const auto& request : notifications.delivered) {
        EXPECT_EQ(request.title, "Coffee");
        EXPECT_FALSE(request.subtitle);
        EXPECT_TRUE(request.defaultSound);
    }
    // Each delivery gets its own identifier, so two banners with the same title do not replace
    // each other.
    EXPECT_NE(notifications.delivered[0].identifier, notifications.delivered[1].identifier);
}

TEST_F(ActionRunnerTest, ToggleConfigurationWindowAsksTheShell) {
    int toggles = 0;
    engine.shell.toggleConfigurationWindow = [&toggles] { ++toggles; };
    runAlone(act(K::toggleConfigurationWindow{}));
    EXPECT_EQ(toggles, 1);
    // With no hook installed the action must simply do nothing; the test passes as long as running
    // it is harmless.
    engine.shell.toggleConfigurationWindow = nullptr;
    runAlone(act(K::toggleConfigurationWindow{})); // before the shell installs it: nothing
}

TEST_F(ActionRunnerTest, InternalMethodSetsReactivation) {
    runAlone(setRequireReactivateOnce(true));
    EXPECT_TRUE(manager.requireReactivateOnce);
    runAlone(setRequireReactivateOnce(false));
    EXPECT_FALSE(manager.requireReactivateOnce);
}

// The modifier bits add to the key code: command 256, shift 512, option 2048, control 4096. For
// example, key 1 with command and shift gives 1 + 256 + 512 = 769, and key 0 with all four gives
// 6912.
TEST_F(ActionRunnerTest, SimulatedKeystrokeCodes) {
    EXPECT_EQ(onlyRequestOf(act(K::simulateKeystroke{keystroke(0, true, true, true, true)})),
              unorderedJson(R"({"simulateKeystroke": {"code": 6912}})"));
    EXPECT_EQ(onlyRequestOf(act(K::simulateKeystroke{keystroke(1, true, true)})),
              unorderedJson(R"({"simulateKeystroke": {"code": 769}})"));
    EXPECT_EQ(onlyRequestOf(act(K::simulateKeystroke{keystroke(36)})), unorderedJson(R"({"simulateKeystroke": {"code": 36}})"));
    EXPECT_EQ(onlyRequestOf(act(K::simulateKeystroke{keystroke(0, false, false, true)})),
              unorderedJson(R"({"simulateKeystroke": {"code": 2048}})"));
    EXPECT_EQ(onlyRequestOf(act(K::simulateKeystroke{keystroke(0, false, false, false, true)})),
              unorderedJson(R"({"simulateKeystroke": {"code": 4096}})"));
}

TEST_F(ActionRunnerTest, SimulatedKeystrokeIsSentWithTheLeaderKeysSwitchedOff) {
    std::vector<std::string> calls;
    // Each entry records how many helper requests existed when the hook ran, which pins down the
    // order of the calls relative to the post.
    engine.shell.unregisterAllLeaderKeys = [&] {
        calls.push_back("unregister, requests: " + std::to_string(helperRequests().size()));
    };
    engine.shell.reloadLeaderKeys = [&](bool skipHotKeys) {
        calls.push_back(std::string("reload ") + (skipHotKeys ? "true" : "false") +
                        ", requests: " + std::to_string(helperRequests().size()));
    };
    runAlone(act(K::simulateKeystroke{keystroke(1, true, true)}));
    // Unregistering happens before the request is posted, with 0 requests so far. Reloading with
    // skipHotKeys false comes after it, with 1 request.
    EXPECT_EQ(calls, (std::vector<std::string>{"unregister, requests: 0", "reload false, requests: 1"}));
}

TEST_F(ActionRunnerTest, SimulatedKeystrokeWaitsUntilTheWindowResigned) {
    bool windowKeyAtUnregister = true;
    // Records whether the window was still key when the leader keys went away. It is expected to
    // have resigned first.
    engine.shell.unregisterAllLeaderKeys = [&] { windowKeyAtUnregister = window.isKeyWindow(); };
    writeConfiguration(waitingRoot({}));
    startSession();
    // Runs the keystroke inside an open session with an empty decision, as a leaf would.
    run(act(K::simulateKeystroke{keystroke(0, true)}), Decision::make(), {});
    EXPECT_FALSE(window.isKeyWindow()) << "the keystroke ends the session";
    EXPECT_FALSE(windowKeyAtUnregister);
    queue.runUntilIdle();
    ASSERT_EQ(helperRequestsUnordered().size(), 1u);
    // The code 256 is key 0 plus the command bit.
    EXPECT_EQ(helperRequestsUnordered()[0], unorderedJson(R"({"simulateKeystroke": {"code": 256}})"));

    // Later sessions end without sending it again.
    startSession();
    // Ending a second session must not post the keystroke again, so the count stays at 1.
    window.orderOut();
    EXPECT_EQ(helperRequests().size(), 1u);
}

TEST_F(ActionRunnerTest, StopAfterDelayEndsAnIdleSession) {
    writeConfiguration(waitingRoot({act(K::stopKeySequenceAfterDelay{2, std::nullopt})}));
    startSession();
    // The stop fires at 2 s: at 1.999 the session is still open, and at 2.001 it has closed.
    queue.advance(1.999);
    EXPECT_TRUE(window.isKeyWindow());
    queue.advance(0.002);
    EXPECT_FALSE(window.isKeyWindow());
}

TEST_F(ActionRunnerTest, StopAfterDelayIsCancelledByActivityByDefault) {
    // Both an absent flag and true cancel the stop once the session moves on. Closing the window
    // at the end of each pass gives the next pass a fresh session.
    for (const std::optional<bool> ignoreIfNewActivity : {std::optional<bool>{}, std::optional<bool>{true}}) {
        writeConfiguration(waitingRoot({act(K::stopKeySequenceAfterDelay{2, ignoreIfNewActivity})}));
        startSession();
        queue.advance(1);
        // Key 1 leads to a child decision that keeps waiting, so only the pending stop could close
        // the window.
        typeKey(1); // the session moves on: the stop no longer applies
        queue.advance(5);
        EXPECT_TRUE(window.isKeyWindow());
        window.orderOut();
    }
}

TEST_F(ActionRunnerTest, StopAfterDelayThatIgnoresActivityEndsTheSessionAnyway) {
    // With false, the stop still fires at 2 s from the start, even though a key was typed at 1 s.
    writeConfiguration(waitingRoot({act(K::stopKeySequenceAfterDelay{2, false})}));
    startSession();
    queue.advance(1);
    typeKey(1);
    EXPECT_TRUE(window.isKeyWindow());
    queue.advance(1.001);
    EXPECT_FALSE(window.isKeyWindow());
}

TEST_F(ActionRunnerTest, StopAfterDelaySparesALaterSession) {
    // The first session ends at 1 s and a new one starts at 1.5 s. The old timer, due at 2 s, must
    // leave the new session alone, even with false, which ignores activity.
    for (const std::optional<bool> ignoreIfNewActivity : {std::optional<bool>{}, std::optional<bool>{false}}) {
        writeConfiguration(waitingRoot({act(K::stopKeySequenceAfterDelay{2, ignoreIfNewActivity})}));
        startSession();
        queue.advance(1);
        window.orderOut();
        // Rewritten so the new session schedules no stop of its own.
        writeConfiguration(waitingRoot({}));
        queue.advance(0.5);
        startSession(); // a new session began meanwhile
        queue.advance(5);
        EXPECT_TRUE(window.isKeyWindow());
        window.orderOut();
    }
}

TEST_F(ActionRunnerTest, StopAfterDelayOutsideAnySessionStopsNothingLater) {
    // Both stamps absent when it runs; a session that starts later has them set.
    runAlone(act(K::stopKeySequenceAfterDelay{1, std::nullopt}));
    writeConfiguration(waitingRoot({}));
    startSession();
    queue.advance(2);
    EXPECT_TRUE(window.isKeyWindow());
}

TEST_F(ActionRunnerTest, ContinueFromInterruptionResumesAfterItsDelayWithTheRest) {
    // Leaf for key 1: the keystroke closes the window, the resume comes after 1 s, and
    // switchWindow is held back until then. Its child offers key 2, which runs sleep.
    writeConfiguration(Decision::make(
        {}, {keyChance(1, {act(K::simulateKeystroke{keystroke(5)}), act(K::continueFromInterruption{1}), act(K::switchWindow{})},
                       {keyChance(2, {act(K::sleep{})})})}));
    startSession();
    typeKey(1);
    // The keystroke closed the window; the rest waits for the resume.
    EXPECT_FALSE(window.isKeyWindow());
    // Only the keystroke's request has been posted so far.
    EXPECT_EQ(helperRequests().size(), 1u);
    queue.advance(0.999);
    EXPECT_FALSE(window.isKeyWindow());
    // 0.999 + 0.002 crosses the 1 s delay, so the resume reopens the window.
    queue.advance(0.002);
    EXPECT_TRUE(window.isKeyWindow());
    const auto requests = helperRequestsUnordered();
    ASSERT_EQ(requests.size(), 2u) << "the rest runs once";
    EXPECT_EQ(requests[1], unorderedJson(R"({"switchWindow": {}})"));
    // The resumed state records the key-1 step in its history and offers the key-2 child.
    ASSERT_TRUE(manager.currentStates());
    EXPECT_EQ(manager.currentStates()->history.size(), 1u);
    ASSERT_EQ(manager.currentStates()->decision->chances.size(), 1u);
    EXPECT_EQ(manager.currentStates()->decision->chances[0]->pattern.kind, Pattern::Kind::key{{2}});

    typeKey(2);
    // Sleep adds the third request, and the leaf without chances ends the session.
    EXPECT_EQ(helperRequests().size(), 3u);
    EXPECT_FALSE(window.isKeyWindow());
}

TEST_F(ActionRunnerTest, ResumedSessionKeepsItsStart) {
    writeConfiguration(
        Decision::make({}, {keyChance(1, {act(K::continueFromInterruption{1}), act(K::switchWindow{})}, {keyChance(2, {})})}));
    startSession();
    // Typed at 0.2 s with a 1 s delay, the resume happens at start + 1.2.
    const double sessionStart = *manager.sessionTimestamp;
    queue.advance(0.2);
    typeKey(1);
    // Even after a manual close, the resume still reopens the window.
    window.orderOut(); // the user went elsewhere before the resume
    queue.advance(2);
    ASSERT_TRUE(window.isKeyWindow());
    // The resumed session keeps its original start and counts the resume as its last activity.
    EXPECT_EQ(manager.sessionTimestamp, sessionStart);
    ASSERT_TRUE(manager.sessionLastActivityTimestamp);
    EXPECT_NEAR(*manager.sessionLastActivityTimestamp, sessionStart + 1.2, 1e-6);
    // Only switchWindow has posted, since this leaf has no keystroke.
    EXPECT_EQ(helperRequests().size(), 1u);
}

TEST_F(ActionRunnerTest, ContinueFromInterruptionWaitsAtLeastAFewHundredthsOfASecond) {
    writeConfiguration(Decision::make({}, {keyChance(1, {act(K::simulateKeystroke{keystroke(5)}),
                                                         act(K::continueFromInterruption{0}), act(K::switchWindow{})})}));
    startSession();
    typeKey(1);
    queue.advance(0.049);
    EXPECT_EQ(helperRequests().size(), 1u);
    queue.advance(0.002);
    EXPECT_EQ(helperRequests().size(), 2u);
    EXPECT_FALSE(window.isKeyWindow()) << "the resumed leaf ends the session again";
}

TEST_F(ActionRunnerTest, ContinueFromInterruptionAsLastActionResumesAtTheChances) {
    writeConfiguration(
        Decision::make({}, {keyChance(1, {act(K::simulateKeystroke{keystroke(5)}), act(K::continueFromInterruption{0})},
                                      {keyChance(3, {act(K::sleep{})})})}));
    startSession();
    typeKey(1);
    queue.advance(0.1);
    ASSERT_TRUE(window.isKeyWindow());
    ASSERT_TRUE(manager.currentStates());
    // Empty actions on the resumed decision mean the keystroke is not sent again.
    EXPECT_TRUE(manager.currentStates()->decision->actions.empty());
    ASSERT_EQ(manager.currentStates()->decision->chances.size(), 1u);
    EXPECT_EQ(manager.currentStates()->decision->chances[0]->pattern.kind, Pattern::Kind::key{{3}});
    typeKey(3);
    // The keystroke plus the sleep reached through key 3 make two requests.
    EXPECT_EQ(helperRequests().size(), 2u);
}

// Nothing closed the window: the resume still runs what followed the interruption, once.
TEST_F(ActionRunnerTest, ContinueFromInterruptionWhileTheWindowStaysOpenRunsTheRest) {
    writeConfiguration(Decision::make(
        {}, {keyChance(1, {act(K::continueFromInterruption{0.5}), act(K::switchWindow{})}, {keyChance(2, {act(K::sleep{})})})}));
    startSession();
    typeKey(1);
    EXPECT_TRUE(window.isKeyWindow());
    // Nothing has run yet because the delay of 0.5 s has not passed.
    EXPECT_TRUE(helperRequests().empty());
    queue.advance(0.6);
    EXPECT_TRUE(window.isKeyWindow());
    ASSERT_EQ(helperRequestsUnordered().size(), 1u);
    EXPECT_EQ(helperRequestsUnordered()[0], unorderedJson(R"({"switchWindow": {}})"));
    typeKey(2);
    EXPECT_EQ(helperRequests().size(), 2u);
    EXPECT_FALSE(window.isKeyWindow());
}

// A wait-again behind the interruption belongs to the rest: it starts over once, after the resume.
TEST_F(ActionRunnerTest, WaitAgainAfterTheInterruptionStartsOverOnceAfterTheResume) {
    int rootRuns = 0;
    // Counts the runs of the root's own action, which show each time the tree starts over.
    engine.shell.toggleConfigurationWindow = [&rootRuns] { ++rootRuns; };
    writeConfiguration(Decision::make({act(K::toggleConfigurationWindow{})},
                                      {keyChance(1, {act(K::continueFromInterruption{0}), act(K::reWaitTriggerKeys{})})}));
    startSession();
    typeKey(1);
    EXPECT_FALSE(window.isKeyWindow()) << "the first part of the leaf ends the session";
    EXPECT_EQ(rootRuns, 1);
    queue.advance(0.1);
    // The wait-again after the resume restarts at the root, running its action a second time with
    // an empty history.
    EXPECT_TRUE(window.isKeyWindow());
    EXPECT_EQ(rootRuns, 2);
    ASSERT_TRUE(manager.currentStates());
    EXPECT_TRUE(manager.currentStates()->history.empty());
}

TEST_F(ActionRunnerTest, FrontmostApplicationTexts) {
    // Fields used here are the URL, bundle identifier, localized name and executable path. Each
    // query of the frontmost application also records its URL as a suggested path to disable.
    workspace.frontmost = RunningApplication{9, "/usr/share/applications/org.gnome.Nautilus.desktop", "org.gnome.Nautilus",
                                             "Files", "/usr/bin/nautilus"};
    EXPECT_EQ(outcomesOf(act(K::getFrontmostApp{GetFrontmostAppKind::bundleURL})),
              std::vector<ActionOutcome>{messageOutcome("/usr/share/applications/org.gnome.Nautilus.desktop")});
    EXPECT_EQ(outcomesOf(act(K::getFrontmostApp{GetFrontmostAppKind::localizedName})),
              std::vector<ActionOutcome>{messageOutcome("Files")});
    EXPECT_EQ(outcomesOf(act(K::getFrontmostApp{GetFrontmostAppKind::bundleIdentifier})),
              std::vector<ActionOutcome>{messageOutcome("org.gnome.Nautilus")});
    // Suggestions are listed newest first.
    EXPECT_EQ(settings::suggestedDisabledApplicationPaths(),
              std::vector<std::string>{"/usr/share/applications/org.gnome.Nautilus.desktop"});

    // No bundle identifier, so that query fails, yet the URL is still added to the front of the
    // suggestions.
    workspace.frontmost = RunningApplication{10, "/usr/bin/xterm", std::nullopt, std::nullopt, "/usr/bin/xterm"};
    EXPECT_EQ(outcomesOf(act(K::getFrontmostApp{GetFrontmostAppKind::bundleIdentifier})),
              std::vector<ActionOutcome>{messageOutcome("get_frontmost_app_failure")});
    EXPECT_EQ(settings::suggestedDisabledApplicationPaths(),
              (std::vector<std::string>{"/usr/bin/xterm", "/usr/share/applications/org.gnome.Nautilus.desktop"}));
}

// Every session asks; the settings, which also hold the flat rows, change only with the answer.
TEST_F(ActionRunnerTest, TheSameFrontmostApplicationAgainLeavesTheSettingsAlone) {
    workspace.frontmost = RunningApplication{9, "/apps/editor.desktop", "editor", "Editor", "/usr/bin/editor"};
    int changes = 0;
    // The observer counts settings writes, and is removed before the check so that later writes
    // cannot change the count.
    const auto token = settingsStore()->addObserver([&changes] { ++changes; });
    outcomesOf(act(K::getFrontmostApp{GetFrontmostAppKind::bundleURL}));
    outcomesOf(act(K::getFrontmostApp{GetFrontmostAppKind::localizedName}));
    settingsStore()->removeObserver(token);
    // The first query writes the suggestion; asking again for the same application changes
    // nothing.
    EXPECT_EQ(changes, 1);
}

TEST_F(ActionRunnerTest, FrontmostApplicationFailures) {
    workspace.frontmost.reset();
    // With no frontmost application, every kind fails.
    for (const auto kind : allGetFrontmostAppKinds) {
        EXPECT_EQ(outcomesOf(act(K::getFrontmostApp{kind})),
                  std::vector<ActionOutcome>{messageOutcome("get_frontmost_app_failure")});
    }
    // Without a URL, even a named application fails the URL query and adds no suggestion.
    workspace.frontmost = RunningApplication{11, std::nullopt, std::nullopt, "Nameless", std::nullopt};
    EXPECT_EQ(outcomesOf(act(K::getFrontmostApp{GetFrontmostAppKind::bundleURL})),
              std::vector<ActionOutcome>{messageOutcome("get_frontmost_app_failure")});
    EXPECT_TRUE(settings::suggestedDisabledApplicationPaths().empty());
}

TEST_F(ActionRunnerTest, TextIsPostedAtOnce) {
    workspace.frontmost = RunningApplication{9, "/a.desktop", "a", "A", "/a"};
    OutcomeRecorder recorder;
    // No queue drain here, so the outcome must be posted during run itself.
    run(act(K::getFrontmostApp{GetFrontmostAppKind::localizedName}), Decision::make(), {});
    EXPECT_EQ(recorder.outcomes.size(), 1u);
}

TEST_F(ActionRunnerTest, LeaderKeyBeforeAnyIsAnEmptyMessage) {
    // SetUp clears the cached leader keys, so before any is set both the default text and the
    // key-code text are empty.
    EXPECT_EQ(outcomesOf(act(K::getLeaderKey{std::nullopt})), std::vector<ActionOutcome>{messageOutcome("")});
    EXPECT_EQ(outcomesOf(act(K::getLeaderKey{GetLeaderKeyKind::keyCodeText})), std::vector<ActionOutcome>{messageOutcome("")});
}

TEST_F(ActionRunnerTest, LeaderKeyTexts) {
    const auto textOf = [this](std::optional<GetLeaderKeyKind> kind) {
        const auto outcomes = outcomesOf(act(K::getLeaderKey{kind}));
        // Anything other than exactly one outcome yields a marker string, so a wrong count shows
        // up as a text mismatch.
        return outcomes.size() == 1 ? outcomes[0].get<ActionOutcome::message>()->text : std::string("<no single outcome>");
    };
    currentLeaderKey() = HotKey::singleModifier(HotKey::SingleTapModifier::command);
    EXPECT_EQ(textOf(GetLeaderKeyKind::keyCodeText), "(55)");
    // The default kind gives the same text as displayName.
    EXPECT_EQ(textOf(std::nullopt), "⌘ Command");
    EXPECT_EQ(textOf(GetLeaderKeyKind::displayName), "⌘ Command");
    currentLeaderKey() = HotKey::singleModifier(HotKey::SingleTapModifier::control);
    EXPECT_EQ(textOf(GetLeaderKeyKind::displayName), "⌃ Control");

    currentLeaderKey() = HotKey::combo(0, carbon::command | carbon::control);
    // The key-code text is the key code followed by the modifier mask in parentheses; 4352 is 256
    // (command) plus 4096 (control). A single modifier has an empty key part, as in "(55)".
    EXPECT_EQ(textOf(GetLeaderKeyKind::keyCodeText), "0(4352)");
    EXPECT_EQ(textOf(GetLeaderKeyKind::displayName), "⌃⌘A");
    currentLeaderKey() = HotKey::combo(49, 0);
    EXPECT_EQ(textOf(std::nullopt), "Space");
}

// The leader-key message of a flat-row tree: both texts of one decision are matched in turn.
TEST_F(ActionRunnerTest, TextsOfOneDecisionFeedSuccessiveSteps) {
    workspace.frontmost = RunningApplication{9, "/apps/editor.desktop", "editor", "Editor", "/usr/bin/editor"};
    currentLeaderKey() = HotKey::singleModifier(HotKey::SingleTapModifier::command);
    // The root runs three actions, and its chances match their texts one after another: first the
    // escaped URL, then the escaped leader-key text. Each match advances one step.
    writeConfiguration(Decision::make(
        {act(K::reWaitTriggerKeys{}), act(K::getFrontmostApp{GetFrontmostAppKind::bundleURL}),
         act(K::getLeaderKey{GetLeaderKeyKind::keyCodeText})},
        {messageChance("/apps/editor\\.desktop", {}, {messageChance("\\(55\\)", {}, {keyChance(1, {act(K::sleep{})})})})}));
    startSession();
    ASSERT_TRUE(manager.currentStates());
    // Two message matches give two history entries before any key is typed.
    EXPECT_EQ(manager.currentStates()->history.size(), 2u);
    typeKey(1);
    // Key 1 then runs sleep, the only helper request.
    EXPECT_EQ(helperRequests().size(), 1u);
}

} // namespace
} // namespace tavlin::test
