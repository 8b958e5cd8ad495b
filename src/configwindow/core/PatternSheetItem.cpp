/*
 * Builds the pattern sheet's state and what its Save does. The sheet keeps one set of values per
 * pattern kind: defaults for every kind, with the edited pattern's own kind filled from it, so
 * switching kinds in the sheet loses nothing. makePattern turns the chosen kind's entry back into
 * a pattern. make reads the chance an edit targets, and installs a handler that checks the
 * container and index again at save time before running the edit through the change wrapper.
 */
#include "configwindow/core/PatternSheetItem.h"

#include "platform/base/Diagnostics.h"

namespace tavlin {

using PK = Pattern::ConfigurationKind;

// Built once on first call and returned by reference; patternParams copies it before filling.
const PatternParamsByKind& defaultPatternParams() {
    static const PatternParamsByKind defaults = {
        {PK::key, {PatternParams::key{{0}}}},
        {PK::message, {PatternParams::message{}}},
        {PK::alwaysMatch, {PatternParams::alwaysMatch{}}},
    };
    return defaults;
}

PatternParamsByKind patternParams(const Pattern& pattern) {
    auto params = defaultPatternParams();
    // Always-match carries no values, so only key and message patterns fill an entry.
    if (const auto* key = pattern.kind.get<Pattern::Kind::key>()) params[PK::key] = {*key};
    else if (const auto* message = pattern.kind.get<Pattern::Kind::message>()) params[PK::message] = {*message};
    return params;
}

std::optional<Pattern> makePattern(PK kind, const PatternParamsByKind& params) {
    // Always-match needs no entry in the map.
    if (kind == PK::alwaysMatch) return Pattern(Pattern::Kind::alwaysMatch{});
    const auto found = params.find(kind);
    if (found != params.end()) {
        if (kind == PK::key) {
            // An entry holding another kind's alternative falls through to the failure below.
            if (const auto* key = std::get_if<PatternParams::key>(&found->second.value)) return Pattern(*key);
        } else if (const auto* message = std::get_if<PatternParams::message>(&found->second.value)) {
            return Pattern(*message);
        }
    }
    diag::printLine(diag::Category::editor, "");
    return std::nullopt;
}

std::string_view patternKindTitle(PK kind) {
    switch (kind) {
    case PK::key: return "Key";
    case PK::message: return "Message";
    case PK::alwaysMatch: return "Always Match";
    }
    // Reached only for a value outside the listed cases, and gives an empty view.
    return {};
}

std::optional<PatternSheetItem> PatternSheetItem::make(ChangeKind changeKind, DecisionPtr container,
                                                       const ChangeWrapper& changeWrapper,
                                                       const std::function<bool(const Decision&)>& stillInTree,
                                                       std::function<void(const Uuid&)> added) {
    PatternSheetItem item;
    item.changeKind = changeKind;
    item.allPatternKinds = {PK::key, PK::message, PK::alwaysMatch};
    // Out-of-range indices give null: with 2 chances, index 2 or -1 yields nullptr, and make then
    // fails.
    const auto chanceAt = [&container](int index) -> ChancePtr {
        if (index < 0 || index >= static_cast<int>(container->chances.size())) return nullptr;
        return container->chances[static_cast<std::size_t>(index)];
    };
    if (std::holds_alternative<NewChance>(changeKind)) {
        // A new chance has no initial kind, so startKind() opens the sheet on key.
        item.paramsByKind = defaultPatternParams();
    } else {
        // Both edit kinds name their chance by index. EditChance calls it replaceIndex, and
        // EditPattern calls it chanceIndex.
        const int index = std::holds_alternative<EditChance>(changeKind) ? std::get<EditChance>(changeKind).replaceIndex
                                                                         : std::get<EditPattern>(changeKind).chanceIndex;
        const ChancePtr chance = chanceAt(index);
        if (!chance) return std::nullopt;
        item.initialConfigurationKind = configurationKind(chance->pattern.kind);
        item.paramsByKind = patternParams(chance->pattern);
    }
    // The container is captured as a shared pointer, so it stays alive after leaving the tree;
    // stillInTree is what catches that.
    item.newPatternHandler = [changeKind, container, changeWrapper, stillInTree, added](const Pattern& pattern) {
        // The index was taken when the sheet opened: an edit applies only while it still names the
        // same chance (pattern) in the tree shown, else it would change another chance or be lost.
        const bool inTree = !stillInTree || stillInTree(*container);
        const auto size = static_cast<int>(container->chances.size());
        if (const auto* newChance = std::get_if<NewChance>(&changeKind)) {
            const int i = newChance->insertIndex;
            // An insert may equal the size, which appends: with 3 chances, indices 0 to 3 are
            // accepted.
            if (!inTree || i < 0 || i > size) {
                diag::printLine(diag::Category::editor, "");
                return;
            }
            changeWrapper([&] {
                const ChancePtr chance = Chance::make(pattern, Decision::make());
                container->chances.insert(container->chances.begin() + i, chance);
                // added is called inside the edit, so the Selection has recorded the new chance
                // before the model announces the change it follows.
                if (added) added(chance->id);
            });
            return;
        }
        int index = 0;
        bool same = false;
        if (const auto* edit = std::get_if<EditChance>(&changeKind)) {
            index = edit->replaceIndex;
            // The identifier check refuses an index that now names a different chance, such as
            // after a deletion shifted the list.
            same = index >= 0 && index < size && edit->oldChance &&
                   container->chances[static_cast<std::size_t>(index)]->id == edit->oldChance->id;
        } else {
            const auto& patternEdit = std::get<EditPattern>(changeKind);
            index = patternEdit.chanceIndex;
            same = index >= 0 && index < size &&
                   container->chances[static_cast<std::size_t>(index)]->pattern.id == patternEdit.oldPattern.id;
        }
        if (!inTree || !same) {
            diag::printLine(diag::Category::editor, "");
            return;
        }
        // Only the pattern is replaced; the chance keeps its identifier and its decision.
        changeWrapper([&] { container->chances[static_cast<std::size_t>(index)]->pattern = pattern; });
    };
    return item;
}

} // namespace tavlin
