/*
 * Builds, copies, searches and serializes the decision tree, where each Decision holds actions and
 * Chance edges that each lead to one child Decision. It also formats the history entries recorded
 * while a key sequence is matched. Copies and sorted trees are rebuilt node by node through
 * make(), so every node stays owned by a shared pointer, which shared_from_this() needs.
 * freezeForMatching() marks large decisions for an index that chanceIndex() builds lazily, and
 * thawForEditing() drops every index before in-place edits.
 */
#include "model/Decision.h"

#include "model/ChanceIndex.h"

#include "platform/base/StableSort.h"
#include "platform/json/JsonSink.h"

namespace tavlin {
namespace {

std::vector<Action> actionsWithNewIDs(const std::vector<Action>& actions) {
    std::vector<Action> copies;
    copies.reserve(actions.size());
    // Each copy is rebuilt from kind and description alone, so the identifier the original held is
    // not passed on.
    for (const auto& action : actions) copies.emplace_back(action.kind, action.actionDescription);
    return copies;
}

// Joins each action kind's text, description() unless another member is given, with `separator`
// only between entries: texts a and b with "; " give "a; b", and an empty list gives an empty
// string.
std::string joinedDescriptions(const std::vector<Action>& actions, std::string_view separator,
                               std::string (Action::Kind::*text)() const = &Action::Kind::description) {
    std::string joined;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (i > 0) joined += separator;
        joined += (actions[i].kind.*text)();
    }
    return joined;
}

} // namespace

Decision::Decision(std::vector<Action> actions, std::vector<ChancePtr> chances)
    : actions(std::move(actions)), chances(std::move(chances)) {}

Decision::~Decision() = default;

namespace {

// Every decision below `root` (itself included), without recursion: trees can be deep.
template <typename Visit>
void forEachDecision(Decision& root, Visit visit) {
    // An explicit stack replaces recursion, and the last pushed is popped first, so the visit
    // order is not pre-order. A decision reached through two chances is visited once per chance.
    std::vector<Decision*> pending{&root};
    while (!pending.empty()) {
        Decision* decision = pending.back();
        pending.pop_back();
        visit(*decision);
        for (const auto& chance : decision->chances)
            if (chance && chance->decision) pending.push_back(chance->decision.get());
    }
}

} // namespace

void Decision::freezeForMatching() {
    forEachDecision(*this, [](Decision& decision) {
        const auto count = decision.chances.size();
        // Only decisions with at least smallestIndexed and fewer than noPosition chances get an
        // index, and an existing one is kept. It starts empty and is filled by chanceIndex().
        if (!decision.chanceIndex_ && count >= ChanceIndex::smallestIndexed && count < ChanceIndex::noPosition)
            decision.chanceIndex_ = std::make_unique<ChanceIndex>();
    });
}

void Decision::thawForEditing() {
    forEachDecision(*this, [](Decision& decision) { decision.chanceIndex_.reset(); });
}

const ChanceIndex* Decision::chanceIndex() const {
    if (!chanceIndex_) return nullptr;
    // call_once on the index's own flag builds it from the chances exactly once, even when several
    // threads ask first at the same moment. Later callers wait for that build and share its
    // result.
    std::call_once(chanceIndex_->built_, [this] { chanceIndex_->build(chances); });
    return chanceIndex_.get();
}

DecisionPtr Decision::make(std::vector<Action> actions, std::vector<ChancePtr> chances) {
    return std::make_shared<Decision>(std::move(actions), std::move(chances));
}

ChancePtr Chance::make(Pattern pattern, DecisionPtr decision) {
    return std::make_shared<Chance>(std::move(pattern), std::move(decision));
}

DecisionPtr Decision::copyWithNewIDs() const {
    std::vector<ChancePtr> copies;
    copies.reserve(chances.size());
    for (const auto& chance : chances) copies.push_back(chance->copyWithNewIDs());
    return make(actionsWithNewIDs(actions), std::move(copies));
}

ChancePtr Chance::copyWithNewIDs() const {
    // The pattern is rebuilt from kind and description, and make() gives the new chance a fresh
    // random identifier through the member's initializer.
    return make(Pattern(pattern.kind, pattern.patternDescription), decision->copyWithNewIDs());
}

std::vector<ChancePtr> Decision::chancesSortedByPattern(std::vector<ChancePtr> chances) {
    // Stable: chances whose pattern kinds compare equal keep their relative order.
    return stableMergeSorted(std::move(chances),
                             [](const ChancePtr& a, const ChancePtr& b) { return a->pattern.kind < b->pattern.kind; });
}

DecisionPtr Decision::sortedByPattern() const {
    const auto sorted = chancesSortedByPattern(chances);
    std::vector<ChancePtr> rebuilt;
    rebuilt.reserve(sorted.size());
    // Chance::make gives each rebuilt chance a new identifier, while the copied pattern and the
    // copied actions keep theirs.
    for (const auto& chance : sorted) rebuilt.push_back(Chance::make(chance->pattern, chance->decision->sortedByPattern()));
    return make(actions, std::move(rebuilt));
}

