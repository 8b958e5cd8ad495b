/*
 * Implements the one-shot outcome wait. waitForOutcome subscribes receive on both the distributed
 * and the local notification centre. The first outcome that decodes goes to deliver, which drops
 * both subscriptions before calling the continuation. Key outcomes are diverted into heldKeys_
 * while pendingOwnOutcomes_ counts the session's own texts still outstanding; ownOutcomeHandled
 * and holdForNextSession later release them one at a time through deliver. cancel ends the session
 * by bumping session_, so every token expectOwnOutcome answered before it is then ignored.
 */
#include "engine/ActionOutcomeListener.h"

#include <utility>

#include "engine/Notifications.h"
#include "platform/base/Diagnostics.h"

namespace tavlin {

// Removes both subscriptions, whose callbacks capture this, so neither centre can call into a
// destroyed listener.
ActionOutcomeListener::~ActionOutcomeListener() { removeObservers(); }

void ActionOutcomeListener::waitForOutcome(Continuation continuation) {
    // An armed wait is dropped first, so the centres never hold two subscriptions for this
    // listener, and the old continuation is discarded uncalled.
    if (isWaiting()) removeObservers();
    const std::string name(notificationNames::actionOutcomeEvent);
    continuation_ = std::move(continuation);
    // The distributed centre is remembered so that removeObservers unsubscribes from the same one,
    // even if another is installed meanwhile.
    distributedCenter_ = &DistributedNotificationCenter::shared();
    distributedObserver_ = distributedCenter_->addObserver(name,
                                                           [this](const Notification& notification) { receive(notification); });
    localObserver_ = NotificationCenter::local().addObserver(name,
                                                             [this](const Notification& notification) { receive(notification); });
}

void ActionOutcomeListener::receive(const Notification& notification) {
    const auto outcome = actionOutcome(notification);
    if (!outcome) {
        diag::printLimited(diag::Category::session, "undecodable outcome", "");
        return;
    }
    // Only key outcomes are held while own texts are outstanding; a message outcome still reaches
    // the armed wait. Example: with one text pending, key 12 goes to heldKeys_ and waits there.
    if (pendingOwnOutcomes_ > 0 && outcome->get<ActionOutcome::key>()) {
        heldKeys_.push_back(*outcome);
        return;
    }
    deliver(*outcome);
}

void ActionOutcomeListener::deliver(const ActionOutcome& outcome) {
    // The continuation may arm the next wait; this one must be gone by then.
    const Continuation call = std::move(continuation_);
    removeObservers();
    if (call) call(outcome);
}

std::uint64_t ActionOutcomeListener::expectOwnOutcome() {
    ++pendingOwnOutcomes_;
    return session_;
}

void ActionOutcomeListener::ownOutcomeHandled(std::uint64_t session) {
    // A token from a cancelled session, or a call with nothing pending, changes nothing, so the
    // count never goes below zero.
    if (hasEnded(session) || pendingOwnOutcomes_ == 0) return;
    if (--pendingOwnOutcomes_ == 0) releaseHeldKeys();
}

// Each key may lead to a decision that again reports texts first; the rest wait for those.
void ActionOutcomeListener::releaseHeldKeys() {
    // Each delivered key may arm a wait whose action expects a text. That raises the count again
    // and stops the loop until the text is handled.
    while (pendingOwnOutcomes_ == 0 && !heldKeys_.empty()) {
        if (!isWaiting()) {
            heldKeys_.clear(); // the session took no further key
            return;
        }
        const ActionOutcome key = heldKeys_.front();
        heldKeys_.pop_front();
        deliver(key);
    }
}

std::deque<ActionOutcome> ActionOutcomeListener::takeHeldKeys() { return std::exchange(heldKeys_, {}); }

void ActionOutcomeListener::holdForNextSession(std::deque<ActionOutcome> keys) {
    if (keys.empty()) return;
    // The keys are inserted at the front in their original order, so they are matched before any
    // key the new session has held already.
    heldKeys_.insert(heldKeys_.begin(), keys.begin(), keys.end());
    if (pendingOwnOutcomes_ == 0) releaseHeldKeys();
}

void ActionOutcomeListener::cancel() {
    removeObservers();
    heldKeys_.clear();
    pendingOwnOutcomes_ = 0;
    // Every session number answered before cancel now compares as ended in hasEnded.
    ++session_;
}

void ActionOutcomeListener::removeObservers() {
    if (distributedObserver_) distributedCenter_->removeObserver(*distributedObserver_);
    if (localObserver_) NotificationCenter::local().removeObserver(*localObserver_);
    distributedObserver_.reset();
    localObserver_.reset();
    continuation_ = nullptr;
}

} // namespace tavlin
