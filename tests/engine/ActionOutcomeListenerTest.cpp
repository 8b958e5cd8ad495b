/*
 * Tests ActionOutcomeListener, which hands one awaited action outcome to a continuation.
 * waitForOutcome arms a single wait watched on two notification centers: an outcome posted locally
 * reaches it before the post returns, while one from the distributed center arrives only when the
 * queue runs. Once the wait is satisfied or cancelled, both observers go, so later outcomes reach
 * nobody until the next wait is armed. A new wait replaces the armed one, and undecodable payloads
 * or other notification names leave the wait armed.
 */
#include "engine/EngineHarness.h"

namespace tavlin::test {
namespace {

class ActionOutcomeListenerTest : public EngineTest {
protected:
    ActionOutcomeListener& listener = engine.outcomes;

    // A wait that records what reaches it under `label`.
    ActionOutcomeListener::Continuation recordingAs(std::string label) {
        // The label is captured by value, so the continuation can outlive the argument.
        return [this, label](const ActionOutcome& outcome) { received.emplace_back(label, outcome); };
    }

    void postLocally(const ActionOutcome& outcome) { NotificationCenter::local().post(notification(outcome)); }

    std::vector<std::pair<std::string, ActionOutcome>> received;
};

TEST_F(ActionOutcomeListenerTest, LocalOutcomeIsDeliveredBeforeThePostReturns) {
    listener.waitForOutcome(recordingAs("wait"));
    postLocally(keyOutcome(4));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].second, keyOutcome(4));
    EXPECT_FALSE(listener.isWaiting());
    EXPECT_EQ(distributed.observerCount(), 0u) << "both observers go once the wait is satisfied";
}

// The next step arms its own wait from inside the continuation; the second outcome goes there.
TEST_F(ActionOutcomeListenerTest, BackToBackOutcomesReachSuccessiveWaits) {
    listener.waitForOutcome([this](const ActionOutcome& outcome) {
        received.emplace_back("first", outcome);
        // Arming from inside the continuation leaves a fresh wait for the next outcome.
        listener.waitForOutcome(recordingAs("second"));
    });
    distributed.post(notification(messageOutcome("from afar")));
    // Local delivery is immediate while the distributed post waits for the queue, so the key
    // outcome satisfies the first wait and the message the second.
    postLocally(keyOutcome(1)); // the local one arrives first although posted later
    queue.runUntilIdle();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], std::make_pair(std::string("first"), keyOutcome(1)));
    EXPECT_EQ(received[1], std::make_pair(std::string("second"), messageOutcome("from afar")));
}

TEST_F(ActionOutcomeListenerTest, OutcomeAfterTheSatisfiedWaitReachesNobody) {
    listener.waitForOutcome(recordingAs("only"));
    postLocally(keyOutcome(1));
    // The wait was already satisfied and its distributed observer removed, so this outcome is
    // lost.
    distributed.post(notification(keyOutcome(2)));
    queue.runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].second, keyOutcome(1));
}

TEST_F(ActionOutcomeListenerTest, UndecodableNotificationLeavesTheWaitArmed) {
    listener.waitForOutcome(recordingAs("wait"));
    const std::string name(notificationNames::actionOutcomeEvent);
    diag::Capture capture;
    // Three bad payloads: text that is not JSON, no payload at all, and a key code given as a
    // string.
    NotificationCenter::local().post({name, "not json"});
    NotificationCenter::local().post({name, std::nullopt});
    distributed.post({name, R"({"key": {"keyCode": "nine"}})"});
    queue.runUntilIdle();
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(listener.isWaiting());
    // Each bad notification: the decoder's empty line, then the listener's.
    EXPECT_EQ(capture.lines(), std::vector<std::string>(6, ""));

    // The wait is still armed, so the first valid outcome reaches it.
    postLocally(keyOutcome(49));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].second, keyOutcome(49));
}

TEST_F(ActionOutcomeListenerTest, CancelDropsTheWait) {
    listener.cancel(); // idle: nothing to do
    EXPECT_FALSE(listener.isWaiting());

    listener.waitForOutcome(recordingAs("cancelled"));
    listener.cancel();
    EXPECT_FALSE(listener.isWaiting());
    EXPECT_EQ(distributed.observerCount(), 0u);
    postLocally(keyOutcome(1));
    distributed.post(notification(keyOutcome(1)));
    queue.runUntilIdle();
    EXPECT_TRUE(received.empty());
    // Cancelling with no wait armed changes nothing.
    listener.cancel(); // twice is harmless
}

TEST_F(ActionOutcomeListenerTest, NewWaitReplacesTheArmedOne) {
    listener.waitForOutcome(recordingAs("replaced"));
    listener.waitForOutcome(recordingAs("current"));
    // Replacing a wait keeps one distributed observer, not two.
    EXPECT_EQ(distributed.observerCount(), 1u);
    distributed.post(notification(keyOutcome(1)));
    postLocally(keyOutcome(2));
    queue.runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], std::make_pair(std::string("current"), keyOutcome(2)));
}

TEST_F(ActionOutcomeListenerTest, OtherNotificationNamesAreNotWatched) {
    listener.waitForOutcome(recordingAs("wait"));
    diag::Capture capture;
    const auto outcome = notification(keyOutcome(1));
    // Valid outcome payloads under other names are neither delivered nor reported.
    NotificationCenter::local().post({std::string(notificationNames::externalEvent), outcome.object});
    distributed.post({std::string(notificationNames::helperActionEvent), outcome.object});
    queue.runUntilIdle();
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_TRUE(listener.isWaiting());
}

} // namespace
} // namespace tavlin::test
