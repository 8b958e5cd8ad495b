/*
 * Carries out a configured action. performDeferring visits the action's kind and does one of three
 * things: hands the work to a desktop service or the helper, schedules a later step of the session
 * on the main queue, or returns a text for the two kinds that report one. run posts that text as a
 * message outcome right away and leaves any follow-up work for a later turn, while perform runs
 * the follow-up at once and returns the text to its caller. Scheduled resumptions and stops
 * capture the input window manager's timestamps. stopSequenceIfIdle compares them when it fires,
 * and resumeSequence hands them back to the manager.
 */
#include "engine/ActionRunner.h"

#include <cmath>
#include <functional>
#include <limits>

#include "engine/Engine.h"
#include "engine/InputWindowManager.h"
#include "engine/Notifications.h"
#include "engine/Opening.h"
#include "engine/ShellServices.h"
#include "model/KeyNames.h"
#include "model/LeaderKey.h"
#include "model/Settings.h"
#include "platform/base/Diagnostics.h"
#include "platform/base/MainQueue.h"
#include "platform/desktop/UserNotifications.h"
#include "platform/desktop/Workspace.h"

namespace tavlin {
namespace {

using K = Action::Kind;

// The shortest wait that lets the input window resign before the session resumes.
constexpr double minimumInterruption = 0.05;

// What an action leaves for a later turn, once its text is handled.
using AfterText = std::function<void()>;

std::optional<std::string> performDeferring(const Action& action, const DecisionPtr& remaining,
                                            const std::vector<ActionResult>& history, AfterText& afterText);

std::string frontmostApplicationText(GetFrontmostAppKind kind, AfterText& afterText) {
    // One text serves every failure: it is returned when no application is frontmost or when the
    // chosen field is absent.
    static const std::string failure = "get_frontmost_app_failure";
    const auto application = Workspace::shared().frontmostApplication();
    if (!application) {
        diag::printLine(diag::Category::actions, "");
        return failure;
    }
    if (!application->bundlePath) diag::printLine(diag::Category::actions, "");
    // The suite it goes to also holds the flat rows: writing it must not come between the leader
    // key and the first trigger key.
    afterText = [path = application->bundlePath] { settings::addSuggestedDisabledApplicationPath(path); };
    std::optional<std::string> value;
    switch (kind) {
    case GetFrontmostAppKind::bundleURL: value = application->bundlePath; break;
    case GetFrontmostAppKind::localizedName: value = application->localizedName; break;
    case GetFrontmostAppKind::bundleIdentifier: value = application->bundleIdentifier; break;
    }
    // Example: for bundleIdentifier with no identifier known, the failure text is answered, but
    // the bundle path is still suggested afterwards through afterText.
    return value.value_or(failure);
}

std::string leaderKeyText(std::optional<GetLeaderKeyKind> kind) {
    const auto& key = currentLeaderKey();
    // When no leader key has been pressed yet, the text is empty.
    if (!key) {
        diag::printLine(diag::Category::actions, "");
        return "";
    }
    // Any other kind, including none, answers the modifier name of the leader key's press.
    if (kind == GetLeaderKeyKind::keyCodeText) return key->keyCodeText();
    return modifierKeyName(LeaderKey::press(*key));
}

void simulateKeystroke(const Keystroke& keystroke) {
    auto& manager = Engine::current().inputWindows;
    const auto handOff = [keystroke] {
        performSimulatedKeystroke(keystroke.mainKeyCode, keystroke.cmd, keystroke.shift, keystroke.option, keystroke.control);
    };
    // While the input window holds the keyboard, the keystroke waits for the window to resign,
    // because windowResignedKey runs didResignHandler last; otherwise it is sent at once.
    if (manager.inputWindow().isKeyWindow()) {
        manager.didResignHandler = handOff;
        manager.inputWindow().orderOut();
    } else {
        handOff();
    }
}

void continueFromInterruption(const K::continueFromInterruption& payload, const DecisionPtr& remaining,
                              const std::vector<ActionResult>& history) {
    std::vector<Action> rest;
    // The remaining actions lose their first entry and keep all of their chances.
    if (!remaining->actions.empty()) rest.assign(remaining->actions.begin() + 1, remaining->actions.end());
    auto decision = Decision::make(std::move(rest), remaining->chances);
    // The session timestamp taken now travels to resumeSequence, which hands it back to the
    // manager when the session resumes.
    const auto snapshot = Engine::current().inputWindows.sessionTimestamp;
    // The action's own delay is what the user set and sees; it never drops below the time the
    // window needs to resign.
    const double wait = std::isfinite(payload.delay) && payload.delay > minimumInterruption ? payload.delay : minimumInterruption;
    // Example: a delay of 0.02 or NaN waits 0.05 s, while a delay of 1.5 waits 1.5 s.
    MainQueue::shared().postAfter(wait, [history, decision, snapshot] { resumeSequence(history, decision, snapshot); });
}

void stopKeySequenceAfterDelay(const K::stopKeySequenceAfterDelay& payload) {
    // When the option is absent, last activity is compared, so any key typed during the delay
    // keeps the session alive; false compares only the session's start.
    const bool comparingLastActivity = payload.ignoreIfNewActivityHappen.value_or(true);
    const auto& manager = Engine::current().inputWindows;
    const auto snapshot = comparingLastActivity ? manager.sessionLastActivityTimestamp : manager.sessionTimestamp;
    // Example: a negative or NaN delay checks on the next possible turn. With a delay of 2 and a
    // key typed at 1 s, the activity snapshot no longer matches at 2 s, so the window stays.
    const double delay = std::isfinite(payload.delay) && payload.delay > 0 ? payload.delay : 0;
    MainQueue::shared().postAfter(delay,
                                  [comparingLastActivity, snapshot] { stopSequenceIfIdle(comparingLastActivity, snapshot); });
}

} // namespace

void postUserNotification(const std::string& title, const std::optional<std::string>& subtitle) {
    auto& center = UserNotificationCenter::current();
    // Authorization is requested each time, and the notification is added whatever the answer,
    // under a fresh random identifier.
    center.requestAuthorization([title, subtitle](bool) {
        UserNotificationCenter::current().add({Uuid::random().string(), title, subtitle, true});
    });
}

void run(const Action& action, const DecisionPtr& remaining, const std::vector<ActionResult>& history) {
    // Handled at once: the wait is armed, and a later turn would only let keys typed meanwhile
    // (held until then) and other work wait longer.
    AfterText afterText;
    // The text is posted as an outcome in this turn; only the deferred work waits for a later
    // turn.
    if (auto text = performDeferring(action, remaining, history, afterText))
        post(ActionOutcome(ActionOutcome::message{std::move(*text)}));
    if (afterText) MainQueue::shared().post(std::move(afterText));
}

// These two kinds are exactly the ones whose branches in performDeferring return a text.
bool reportsText(const Action& action) { return action.kind.is<K::getFrontmostApp>() || action.kind.is<K::getLeaderKey>(); }

std::optional<std::string> perform(const Action& action, const DecisionPtr& remaining, const std::vector<ActionResult>& history) {
    AfterText afterText;
    auto text = performDeferring(action, remaining, history, afterText);
    // The deferred work runs before returning, so callers of perform see its effect at once.
    if (afterText) afterText();
    return text;
}

namespace {

std::optional<std::string> performDeferring(const Action& action, const DecisionPtr& remaining,
                                            const std::vector<ActionResult>& history, AfterText& afterText) {
    return std::visit(
        [&](const auto& c) -> std::optional<std::string> {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, K::notification>) {
                postUserNotification(c.title);
            } else if constexpr (std::is_same_v<T, K::openURL>) {
                openURL(c.url, c.applicationPath);
            } else if constexpr (std::is_same_v<T, K::openApp>) {
                openApp(c.path, c.hideAppIfRunning, c.launchArgumentsText, c.switchToPreviousApp);
            } else if constexpr (std::is_same_v<T, K::openFile>) {
                openFileOrFolder(c.filePath, c.applicationPath, false);
            } else if constexpr (std::is_same_v<T, K::openFolder>) {
                openFileOrFolder(c.folderPath, c.applicationPath, true);
            } else if constexpr (std::is_same_v<T, K::runAppleScript>) {
                runAppleScript(c.path);
            } else if constexpr (std::is_same_v<T, K::menu>) {
                std::vector<std::string> items;
                // Empty entries are dropped before the menu goes to the helper.
                for (const auto& item : c.menuItems) {
                    if (!item.empty()) items.push_back(item);
                }
                postToHelper(HelperAction::menu{std::move(items)});
            } else if constexpr (std::is_same_v<T, K::menuCommand>) {
                postToHelper(HelperAction::menuCommand{{c.info.menuTitle}});
            } else if constexpr (std::is_same_v<T, K::executeFile>) {
                postToHelper(HelperAction::executeFile{c.path, c.argumentsText});
            } else if constexpr (std::is_same_v<T, K::simulateKeystroke>) {
                simulateKeystroke(c.keystroke);
            } else if constexpr (std::is_same_v<T, K::switchInputMethod>) {
                postToHelper(HelperAction::switchInputMethod{c.inputSourceID});
            } else if constexpr (std::is_same_v<T, K::continueFromInterruption>) {
                continueFromInterruption(c, remaining, history);
            } else if constexpr (std::is_same_v<T, K::stopKeySequenceAfterDelay>) {
                stopKeySequenceAfterDelay(c);
            } else if constexpr (std::is_same_v<T, K::internalMethod>) {
                // Sets requireReactivateOnce from the new value in the first alternative of the
                // method's kind.
                Engine::current().inputWindows.requireReactivateOnce = std::get<0>(c.info.kind.value).params.newValue;
            } else if constexpr (std::is_same_v<T, K::getFrontmostApp>) {
                return frontmostApplicationText(c.kind, afterText);
            } else if constexpr (std::is_same_v<T, K::getLeaderKey>) {
                return leaderKeyText(c.kind);
            } else if constexpr (std::is_same_v<T, K::openFinder>) {
                activateFinder();
            } else if constexpr (std::is_same_v<T, K::toggleConfigurationWindow>) {
                // Nothing happens when the shell offers no toggle.
                if (const auto& toggle = Engine::current().shell.toggleConfigurationWindow) toggle();
            } else if constexpr (std::is_same_v<T, K::switchWindow>) {
                postToHelper(HelperAction::switchWindow{});
            } else if constexpr (std::is_same_v<T, K::sleep>) {
                postToHelper(HelperAction::sleep{});
            } else {
                // Every kind must be listed above. reWaitTriggerKeys is the only one left, and it
                // does nothing here.
                static_assert(std::is_same_v<T, K::reWaitTriggerKeys>);
            }
            return std::nullopt;
        },
        action.kind.value());
}

} // namespace

