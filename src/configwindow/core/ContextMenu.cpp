/*
 * Builds the entries of the tree editor's context menu for the current selection: root commands
 * when nothing is selected, sibling and edit commands for an action row, and sibling, edit and
 * child commands for a chance row. Each list opens with a header naming the target and a divider.
 * The helpers below build every entry.
 */
#include "configwindow/core/ContextMenu.h"

#include "configwindow/core/DecisionTreeRows.h"
#include "model/LaidOutText.h"

namespace tavlin {
namespace {

ContextMenuEntry header(std::string title) { return {ContextMenuEntry::Type::header, std::move(title)}; }
// A divider is the default-constructed entry.
ContextMenuEntry divider() { return {}; }
// Without a title, the entry takes the raw value of its kind as its title.
ContextMenuEntry command(CommandKind kind, std::string title = {}) {
    // Only the two delete commands are flagged destructive, and both pass their own title.
    const bool destructive = kind == CommandKind::deleteAction || kind == CommandKind::deleteChance;
    return {ContextMenuEntry::Type::command, title.empty() ? std::string(rawValue(kind)) : std::move(title), kind, destructive};
}

} // namespace

std::vector<ContextMenuEntry> contextMenuEntries(const std::optional<SelectedActionOrChanceRow>& selection) {
    using K = CommandKind;
    if (!selection) return {header("Root"), divider(), command(K::addRootAction), command(K::addRootChance)};
    if (const auto* action = selection->action()) {
        return {header("- " + std::string(laidOutPart(action->action.kind.shownText()))),
                divider(),
                command(K::addActionAbove),
                command(K::editAction),
                command(K::addActionBelow),
                command(K::deleteAction, "DELETE Action")};
    }
    // A selection that holds no action is taken to hold a chance, so it is dereferenced without a
    // check.
    const auto& chance = *selection->chance();
    // The chance's own container is passed, so a chance on an application's entry is headed
    // "Application: " and the name.
    return {header(DecisionTreeRows::chanceText(chance.pattern, chance.decisionContainer.get())),
            divider(),
            command(K::addChanceAbove),
            command(K::editPattern),
            command(K::addChanceBelow),
            command(K::deleteChance, "DELETE Pattern (Chance)"),
            divider(),
            command(K::addChildAction),
            command(K::addChildChance)};
}

} // namespace tavlin
