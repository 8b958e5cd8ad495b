/*
 * Keeps track of the selected action or chance row, and keeps it on the same item across tree
 * changes. As a model observer, it runs follow() after each change. follow() selects an item
 * recorded by itemAdded if there is one, else it finds the current item again by identifier. An
 * item that cannot be found clears the selection. Every set() notifies the Selection's own
 * observers.
 */
#include "configwindow/core/Selection.h"

#include <utility>
#include <vector>

namespace tavlin {

// Rows of different kinds are never equal. Rows of the same kind compare only by identifier.
bool operator==(const SelectedActionOrChanceRow& a, const SelectedActionOrChanceRow& b) {
    if (a.action() && b.action()) return a.action()->action.id == b.action()->action.id;
    if (a.chance() && b.chance()) return a.chance()->chanceID == b.chance()->chanceID;
    return false;
}

namespace {

// Depth first, without recursion: a tree may be deeper than the stack is kind to.
template <typename Visit>
void walk(const DecisionPtr& root, Visit&& visit) {
    if (!root) return;
    // The stack points at DecisionPtr fields inside the tree, which is valid only while the tree
    // is not changed during the walk.
    std::vector<const DecisionPtr*> stack{&root};
    while (!stack.empty()) {
        const DecisionPtr& decision = *stack.back();
        stack.pop_back();
        // A visit answering true ends the whole walk.
        if (visit(decision)) return;
        // Chances are pushed in reverse so that the first is popped first. With chances A and B, B
        // is pushed, then A, and A's decision is visited before B's.
        for (auto it = decision->chances.rbegin(); it != decision->chances.rend(); ++it)
            if (*it && (*it)->decision) stack.push_back(&(*it)->decision);
    }
}

} // namespace

std::optional<ActionPlace> findAction(const DecisionPtr& root, const Uuid& id) {
    std::optional<ActionPlace> found;
    walk(root, [&](const DecisionPtr& decision) {
        for (std::size_t i = 0; i < decision->actions.size(); ++i) {
            if (decision->actions[i].id == id) {
                found = ActionPlace{decision, static_cast<int>(i)};
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<ChancePlace> findChance(const DecisionPtr& root, const Uuid& id) {
    std::optional<ChancePlace> found;
    walk(root, [&](const DecisionPtr& decision) {
        for (std::size_t i = 0; i < decision->chances.size(); ++i) {
            if (decision->chances[i] && decision->chances[i]->id == id) {
                found = ChancePlace{decision, static_cast<int>(i), decision->chances[i]};
                return true;
            }
        }
        return false;
    });
    return found;
}

bool treeContains(const DecisionPtr& root, const Decision* target) {
    bool found = false;
    // Assigned on every visit, but the walk stops at the first match, so the result stays true
    // once set. A tree without the target answers false.
    walk(root, [&](const DecisionPtr& decision) { return found = decision.get() == target; });
    return found;
}

Selection::Selection(ConfigurationWindowModel& model) : model_(model) {
    // Only the after-change callback is given: the selection re-finds its item once the tree is
    // rebuilt.
    modelToken_ = model_.addObserver({nullptr, [this] { follow(); }});
}

// Unregistered so the model never calls follow() on a destroyed selection.
Selection::~Selection() { model_.removeObserver(modelToken_); }

void Selection::set(std::optional<SelectedActionOrChanceRow> selection) {
    // A choice made meanwhile wins over an addition not yet followed.
    added_.reset();
    current_ = std::move(selection);
    announce();
}

void Selection::selectAction(const Uuid& actionID) {
    const auto place = findAction(model_.rootDecision(), actionID);
    if (!place) {
        // An identifier no longer in the tree clears the selection.
        clear();
        return;
    }
    set(SelectedActionOrChanceRow{SelectedActionOrChanceRow::ActionRow{
        place->container, place->container->actions[static_cast<std::size_t>(place->index)], place->index}});
}

void Selection::selectChance(const Uuid& chanceID) {
    const auto place = findChance(model_.rootDecision(), chanceID);
    if (!place) {
        clear();
        return;
    }
    set(SelectedActionOrChanceRow{
        SelectedActionOrChanceRow::ChanceRow{chanceID, place->container, place->index, place->chance->pattern}});
}

// Nothing is announced here. The next follow() selects the action under its new identifier.
void Selection::actionReplaced(const Uuid& oldID, const Uuid& newID) {
    if (current_ && current_->action() && current_->action()->action.id == oldID) {
        // Found again once the change is done.
        auto row = *current_->action();
        row.action.id = newID;
        current_ = SelectedActionOrChanceRow{row};
    }
}

// Kept until the next follow() or set(), whichever comes first.
void Selection::itemAdded(bool chance, const Uuid& id) { added_ = std::make_pair(chance, id); }

void Selection::follow() {
    // The exchange empties added_, so a recorded addition is selected once at most.
    if (const auto added = std::exchange(added_, std::nullopt)) {
        if (added->first) selectChance(added->second);
        else selectAction(added->second);
        return;
    }
    if (!current_) return;
    // The identifier is of whichever kind the row holds.
    if (current_->action()) selectAction(current_->id());
    else selectChance(current_->id());
}

Selection::ObserverToken Selection::addObserver(std::function<void()> changed) {
    const ObserverToken token = nextToken_++;
    observers_.emplace(token, std::move(changed));
    return token;
}

void Selection::removeObserver(ObserverToken token) { observers_.erase(token); }

void Selection::announce() {
    // The observers are copied before any is called, so one that adds or removes observers cannot
    // disturb the loop.
    std::vector<std::function<void()>> observers;
    for (const auto& [token, observer] : observers_) observers.push_back(observer);
    for (const auto& observer : observers) observer();
}

} // namespace tavlin