void performSimulatedKeystroke(std::int64_t keyCode, bool command, bool shift, bool option, bool control) {
    // The modifier bits are added to the code: a code so large that the sum overflows is no key.
    if (keyCode > std::numeric_limits<std::int64_t>::max() - 0x1B00) {
        diag::printLine(diag::Category::actions,
                        "cannot simulate the keystroke: the key code " + std::to_string(keyCode) + " is out of range");
        return;
    }
    const auto& services = Engine::current().shell;
    // The leader keys are unregistered before the keystroke is posted and reloaded afterwards with
    // false; each step runs only when the shell provides it.
    if (services.unregisterAllLeaderKeys) services.unregisterAllLeaderKeys();
    std::int64_t code = keyCode;
    // Example: key code 0 with command and shift posts 0x300.
    if (command) code += 0x100;
    if (shift) code += 0x200;
    if (option) code += 0x800;
    if (control) code += 0x1000;
    postToHelper(HelperAction::simulateKeystroke{code});
    if (services.reloadLeaderKeys) services.reloadLeaderKeys(false);
}

void resumeSequence(std::vector<ActionResult> history, DecisionPtr decision, std::optional<double> sessionTimestamp) {
    // Hands the states to the installed engine's manager. The manager runs them at once if its
    // window is key, or when the window becomes key.
    Engine::current().inputWindows.resume(std::move(history), std::move(decision), sessionTimestamp);
}

void stopSequenceIfIdle(bool comparingLastActivity, std::optional<double> snapshot) {
    auto& manager = Engine::current().inputWindows;
    const auto current = comparingLastActivity ? manager.sessionLastActivityTimestamp : manager.sessionTimestamp;
    // The window is ordered out only when nothing changed since the snapshot. An absent snapshot
    // matches an absent current value, as after the session ended.
    if (current == snapshot) manager.inputWindow().orderOut();
}

} // namespace tavlin
