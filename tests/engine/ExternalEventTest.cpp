/*
 * Drives the engine through external events as another program would send them. Helpers build each
 * event, turn it into a notification and post it, and the observer started in `SetUp` decodes it
 * and starts, feeds or ends a session of the input window manager. The session tests check whether
 * the window is key, what the leader key is, the reactivation flag and the diagnostic lines. The
 * JSON tests at the end check only the text form of events: how each is written, that decoding
 * gives the fields back, that extra keys are ignored, and which texts decode to nothing.
 */
#include "engine/EngineHarness.h"

namespace tavlin::test {
namespace {

using K = Action::Kind;
using Event = tavlinNotifications::ExternalEvent;

// The fields are 64-bit here so that tests can also send values outside the 32-bit range that the
// engine accepts for a hot key.
Event startEvent(std::int64_t code, std::int64_t modifiers, bool endAutomatically) {
    return Event::startKeySequence{{code, modifiers, endAutomatically}};
}
// Each helper wraps its arguments in the alternative of the same name; the end event carries no
// data.
Event typeKeyEvent(std::int64_t code) { return Event::typeKey{{code}}; }
Event endEvent() { return Event::endKeySequence{}; }

// Pairs raw text with the external-event name, so a test can post text that no `Event` would
// produce, such as malformed or compact JSON.
Notification externalNotification(std::string object) {
    return {std::string(notificationNames::externalEvent), std::move(object)};
}

// Decodes a received event's text; nothing for one that does not decode.
std::optional<Event> decoded(const std::string& text) { return Event::fromNotification(externalNotification(text)); }

// Sessions here run on the configuration each test writes; `rootRuns` shows how often the root
// decision's action ran.
class ExternalEventTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Without the observer, posted notifications would reach nothing and no session would
        // start.
        ExternalEventObserver::start();
        // The root written by `writeCountingRoot` toggles the configuration window, so each run of
        // the root adds one here.
        engine.shell.toggleConfigurationWindow = [this] { ++rootRuns; };
    }

    // Root: counts its runs, then key 1 leads to a leaf and key 2 to a decision that waits.
    void writeCountingRoot() {
        // Key 2's chance has no actions of its own and one chance for key 3. So 2 then 3 reaches a
        // leaf, while 3 alone matches nothing at the root.
        writeConfiguration(Decision::make({act(K::toggleConfigurationWindow{})},
                                          {keyChance(1, {act(K::sleep{})}), keyChance(2, {}, {keyChance(3, {})})}));
    }

    // Takes the same path as a real client. Tests that need to set when a notification was
    // received call `ExternalEventObserver::handle` directly instead.
    void send(const Event& event) { postFromAnotherProcess(event.notification()); }

    InputWindowManager& manager = engine.inputWindows;
    int rootRuns = 0;
};

// A start while the window is closed runs the root once and takes the event's code and modifiers
// as the leader key. Because the start ends automatically, no reactivation is required afterwards.
TEST_F(ExternalEventTest, StartOpensTheWindowAsTheGivenLeaderKey) {
    writeCountingRoot();
    diag::Capture capture;
    send(startEvent(49, 256, true));
    EXPECT_TRUE(window.isKeyWindow());
    EXPECT_EQ(rootRuns, 1);
    EXPECT_EQ(currentLeaderKey(), HotKey::combo(49, 256));
    EXPECT_FALSE(manager.requireReactivateOnce);
    EXPECT_TRUE(diagnosticsContain(
        capture.lines(), "Event received: startKeySequence(hotKeyCode: 49, hotKeyModifiers: 256, endAutomatically: true)"));
}

// The waiting decision after key 2 is kept across the second start: only the leader key changes,
// and a start that does not end automatically turns reactivation on.
TEST_F(ExternalEventTest, StartDuringASessionOnlyUpdatesLeaderKeyAndReactivation) {
    writeCountingRoot();
    send(startEvent(49, 0, true));
    typeKey(2);
    const auto states = manager.currentStates();
    send(startEvent(12, 0, false));
    EXPECT_EQ(rootRuns, 1) << "the running session is not restarted";
    EXPECT_EQ(currentLeaderKey(), HotKey::combo(12, 0));
    EXPECT_TRUE(manager.requireReactivateOnce);
    ASSERT_TRUE(manager.currentStates());
    EXPECT_EQ(manager.currentStates()->decision, states->decision);

    // A later start that ends automatically leaves reactivation on.
    send(startEvent(12, 0, true));
    EXPECT_TRUE(manager.requireReactivateOnce);
}

