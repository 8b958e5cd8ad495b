/*
 * Drives the input window through a key session. The window's delegate callbacks update the
 * session timestamps, the hint and the indicator, then pass a WindowEvent to windowEventHandler,
 * whose answer may order the window out. handleInputWindowEvent answers these events: it pairs
 * key-down with key-up into key outcomes, starts a session from saved states or a freshly loaded
 * configuration when the window becomes key, and cancels the outcome wait when the window resigns.
 * Keys and starts from other processes arrive through ExternalEventObserver. Keys sent before the
 * window holds the keyboard wait in keysAwaitingWindow_ and are delivered one per turn.
 */
#include "engine/InputWindowManager.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/ActionOutcomeListener.h"
#include "engine/Engine.h"
#include "engine/Notifications.h"
#include "engine/RunDecision.h"
#include "engine/ShellServices.h"
#include "model/Configuration.h"
#include "model/KeyNames.h"
#include "model/LeaderKey.h"
#include "model/Settings.h"
#include "platform/base/Diagnostics.h"
#include "platform/desktop/Alerts.h"

namespace tavlin {
namespace {

// One slot serves the whole process rather than each engine. It holds the key code of the last
// key-down not yet paired with a key-up.
std::optional<int>& lastKeyDownKeyCode() {
    static std::optional<int> code;
    return code;
}

// The process's single external-event subscription: start replaces it and stop clears it.
std::optional<DistributedNotificationCenter::Token>& externalEventToken() {
    static std::optional<DistributedNotificationCenter::Token> token;
    return token;
}

std::string frameText(const Rect& frame) {
    return "{{" + std::to_string(frame.x) + ", " + std::to_string(frame.y) + "}, {" + std::to_string(frame.width) + ", " +
           std::to_string(frame.height) + "}}";
}

// A stored width is used only when it is a sensible window width.
std::optional<double> usableWidth(std::optional<double> width) {
    // Example: 0.5, 200000, infinity and NaN give no width, so the window keeps its own; 480 is
    // used as it is.
    if (!width || !std::isfinite(*width) || *width < 1 || *width > 100000) return std::nullopt;
    return width;
}

} // namespace

// Reads the installed engine's leader key on every call, so a test's engine sees its own.
std::optional<HotKey>& currentLeaderKey() { return Engine::current().leaderKey; }

InputWindowManager::~InputWindowManager() { setWindows(nullptr, nullptr); }

// The old window's delegate is detached before switching, so callbacks from a window no longer
// managed never reach this manager; the destructor passes nulls for the same reason.
void InputWindowManager::setWindows(InputWindow* inputWindow, IndicatorWindow* indicatorWindow) {
    if (inputWindow_) inputWindow_->setDelegate(nullptr);
    inputWindow_ = inputWindow;
    indicatorWindow_ = indicatorWindow;
    if (inputWindow_) inputWindow_->setDelegate(this);
}

InputWindow& InputWindowManager::inputWindow() {
    assert(inputWindow_ && "the input window is installed at start-up");
    return *inputWindow_;
}

void InputWindowManager::announceChange() {
    // Observers are copied out first, so one that adds or removes an observer while being called
    // does not disturb the iteration.
    std::vector<ChangeObserver> observers;
    for (const auto& [token, observer] : changeObservers_) observers.push_back(observer);
    for (const auto& observer : observers) observer();
}

void InputWindowManager::setCurrentStates(std::optional<CurrentStates> states) {
    // Observers run before the new states are stored, so during their call currentStates() still
    // gives the old ones. The hint timer, windowResignedKey and resume also announce before they
    // change anything.
    announceChange();
    currentStates_ = std::move(states);
}

std::uint64_t InputWindowManager::addChangeObserver(ChangeObserver observer) {
    const auto token = nextObserverToken_++;
    changeObservers_.emplace(token, std::move(observer));
    return token;
}

void InputWindowManager::removeChangeObserver(std::uint64_t token) { changeObservers_.erase(token); }

std::string InputWindowManager::pointText(const Point& point) {
    // std::to_chars writes the shortest text that reads back as the same double, so pointFromText
    // recovers the exact point. Example: {12.5, 300} becomes "{12.5, 300}".
    const auto number = [](double value) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    };
    return "{" + number(point.x) + ", " + number(point.y) + "}";
}