DecisionPtr Decision::containerOfActionWithID(const Uuid& id) {
    for (const auto& action : actions) {
        // This decision's own actions are checked before any child, and children in chance order,
        // so the first match in pre-order wins. shared_from_this needs this node to be held by a
        // shared pointer, as make() ensures.
        if (action.id == id) return shared_from_this();
    }
    for (const auto& chance : chances) {
        if (auto found = chance->decision->containerOfActionWithID(id)) return found;
    }
    return nullptr;
}

DecisionPtr Decision::containerOfChanceWithID(const Uuid& id) {
    for (const auto& chance : chances) {
        if (chance->id == id) return shared_from_this();
    }
    for (const auto& chance : chances) {
        if (auto found = chance->decision->containerOfChanceWithID(id)) return found;
    }
    return nullptr;
}

json::Value Decision::toJson() const {
    json::ValueBuilder builder;
    writeJson(builder);
    return builder.take();
}

void Decision::writeJson(json::Sink& sink) const {
    sink.beginObject();
    sink.key("actions");
    sink.beginArray();
    for (const auto& action : actions) action.writeJson(sink);
    sink.endArray();
    sink.key("chances");
    sink.beginArray();
    for (const auto& chance : chances) chance->writeJson(sink);
    sink.endArray();
    sink.endObject();
}

DecisionPtr Decision::fromJson(const JsonReader& reader) {
    // Both members must be present as arrays. Elements are decoded in order, and an error thrown
    // by the reader or an element's decoder leaves the call without a result.
    reader.requireObject("Decision");
    const JsonReader actionList = reader.member("actions", "Array");
    std::vector<Action> actions;
    actions.reserve(actionList.elementCount());
    actionList.forEachElement([&actions](const JsonReader& element) { actions.push_back(Action::fromJson(element)); });
    const JsonReader chanceList = reader.member("chances", "Array");
    std::vector<ChancePtr> chances;
    chances.reserve(chanceList.elementCount());
    chanceList.forEachElement([&chances](const JsonReader& element) { chances.push_back(Chance::fromJson(element)); });
    return make(std::move(actions), std::move(chances));
}

std::string Chance::description() const {
    return pattern.kind.description() + ": " + joinedDescriptions(decision->actions, "; ");
}

json::Value Chance::toJson() const {
    json::ValueBuilder builder;
    writeJson(builder);
    return builder.take();
}

void Chance::writeJson(json::Sink& sink) const {
    sink.beginObject();
    sink.key("pattern");
    pattern.writeJson(sink);
    sink.key("decision");
    decision->writeJson(sink);
    sink.endObject();
}

ChancePtr Chance::fromJson(const JsonReader& reader) {
    reader.requireObject("Chance");
    Pattern pattern = Pattern::fromJson(reader.member("pattern", "Pattern"));
    return make(std::move(pattern), Decision::fromJson(reader.member("decision", "Decision")));
}

std::string ActionResult::MatchKind::description() const {
    // Only a matched step that is not the last names its chance; the last step of a sequence
    // ignores matching and reads "finished.".
    if (const auto* m = get<matchedAndNotLast>()) {
        return m->actionOutcome.description() + "\nand \"" + m->matchedChance->pattern.kind.description() + "\" matched.";
    }
    if (const auto* n = get<notMatchedAndNotLast>()) return n->actionOutcome.description() + "\nbut nothing matched.";
    return "finished.";
}

std::string ActionResult::MatchKind::shownText() const {
    if (const auto* m = get<matchedAndNotLast>()) {
        return m->actionOutcome.shownText() + "\nand \"" + m->matchedChance->pattern.kind.shownText() + "\" matched.";
    }
    if (const auto* n = get<notMatchedAndNotLast>()) return n->actionOutcome.shownText() + "\nbut nothing matched.";
    return description();
}

std::string ActionResult::MatchKind::id() const {
    if (const auto* m = get<matchedAndNotLast>()) {
        return "matchedAndNotLast(" + std::to_string(m->actionOutcome.id()) + ", " + m->matchedChance->id.string() + ")";
    }
    if (const auto* n = get<notMatchedAndNotLast>()) {
        return "notMatchedAndNotLast(" + std::to_string(n->actionOutcome.id()) + ")";
    }
    return "lastSoDontCareMatch";
}

std::string ActionResult::description() const {
    // With no actions the text starts "No actions"; otherwise each action's shown text takes a
    // line of its own, and the match text follows on the last line.
    return (actions.empty() ? std::string("No actions") : joinedDescriptions(actions, "\n", &Action::Kind::shownText)) + "\n" +
           matchKind.shownText();
}

std::string ActionResult::id() const {
    // Action identifiers follow the match identifier directly and are comma-separated only among
    // themselves: "lastSoDontCareMatch" with actions A and B gives "lastSoDontCareMatchA,B".
    std::string text = matchKind.id();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (i > 0) text += ",";
        text += actions[i].id.string();
    }
    return text;
}

} // namespace tavlin