// Each event puts one field past one end of 0...4294967295. The leader key is set beforehand so
// that a change would show. Each event leaves that leader key in place, the window closed and
// reactivation off, and gives exactly two lines: the echo of the event and the reason.
TEST_F(ExternalEventTest, StartWithAnUnstorableHotKeyIsIgnored) {
    writeCountingRoot();
    currentLeaderKey() = HotKey::combo(1, 0);
    for (const auto& event : {startEvent(4294967296, 0, false), startEvent(-1, 0, false), startEvent(0, 4294967296, false),
                              startEvent(0, -256, false)}) {
        diag::Capture capture;
        send(event);
        EXPECT_FALSE(window.isKeyWindow());
        EXPECT_EQ(currentLeaderKey(), HotKey::combo(1, 0));
        EXPECT_FALSE(manager.requireReactivateOnce);
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 2u);
        // `rfind` from position 0 returning 0 means the line begins with that prefix.
        EXPECT_EQ(lines[0].rfind("Event received: ", 0), 0u);
        EXPECT_EQ(lines[1], "Ignored start event: the hot key lies outside 0...4294967295");
    }
    // Both fields at the upper bound 4294967295 are still accepted and stored unchanged.
    send(startEvent(4294967295, 4294967295, true));
    EXPECT_TRUE(window.isKeyWindow()) << "the bounds themselves are storable";
    EXPECT_EQ(currentLeaderKey(), HotKey::combo(4294967295u, 4294967295u));
}

// A client typing two keys in quick succession: the second must not overtake the first, which
// waits for the window its event opened.
TEST_F(ExternalEventTest, KeysTypedWhileTheWindowOpensKeepTheirOrder) {
    writeCountingRoot();
    send(typeKeyEvent(2));
    // After 10 ms the first key's window is key, but that key has not yet gone in.
    queue.advance(0.01);
    send(typeKeyEvent(3)); // arrives while the window is key but before the first key went in
    EXPECT_TRUE(window.isKeyWindow());
    ASSERT_TRUE(manager.currentStates());
    EXPECT_TRUE(manager.currentStates()->history.empty()) << "nothing goes in before the first key";
    diag::Capture capture;
    // Advancing lets both queued keys go in, in the order sent. 2 then 3 reaches the leaf, which
    // ends the session and closes the window.
    queue.advance(0.1);
    EXPECT_FALSE(window.isKeyWindow());
    EXPECT_TRUE(diagnosticsContain(capture.lines(), "chances empty, success end, current history: 3"))
        << "2 then 3 leads to the leaf; 3 first would not match";

    // Later keys go in at once again.
    send(startEvent(49, 0, true));
    // The session was opened by a start event and is already waiting, so the key goes in without
    // the queue being advanced.
    send(typeKeyEvent(2));
    ASSERT_TRUE(manager.currentStates());
    EXPECT_EQ(manager.currentStates()->history.size(), 1u);
}

// One second passes before the key arrives. The last-activity timestamp is still the one from the
// start, so a key delivered by an event does not count as the user's activity.
TEST_F(ExternalEventTest, TypeKeyWhileOpenIsDeliveredAtOnceWithoutCountingAsActivity) {
    writeCountingRoot();
    send(startEvent(49, 0, true));
    const auto activity = manager.sessionLastActivityTimestamp;
    queue.advance(1);
    distributed.post(typeKeyEvent(2).notification());
    queue.runUntilIdle();
    ASSERT_TRUE(manager.currentStates());
    EXPECT_EQ(manager.currentStates()->history.size(), 1u);
    EXPECT_EQ(manager.sessionLastActivityTimestamp, activity);
}

// The leader key (1, 0) has no modifiers, so typing its own key 1 counts as the bare leader key.
// No outcome reaches the helper, and the window stays open, even though the root has a chance for
// key 1.
TEST_F(ExternalEventTest, TypedBareLeaderKeyIsNoOutcome) {
    writeCountingRoot();
    send(startEvent(1, 0, true));
    send(typeKeyEvent(1));
    EXPECT_TRUE(window.isKeyWindow());
    EXPECT_TRUE(helperRequests().empty());
}

// Nothing opens: an end with no session open only turns reactivation off.
TEST_F(ExternalEventTest, EndWhileClosedOnlyClearsReactivation) {
    manager.requireReactivateOnce = true;
    send(endEvent());
    EXPECT_FALSE(window.isKeyWindow());
    EXPECT_FALSE(manager.requireReactivateOnce);
}