std::optional<Point> InputWindowManager::pointFromText(const std::string& text) {
    // "{x, y}"; anything else, or coordinates that are not finite numbers, reads as no point.
    const auto open = text.find('{');
    const auto comma = text.find(',');
    const auto close = text.find('}');
    // The first opening brace, comma and closing brace must appear in that order, so "1, 2" and
    // "}1,2{" give no point.
    if (open == std::string::npos || comma == std::string::npos || close == std::string::npos ||
        !(open < comma && comma < close)) {
        return std::nullopt;
    }
    const auto parse = [](std::string_view part) -> std::optional<double> {
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        double value = 0;
        const auto result = std::from_chars(part.data(), part.data() + part.size(), value);
        // The whole trimmed part must be a single number. "3px" and an empty part fail, and so
        // does "nan", because it is not finite.
        if (result.ec != std::errc() || result.ptr != part.data() + part.size() || !std::isfinite(value)) return std::nullopt;
        return value;
    };
    const std::string_view view(text);
    // Example: in "{1, 2}", open is 0, comma is 2 and close is 5; x is "1", and y is " 2" trimmed
    // to "2".
    const auto x = parse(view.substr(open + 1, comma - open - 1));
    const auto y = parse(view.substr(comma + 1, close - comma - 1));
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

void InputWindowManager::inputWindowDidBecomeKey() {
    // The window's own bookkeeping runs before the session handler sees the event, so the
    // indicator is shown and the hint timer is armed when the first step runs.
    windowBecameKey();
    handle(WindowEvent::becomeKey());
}

void InputWindowManager::inputWindowDidResignKey() {
    // Position saving and the did-resign handler run before the handler's resign step cancels the
    // outcome wait.
    windowResignedKey();
    handle(WindowEvent::resignKey());
}

void InputWindowManager::inputWindowKeyDown(int keyCode) { handle(WindowEvent::keyDown(keyCode)); }
void InputWindowManager::inputWindowKeyUp(int keyCode) { handle(WindowEvent::keyUp(keyCode)); }

void InputWindowManager::windowBecameKey() {
    // In a later turn: the window holds the keyboard and the session's first step has run by
    // then, so the check never delays what the user typed.
    MainQueue::shared().post(lifetime_.guard([this] {
        if (shell_.openHelperApplication) shell_.openHelperApplication();
    }));
    std::optional<Point> topLeft;
    if (const auto text = settings::inputWindowTopLeftPositionString()) {
        topLeft = pointFromText(*text);
        // A stored {0, 0} counts as no position, and the window is centered instead.
        if (topLeft && *topLeft == Point{0, 0}) topLeft.reset();
    }
    showIndicator();
    const auto width = usableWidth(settings::inputWindowWidthDouble());
    const double setting = settings::showHintAfterSeconds();
    // Example: a setting of 0.05 or NaN gives 0.1 s, and a setting of 2 gives 2 s.
    const double delay = std::isfinite(setting) && setting >= 0.1 ? setting : 0.1;
    // Becoming key again restarts the hint delay instead of adding a second timer.
    if (delayShowHintTimer_) MainQueue::shared().cancel(*delayShowHintTimer_);
    delayShowHintTimer_ = MainQueue::shared().postAfter(delay, lifetime_.guard([this, width, topLeft] {
        // The timer's handle is cleared as the timer fires, so windowResignedKey does not try to
        // cancel a timer that has already run.
        delayShowHintTimer_.reset();
        announceChange();
        showingHint_ = true;
        placeWindow(width, topLeft);
    }));
}

void InputWindowManager::placeWindow(std::optional<double> width, std::optional<Point> topLeft) {
    // The width is applied at once and the position only after a short delay. A window left partly
    // off its visible screen, or with no known screen, falls back to centering.
    if (width) {
        Rect frame = inputWindow().frame();
        frame.width = *width;
        inputWindow().setFrame(frame);
    }
    MainQueue::shared().postAfter(0.001, lifetime_.guard([this, topLeft] {
        if (topLeft) inputWindow().setFrameTopLeftPoint(*topLeft);
        else inputWindow().center();
        const auto screen = inputWindow().visibleScreenFrame();
        if (!screen) {
            diag::printLine(diag::Category::session, "");
            inputWindow().center();
        } else if (!screen->contains(inputWindow().frame())) {
            inputWindow().center();
        }
    }));
}

void InputWindowManager::windowResignedKey() {
    // Whatever the setting says now: it may have changed while the indicator was shown.
    if (indicatorWindow_) indicatorWindow_->orderOut();
    if (delayShowHintTimer_) MainQueue::shared().cancel(*delayShowHintTimer_);
    delayShowHintTimer_.reset();
    announceChange();
    showingHint_ = false;

    const Rect frame = inputWindow().frame();
    // A zero-sized frame saves nothing, which keeps the last stored position and width.
    if (frame.width == 0 && frame.height == 0) {
        diag::printLine(diag::Category::session, "zero size window, no position saved");
    } else {
        // The top-left corner is the frame's origin raised by its height. Example: frame {100,
        // 200, 400, 50} stores "{100, 250}" and width 400.
        const Point topLeft{frame.x, frame.y + frame.height};
        // A value the store holds already is not written again: each write syncs the file to disk,
        // and this runs before the finished leaf's actions, on the way from a key to its command.
        auto store = settings::appGroupStore();
        const auto storeIfChanged = [&store](const std::string& key, DefaultsValue value) {
            if (store->object(key) != value) store->set(key, std::move(value));
        };
        storeIfChanged(settings::keys::inputWindowTopLeftPositionString, pointText(topLeft));
        storeIfChanged(settings::keys::inputWindowWidthDouble, frame.width);
        // For the log, the point is read back through the same text form. {0, 0} is printed as
        // nil, because windowBecameKey would ignore that value.
        const auto saved = pointFromText(pointText(topLeft));
        diag::printLine(diag::Category::session,
                        "top leading position saved: " +
                            (saved && !(*saved == Point{0, 0}) ? pointText(*saved) : std::string("nil")));
        diag::printLine(diag::Category::session, "current frame: " + frameText(frame));
    }
    // The handler is taken out and cleared before it runs, so it runs once and can install a new
    // handler; it runs only after the position is saved.
    auto handler = std::move(didResignHandler);
    didResignHandler = nullptr;
    if (handler) handler();
}

void InputWindowManager::handle(const WindowEvent& event) {
    using Kind = WindowEvent::Kind;
    const double now = MainQueue::shared().now();
    switch (event.kind) {
    case Kind::didKeyDown:
    case Kind::didKeyUp: sessionLastActivityTimestamp = now; break;
    case Kind::didBecomeKey:
        // A new session starts with both timestamps set to now; stopSequenceIfIdle compares its
        // snapshots against these.
        sessionTimestamp = now;
        sessionLastActivityTimestamp = now;
        break;
    case Kind::didResignKey:
        // Ending the session clears the timestamps and the saved states, so the next time the
        // window becomes key the configuration is loaded afresh.
        sessionTimestamp.reset();
        sessionLastActivityTimestamp.reset();
        setCurrentStates(std::nullopt);
        // Reactivation is posted to a later turn and the flag is checked again there, so an end
        // event that clears the flag in between keeps the window closed.
        if (requireReactivateOnce) {
            MainQueue::shared().post(lifetime_.guard([this] {
                if (requireReactivateOnce) inputWindow().makeKeyAndOrderFront();
            }));
        }
        break;
    }
    if (!windowEventHandler) {
        diag::printLine(diag::Category::session, "");
        return;
    }
    // Only the handler's suggestion orders the window out; any other result leaves the window as
    // it is.
    if (windowEventHandler(event) == EventResult::suggestResignWindow) inputWindow().orderOut();
}

void InputWindowManager::deliver(int keyCode) {
    if (!windowEventHandler) {
        diag::printLine(diag::Category::session, "");
        return;
    }
    // A key typed from outside is played as a key-down followed by a key-up. Only the key-up's
    // answer can close the window, since that is when handleInputWindowEvent posts the key or
    // rejects a mismatch.
    windowEventHandler(WindowEvent::keyDown(keyCode));
    if (windowEventHandler(WindowEvent::keyUp(keyCode)) == EventResult::suggestResignWindow) inputWindow().orderOut();
}

void InputWindowManager::scheduleEvent(std::optional<int> keyCode) {
    // A key that arrives while an earlier one still waits for the window goes in after it.
    if (inputWindow().isKeyWindow() && keysAwaitingWindow_.empty()) {
        if (keyCode) deliver(*keyCode);
        return;
    }
    if (!inputWindow().isKeyWindow()) inputWindow().makeKeyAndOrderFront();
    // With no key code, the call only brings the window forward.
    if (!keyCode) return;
    keysAwaitingWindow_.push_back(*keyCode);
    // Only the first queued key posts the timer; later keys just join the queue. Example: keys 5
    // and 6 arrive before the window is key; after 0.1 s key 5 is delivered, and key 6 follows in
    // the next turn.
    if (keysAwaitingWindow_.size() == 1) MainQueue::shared().postAfter(0.1, lifetime_.guard([this] { deliverAwaitingKey(); }));
}

// One key per turn, as separate events come, each after the actions the previous key queued.
void InputWindowManager::deliverAwaitingKey() {
    // The queue may already be empty here, because reset clears it before the timer fires.
    if (keysAwaitingWindow_.empty()) return;
    const int code = keysAwaitingWindow_.front();
    keysAwaitingWindow_.pop_front();
    deliver(code);
    if (!keysAwaitingWindow_.empty()) MainQueue::shared().post(lifetime_.guard([this] { deliverAwaitingKey(); }));
}

void InputWindowManager::resume(std::vector<ActionResult> history, DecisionPtr decision, std::optional<double> timestamp) {
    announceChange();
    currentStates_ = CurrentStates{history, decision};
    if (inputWindow().isKeyWindow()) {
        // Nothing interrupted the session, so the window will not become key again: continue
        // here, or the actions after the interruption would never run.
        runDecision(std::move(history), std::move(decision));
    } else {
        // When the window is not key, the states saved above are picked up by
        // handleInputWindowEvent once the window becomes key.
        inputWindow().makeKeyAndOrderFront();
    }
    // The session keeps the timestamp captured when the interruption was scheduled, while activity
    // counts from now.
    sessionTimestamp = timestamp;
    sessionLastActivityTimestamp = MainQueue::shared().now();
}

void InputWindowManager::showIndicator() {
    // Nothing is shown when the user hides the indicator or when no indicator window is installed.
    if (settings::hideLeaderKeyIndicator() || !indicatorWindow_) return;
    const auto& key = currentLeaderKey();
    std::string text;
    if (!key) {
        diag::printLine(diag::Category::session, "");
        text = "No Value";
    } else {
        text = shownText(*key);
    }
    indicatorWindow_->show(text);
}

void InputWindowManager::reset() {
    // Returns every session field to its starting value, including the process-wide last key-down
    // code. The windows and delegate installed by setWindows stay in place.
    requireReactivateOnce = false;
    didResignHandler = nullptr;
    sessionTimestamp.reset();
    sessionLastActivityTimestamp.reset();
    windowEventHandler = nullptr;
    currentStates_.reset();
    showingHint_ = false;
    delayShowHintTimer_.reset();
    keysAwaitingWindow_.clear();
    lastKeyDownKeyCode().reset();
}

InputWindowManager::EventResult handleInputWindowEvent(const InputWindowManager::WindowEvent& event) {
    using Kind = InputWindowManager::WindowEvent::Kind;
    using Result = InputWindowManager::EventResult;
    Engine& engine = Engine::current();
    auto& manager = engine.inputWindows;
    switch (event.kind) {
    // A key-down only records its code; any outcome is posted on the matching key-up.
    case Kind::didKeyDown: lastKeyDownKeyCode() = event.keyCode; return Result::none;
    case Kind::didKeyUp: {
        // Each key-up consumes the stored key-down. Example: down 5 then up 5 posts key 5; up 7
        // after down 5, or a key-up with no key-down, asks the window to resign.
        const auto down = lastKeyDownKeyCode();
        lastKeyDownKeyCode().reset();
        if (!down || *down != event.keyCode) return Result::suggestResignWindow;
        // The bare leader key itself (an external start's key without modifiers) is no outcome.
        const auto& leader = currentLeaderKey();
        const auto* combo = leader ? leader->comboInfo() : nullptr;
        // Only a leader combination with no modifiers, whose key code equals the released key, is
        // skipped; a leader with modifiers never matches here.
        const bool isBareLeaderKey = combo && combo->modifiersCode == 0 &&
                                     static_cast<std::int64_t>(combo->keyCode) == event.keyCode;
        if (!isBareLeaderKey) post(ActionOutcome(ActionOutcome::key{event.keyCode}));
        return Result::none;
    }
    case Kind::didBecomeKey: {
        lastKeyDownKeyCode().reset();
        // Saved states mean a resumed session, which runs from a copy of those states.
        if (const auto& states = manager.currentStates()) {
            const auto copy = *states;
            runDecision(copy.history, copy.decision);
            return Result::none;
        }
        std::shared_ptr<Configuration> configuration;
        try {
            // Otherwise the configuration is loaded afresh on each start. A load that throws shows
            // an alert, and no session starts.
            configuration = loadConfiguration(SearchPathDirectory::applicationSupport, Configuration::relativePath());
        } catch (const std::exception& error) {
            showAlert("Invalid configuration file", localizedDescription(error));
            return Result::none;
        }
        // A root with neither actions nor chances starts nothing, but it still shows an alert.
        if (configuration->decision->actions.empty() && configuration->decision->chances.empty()) {
            showAlert("Empty actions and chances in configuration", "");
            return Result::none;
        }
        runDecision({}, configuration->decision);
        return Result::none;
    }
    case Kind::didResignKey:
        lastKeyDownKeyCode().reset();
        // Cancelling ends the outcome session: held keys are dropped, and every outstanding
        // own-text token becomes stale.
        engine.outcomes.cancel();
        return Result::none;
    }
    return Result::none;
}

namespace ExternalEventObserver {

void start() {
    auto& center = DistributedNotificationCenter::shared();
    // An existing subscription is removed first, so repeated starts leave exactly one
    // subscription.
    if (externalEventToken()) {
        diag::printLine(diag::Category::session, "");
        center.removeObserver(*externalEventToken());
    }
    externalEventToken() = center.addObserver(std::string(notificationNames::externalEvent), handle);
}

void stop() {
    // Without a subscription, only the reset happens.
    if (externalEventToken()) DistributedNotificationCenter::shared().removeObserver(*externalEventToken());
    externalEventToken().reset();
}

void handle(const Notification& notification) {
    using Event = tavlinNotifications::ExternalEvent;
    const auto event = Event::fromNotification(notification);
    if (!event) {
        diag::printLimited(diag::Category::session, "undecodable notification", "");
        return;
    }
    diag::printLimited(diag::Category::session, "Event received", "Event received: " + event->description());
    auto& manager = Engine::current().inputWindows;
    // Events that waited long behind others (a flood) no longer stand for what their sender
    // wants now: they must not open sessions that take the keyboard from the user.
    if (!event->get<Event::endKeySequence>() && notification.receivedAt &&
        MainQueue::shared().now() - *notification.receivedAt > maximumExternalEventDelay) {
        diag::printLimited(diag::Category::session, "stale external event",
                           "Ignored an external event that waited more than 1 s");
        return;
    }
    if (const auto* start = event->get<Event::startKeySequence>()) {
        // This is the widest value a combination field can hold, and codes or modifiers outside 0
        // to it are refused before conversion. Example: a code of -1 or 4294967296 makes the start
        // event ignored.
        constexpr std::int64_t highest = std::numeric_limits<std::uint32_t>::max();
        const auto& info = start->info;
        // A leader key that cannot be stored as a key combination is refused whole.
        if (info.hotKeyCode < 0 || info.hotKeyCode > highest || info.hotKeyModifiers < 0 || info.hotKeyModifiers > highest) {
            diag::printLine(diag::Category::session, "Ignored start event: the hot key lies outside 0...4294967295");
            return;
        }
        currentLeaderKey() = HotKey::combo(static_cast<std::uint32_t>(info.hotKeyCode),
                                           static_cast<std::uint32_t>(info.hotKeyModifiers));
        // A start that does not end by itself reopens the window each time it resigns, through the
        // didResignKey branch of handle.
        if (!info.endAutomatically) manager.requireReactivateOnce = true;
        // If the window is already key, only the leader key changes and the running session goes
        // on.
        if (!manager.inputWindow().isKeyWindow()) manager.inputWindow().makeKeyAndOrderFront();
    } else if (const auto* type = event->get<Event::typeKey>()) {
        const auto code = type->info.keyCode;
        // Codes outside the range of int are refused instead of being truncated by the cast.
        if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max()) {
            diag::printLine(diag::Category::session, "Ignored key event: the key code is out of range");
            return;
        }
        manager.scheduleEvent(static_cast<int>(code));
    } else {
        // The flag is cleared before ordering the window out, so the resign that follows does not
        // reopen it.
        manager.requireReactivateOnce = false;
        manager.inputWindow().orderOut();
    }
}

} // namespace ExternalEventObserver
} // namespace tavlin
