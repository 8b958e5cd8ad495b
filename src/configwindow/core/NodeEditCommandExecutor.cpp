/*
 * Turns menu commands into edits of the configuration tree. Each command first raises the window
 * and stops with an alert while the model holds a load error. Otherwise it finds the selected item
 * again by identifier in the current tree. It then either opens an action or pattern sheet, whose
 * callbacks run the edit through the model's applyChange and steer the Selection, or it deletes at
 * once. Sorting is posted to the main queue, asked for confirmation, and applied only if the
 * configuration has not been replaced meanwhile.
 */
#include "configwindow/core/NodeEditCommandExecutor.h"

#include "platform/base/Diagnostics.h"
#include "platform/base/MainQueue.h"
#include "platform/desktop/Alerts.h"

namespace tavlin {

// The model and selection are held by reference, and the sheets capture raw pointers to them, so
// both must outlive every open sheet. Each presenter callback is checked before use, and a missing
// one makes that step do nothing.
NodeEditCommandExecutor::NodeEditCommandExecutor(ConfigurationWindowModel& model, Selection& selection, Presenter presenter)
    : model_(model), selection_(selection), presenter_(std::move(presenter)) {}

// The selection is found again by identifier: the index it was made with may name another item
// by now, lie past the end, or point into a tree that a reload or sort replaced.
void NodeEditCommandExecutor::withAction(const std::function<void(const ActionPlace&)>& act) {
    const auto& selection = selection_.current();
    // findAction walks from the current root, so an action deleted or replaced since the selection
    // was made yields nothing.
    const auto place = selection && selection->action() ? findAction(model_.rootDecision(), selection->action()->action.id)
                                                        : std::nullopt;
    // With no selection of the right kind, or the item gone, a diagnostic line is written and the
    // command does nothing.
    if (!place) {
        diag::printLine(diag::Category::editor, "");
        return;
    }
    act(*place);
}

void NodeEditCommandExecutor::withChance(const std::function<void(const ChancePlace&)>& act) {
    const auto& selection = selection_.current();
    const auto place = selection && selection->chance() ? findChance(model_.rootDecision(), selection->chance()->chanceID)
                                                        : std::nullopt;
    if (!place) {
        diag::printLine(diag::Category::editor, "");
        return;
    }
    act(*place);
}

void NodeEditCommandExecutor::openActionSheet(DecisionPtr decision, ActionSheetItem::ChangeKind changeKind) {
    // Pointers are captured instead of this, so the sheet's callbacks depend only on the model and
    // selection.
    auto* model = &model_;
    auto* selection = &selection_;
    const auto root = model_.rootDecision();
    auto item = ActionSheetItem::make(
        std::move(decision), std::move(changeKind), [model](const std::function<void()>& edit) { model->applyChange(edit); },
        [model](const Decision& decision) { return treeContains(model->rootDecision(), &decision); },
        [selection](const Uuid& oldID, const Uuid& newID) { selection->actionReplaced(oldID, newID); },
        [selection](const Uuid& newID) { selection->itemAdded(false, newID); });
    // stillInTree lets the sheet refuse a save into a decision a reload or sort detached.
    // actionReplaced lets the selection follow an edited action under its new identifier.
    // itemAdded makes the new action selected once the change is announced.
    if (presenter_.presentActionSheet) presenter_.presentActionSheet(std::move(item));
}

void NodeEditCommandExecutor::openPatternSheet(DecisionPtr decision, PatternSheetItem::ChangeKind changeKind) {
    auto* model = &model_;
    auto* selection = &selection_;
    auto item = PatternSheetItem::make(
        std::move(changeKind), std::move(decision), [model](const std::function<void()>& edit) { model->applyChange(edit); },
        [model](const Decision& decision) { return treeContains(model->rootDecision(), &decision); },
        [selection](const Uuid& newID) { selection->itemAdded(true, newID); });
    // make fails when an edit's index no longer names a chance of the container.
    if (!item) {
        diag::printLine(diag::Category::editor, "");
        return;
    }
    if (presenter_.presentPatternSheet) presenter_.presentPatternSheet(std::move(*item));
}

void NodeEditCommandExecutor::execute(CommandKind kind) {
    using K = CommandKind;
    // The window is raised before any check, so the failure alert also appears with it.
    if (presenter_.showConfigurationWindow) presenter_.showConfigurationWindow();
    if (const auto* error = model_.error()) {
        showAlert("Failed to execute the menu item: " + std::string(rawValue(kind)), *error);
        return;
    }
    const auto configuration = model_.configuration();
    // Not null here, because error() was null.
    const DecisionPtr root = configuration->decision;
    switch (kind) {
    // New at the current count appends: a root with 3 actions inserts at index 3.
    case K::addRootAction: openActionSheet(root, ActionSheetItem::New{static_cast<int>(root->actions.size())}); return;
    case K::addRootChance: openPatternSheet(root, PatternSheetItem::NewChance{static_cast<int>(root->chances.size())}); return;
    case K::addActionAbove:
        // Above inserts at the selected index, pushing the selected action down. Below inserts at
        // index + 1.
        withAction([&](const ActionPlace& a) { openActionSheet(a.container, ActionSheetItem::New{a.index}); });
        return;
    case K::editAction:
        withAction([&](const ActionPlace& a) {
            openActionSheet(a.container, ActionSheetItem::Edit{a.container->actions[static_cast<std::size_t>(a.index)], a.index});
        });
        return;
    case K::addActionBelow:
        withAction([&](const ActionPlace& a) { openActionSheet(a.container, ActionSheetItem::New{a.index + 1}); });
        return;
    case K::deleteAction:
        withAction([&](const ActionPlace& a) {
            // Cleared before the erase, so that following the change does not look for the removed
            // action.
            selection_.clear();
            // applyChange runs the edit before returning, so capturing the place by reference is
            // sound.
            model_.applyChange([&] { a.container->actions.erase(a.container->actions.begin() + a.index); });
        });
        return;
    case K::addChanceAbove:
        withChance([&](const ChancePlace& c) { openPatternSheet(c.container, PatternSheetItem::NewChance{c.index}); });
        return;
    case K::editPattern:
        withChance([&](const ChancePlace& c) {
            openPatternSheet(c.container, PatternSheetItem::EditPattern{c.chance->pattern, c.index});
        });
        return;
    case K::addChanceBelow:
        withChance([&](const ChancePlace& c) { openPatternSheet(c.container, PatternSheetItem::NewChance{c.index + 1}); });
        return;
    case K::deleteChance:
        withChance([&](const ChancePlace& c) {
            selection_.clear();
            model_.applyChange([&] { c.container->chances.erase(c.container->chances.begin() + c.index); });
        });
        return;
    case K::addChildAction:
        withChance([&](const ChancePlace& c) {
            // A child is appended as the last item of the chance's own decision.
            const DecisionPtr child = c.chance->decision;
            openActionSheet(child, ActionSheetItem::New{static_cast<int>(child->actions.size())});
        });
        return;
    case K::addChildChance:
        withChance([&](const ChancePlace& c) {
            const DecisionPtr child = c.chance->decision;
            openPatternSheet(child, PatternSheetItem::NewChance{static_cast<int>(child->chances.size())});
        });
        return;
    // The configuration captured now is compared when the answer comes, and this executor must
    // still exist when the posted task runs.
    case K::sortAllByChance: MainQueue::shared().post([this, configuration] { confirmSortByPattern(configuration); }); return;
    }
}

void NodeEditCommandExecutor::confirmSortByPattern(std::shared_ptr<Configuration> configuration) {
    if (!presenter_.confirmSort) return;
    presenter_.confirmSort([this, configuration](bool confirmed) {
        if (!confirmed) return;
        // A reload while the question was open replaced the configuration: sorting the old one
        // would save nothing the window shows.
        if (model_.configuration() != configuration) {
            diag::printLine(diag::Category::editor, "");
            return;
        }
        // The root pointer is swapped for a new sorted tree, which is why edits find their targets
        // by identifier afterwards.
        model_.applyChange([&] { configuration->decision = configuration->decision->sortedByPattern(); });
    });
}

} // namespace tavlin