// Each item is malformed in a different way. Each is handed to the observer directly, and the
// queue is run so that anything it queued would show. None opens the window, each gives at least
// one diagnostic line, and the root never runs.
TEST_F(ExternalEventTest, MalformedEventsAreDroppedWithADiagnosticLine) {
    writeCountingRoot();
    const std::vector<Notification> malformed{
        externalNotification("{"),
        externalNotification(R"({"type_key": {"info": {}}})"),
        externalNotification(R"({"start_key_sequence": {"info": {"hotKeyCode": 49, "hotKeyModifiers": 0}}})"),
        externalNotification(R"({"type_key": {"info": {"keyCode": 1}}, "end_key_sequence": {}})"),
        externalNotification("[]"),
        externalNotification("\xff\xfe"),
        {std::string(notificationNames::externalEvent), std::nullopt},
    };
    for (const auto& received : malformed) {
        diag::Capture capture;
        ExternalEventObserver::handle(received);
        queue.runUntilIdle();
        EXPECT_FALSE(window.isKeyWindow());
        EXPECT_FALSE(capture.lines().empty());
        for (const auto& line : capture.lines()) EXPECT_EQ(line, "");
    }
    EXPECT_EQ(rootRuns, 0);
}

// 2^40 decodes as a 64-bit key code but lies beyond the key range, so the observer drops the event
// without opening the window.
TEST_F(ExternalEventTest, KeyCodeBeyondTheKeyRangeIsIgnored) {
    writeCountingRoot();
    diag::Capture capture;
    send(typeKeyEvent(std::int64_t{1} << 40));
    EXPECT_FALSE(window.isKeyWindow());
    EXPECT_TRUE(diagnosticsContain(capture.lines(), "Ignored key event: the key code is out of range"));
}

// The text has no spaces, as another program would write it. It goes through the full path: the
// start opens the window, keys 2 and 3 reach the leaf, and the late end leaves the window closed.
TEST_F(ExternalEventTest, CompactTextFromAnotherProgramDrivesASession) {
    writeCountingRoot();
    postFromAnotherProcess(
        externalNotification(R"({"start_key_sequence":{"info":{"hotKeyCode":49,"hotKeyModifiers":0,"endAutomatically":true}}})"));
    EXPECT_TRUE(window.isKeyWindow());
    postFromAnotherProcess(externalNotification(R"({"type_key":{"info":{"keyCode":2}}})"));
    postFromAnotherProcess(externalNotification(R"({"type_key":{"info":{"keyCode":3}}})"));
    EXPECT_FALSE(window.isKeyWindow()) << "the leaf behind keys 2 and 3 was reached";
    postFromAnotherProcess(externalNotification(R"({"end_key_sequence":{}})"));
    EXPECT_FALSE(window.isKeyWindow());
}

// After a flood, what waited long behind it no longer stands for what its sender wants: it must
// not open a session that takes the keyboard from the user. An end still ends.
TEST_F(ExternalEventTest, StartAndKeyEventsThatWaitedTooLongOpenNoSession) {
    writeCountingRoot();
    // Builds a notification whose receipt time is `seconds` before the queue's clock, so the
    // observer sees it as having waited that long.
    const auto receivedAgo = [&](const Event& event, double seconds) {
        Notification notification = event.notification();
        notification.receivedAt = queue.now() - seconds;
        return notification;
    };
    diag::Capture capture;
    // Two seconds exceeds the one-second limit named in the diagnostic, so both the start and the
    // key are dropped.
    ExternalEventObserver::handle(receivedAgo(startEvent(49, 0, false), 2));
    ExternalEventObserver::handle(receivedAgo(typeKeyEvent(1), 2));
    queue.runUntilIdle();
    EXPECT_FALSE(window.isKeyWindow());
    EXPECT_EQ(rootRuns, 0);
    EXPECT_FALSE(manager.requireReactivateOnce);
    EXPECT_TRUE(diagnosticsContain(capture.lines(), "Ignored an external event that waited more than 1 s"));

    // Half a second is within the limit.
    ExternalEventObserver::handle(receivedAgo(startEvent(49, 0, true), 0.5));
    EXPECT_TRUE(window.isKeyWindow()) << "a recent one still starts";
    // Sixty seconds late, the end still closes the window.
    ExternalEventObserver::handle(receivedAgo(endEvent(), 60));
    EXPECT_FALSE(window.isKeyWindow()) << "an end ends, however late";
}

TEST_F(ExternalEventTest, ObserverIsRegisteredOnce) {
    diag::Capture capture;
    // Calling `start` a second time leaves a single observer in place, so each later start event
    // still runs the root once.
    ExternalEventObserver::start(); // a second start replaces the first observer
    EXPECT_EQ(capture.lines(), std::vector<std::string>{""});
    writeCountingRoot();
    send(startEvent(49, 0, true));
    EXPECT_EQ(rootRuns, 1);
    ExternalEventObserver::stop();
    // Closes the window the first start opened, so that the check after `stop` shows whether
    // another start could open it.
    window.orderOut();
    send(startEvent(49, 0, true));
    EXPECT_FALSE(window.isKeyWindow());
}

