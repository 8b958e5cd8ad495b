#include "configwindow/core/DecisionTreeRows.h"

#include "model/LaidOutText.h"
#include "platform/text/PeopleWords.h"
#include "platform/text/Regex.h"

namespace tavlin {

namespace {

struct Counts {
    std::size_t actions = 0;
    std::size_t chances = 0;
};

void count(const Decision& decision, Counts& counts) {
    counts.actions += decision.actions.size();
    counts.chances += decision.chances.size();
    for (const auto& chance : decision.chances)
        if (chance && chance->decision) count(*chance->decision, counts);
}

} // namespace

DecisionTreeRows::DecisionTreeRows(const DecisionPtr& root) {
    if (!root) return;
    // Sized once: growing the lookups step by step costs more than the walk that counts.
    Counts counts;
    count(*root, counts);
    actions_.reserve(counts.actions);
    chances_.reserve(counts.chances);
    add(*root, nullptr, 0);
}

// Recursion is as deep as the tree; a tree deep enough to matter is refused by the decoder long
// before (it limits nesting).
void DecisionTreeRows::add(Decision& decision, Row* parent, int depth) {
    auto& siblings = parent ? parent->children : topLevel_;
    siblings.reserve(decision.actions.size() + decision.chances.size());
    // The next row among the siblings, for the item at `index` of the decision's list of its kind.
    const auto addRow = [&](Row::Kind kind, std::size_t index) -> Row& {
        Row& row = rows_.emplace_back();
        row.kind = kind;
        row.parent = parent;
        row.row = static_cast<int>(siblings.size());
        row.depth = depth;
        row.container = &decision;
        row.index = static_cast<int>(index);
        siblings.push_back(&row);
        return row;
    };
    for (std::size_t i = 0; i < decision.actions.size(); ++i)
        actions_.emplace(decision.actions[i].id, &addRow(Row::Kind::action, i));
    for (std::size_t i = 0; i < decision.chances.size(); ++i) {
        const ChancePtr& chance = decision.chances[i];
        if (!chance) continue;
        Row& row = addRow(Row::Kind::chance, i);
        row.chance = chance.get();
        chances_.emplace(chance->id, &row);
        if (chance->decision) add(*chance->decision, &row, depth + 1);
    }
}

bool DecisionTreeRows::Row::isLastChild(const DecisionTreeRows& rows) const {
    return row + 1 == static_cast<int>(rows.children(parent).size());
}

const DecisionTreeRows::Row* DecisionTreeRows::actionRow(const Uuid& id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

const DecisionTreeRows::Row* DecisionTreeRows::chanceRow(const Uuid& id) const {
    const auto found = chances_.find(id);
    return found == chances_.end() ? nullptr : found->second;
}

std::string DecisionTreeRows::actionText(const Action& action) {
    if (action.actionDescription) return "- " + std::string(laidOutPart(*action.actionDescription));
    return "- " + std::string(laidOutPart(action.kind.shownText()));
}

std::optional<std::string> DecisionTreeRows::applicationPath(const Pattern& pattern, const Decision& container) {
    // The regex is the entry's path escaped whole, matched against the path the decision's last
    // step reports; any other expression is shown as it is written.
    const auto* message = pattern.kind.get<Pattern::Kind::message>();
    if (!message || container.actions.empty()) return std::nullopt;
    const auto* step = container.actions.back().kind.get<Action::Kind::getFrontmostApp>();
    if (!step || step->kind != GetFrontmostAppKind::bundleURL) return std::nullopt;
    const std::string& regex = message->regex;
    std::string path;
    for (std::size_t i = 0; i < regex.size(); ++i) {
        if (regex[i] == '\\' && i + 1 < regex.size()) ++i;
        path.push_back(regex[i]);
    }
    if (!path.starts_with('/') || Regex::escapedPattern(path) != regex) return std::nullopt;
    return path;
}

std::string DecisionTreeRows::chanceText(const Pattern& pattern, const Decision* container) {
    if (const auto path = container ? applicationPath(pattern, *container) : std::nullopt)
        if (const auto name = words::applicationName(*path)) return "• " + std::string(laidOutPart("Application: " + *name));
    return "• " + std::string(laidOutPart(pattern.kind.shownText()));
}

} // namespace tavlin