// Each event is written as one snake_case key naming its kind, with its fields under "info".
// `unorderedJson` makes the comparison ignore key order.
TEST(ExternalEventJson, Forms) {
    EXPECT_EQ(
        unorderedJson(*startEvent(49, 0, true).notification().object),
        unorderedJson(R"({"start_key_sequence": {"info": {"hotKeyCode": 49, "hotKeyModifiers": 0, "endAutomatically": true}}})"));
    EXPECT_EQ(unorderedJson(*typeKeyEvent(5).notification().object), unorderedJson(R"({"type_key": {"info": {"keyCode": 5}}})"));
    EXPECT_EQ(unorderedJson(*endEvent().notification().object), unorderedJson(R"({"end_key_sequence": {}})"));
    EXPECT_EQ(endEvent().notification().name, "local.tavlin.notification_names.external_event");
}

// Decoding an encoded event gives its fields back. Decoding does not check ranges, so a key code
// of -3 survives.
TEST(ExternalEventJson, RoundTrip) {
    const auto start = decoded(*startEvent(49, 0, true).notification().object);
    ASSERT_TRUE(start);
    const auto* info = start->get<Event::startKeySequence>();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->info.hotKeyCode, 49);
    EXPECT_EQ(info->info.hotKeyModifiers, 0);
    EXPECT_TRUE(info->info.endAutomatically);

    const auto type = decoded(*typeKeyEvent(-3).notification().object);
    ASSERT_TRUE(type && type->get<Event::typeKey>());
    EXPECT_EQ(type->get<Event::typeKey>()->info.keyCode, -3);
}

// Unknown keys are ignored at every level. This includes an "info" under the end event, which has
// no fields.
TEST(ExternalEventJson, ExtraKeysAreIgnored) {
    const auto end = decoded(R"({"end_key_sequence": {"why": "done", "info": 3}, "sender": "cli"})");
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->get<Event::endKeySequence>());
    const auto type = decoded(R"({"type_key": {"info": {"keyCode": 7, "extra": true}, "more": []}})");
    ASSERT_TRUE(type && type->get<Event::typeKey>());
    EXPECT_EQ(type->get<Event::typeKey>()->info.keyCode, 7);
}

// Each text fails in its own way: a missing field, a field of the wrong type (a string, a
// fractional number, 1 for a bool, a number beyond 64 bits), two kinds, an unknown kind, an empty
// object, a payload that is not an object, or empty text. A wrong notification name or a missing
// object also gives nothing.
TEST(ExternalEventJson, Failures) {
    diag::Capture capture;
    for (const std::string text : {
             R"({"type_key": {"info": {}}})",
             R"({"type_key": {}})",
             R"({"type_key": {"info": {"keyCode": "7"}}})",
             R"({"type_key": {"info": {"keyCode": 7.5}}})",
             R"({"start_key_sequence": {"info": {"hotKeyCode": 49, "hotKeyModifiers": 0}}})",
             R"({"start_key_sequence": {"info": {"hotKeyCode": 49, "hotKeyModifiers": 0, "endAutomatically": 1}}})",
             R"({"start_key_sequence": {"info": {"hotKeyCode": 1e30, "hotKeyModifiers": 0, "endAutomatically": true}}})",
             R"({"type_key": {"info": {"keyCode": 1}}, "end_key_sequence": {}})",
             R"({"unknown": {}})",
             R"({})",
             R"({"end_key_sequence": []})",
             R"({"end_key_sequence": null})",
             "",
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decoded(text));
    }
    EXPECT_FALSE(
        Event::fromNotification({"local.tavlin.notification_names.action_outcome_event", R"({"end_key_sequence": {}})"}));
    EXPECT_FALSE(Event::fromNotification({std::string(notificationNames::externalEvent), std::nullopt}));
    for (const auto& line : capture.lines()) EXPECT_EQ(line, "");
}

// The count is of keys that name a known kind. One unknown key therefore fails the same way as two
// known ones, with a type mismatch.
TEST(ExternalEventJson, CountingCaseKeysGivesTheTypeMismatch) {
    for (const std::string text : {R"({"type_key": {"info": {"keyCode": 1}}, "end_key_sequence": {}})", R"({"other": 1})"}) {
        try {
            decodeJson(text, [](const JsonReader& reader) { return Event::fromJson(reader); });
            // Reached only when decoding did not throw.
            ADD_FAILURE() << text;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
            EXPECT_EQ(error.debugDescription(), "Invalid number of keys found, expected one.");
        }
    }
}

} // namespace
} // namespace tavlin::test
