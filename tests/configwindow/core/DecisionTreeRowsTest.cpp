/*
 * Tests DecisionTreeRows, which turns a Decision tree into rows for display. Each decision's
 * actions come before its chances, and each chance row holds its decision's rows as children, with
 * depth, parent and position within the parent recorded. Rows can be looked up by action or chance
 * identifier, and static helpers give the text of an action or of a chance's pattern read in the
 * decision that holds it. Further tests read a tree generated from flat key rows, name
 * applications matched by their desktop entry, and build a tree 250 levels deep.
 */
#include <map>

#include <gtest/gtest.h>

#include "configwindow/core/DecisionTreeRows.h"
#include "model/Configuration.h"
#include "platform/text/PeopleWords.h"

namespace tavlin {
namespace {

TEST(DecisionTreeRowsTest, ActionsComeBeforeChancesAndEachChanceHoldsItsDecisionsRows) {
    // The inner decision holds a sleep action with its own text and an always-match chance leading
    // to an empty decision.
    auto inner = Decision::make({Action(Action::Kind::sleep{}, "**bold**")},
                                {Chance::make(Pattern(Pattern::Kind::alwaysMatch{}), Decision::make())});
    auto root = Decision::make({Action(Action::Kind::openFinder{})},
                               {Chance::make(Pattern(Pattern::Kind::key{{3}}), inner),
                                Chance::make(Pattern(Pattern::Kind::message{"x"}), Decision::make())});
    // Five rows in all: three at the top level plus the inner decision's action and chance; the
    // empty decisions add none.
    const DecisionTreeRows rows(root);
    ASSERT_EQ(rows.topLevel().size(), 3u);
    EXPECT_EQ(rows.size(), 5u);
    const auto* action = rows.topLevel()[0];
    // Action rows read with a leading dash, chance rows with a bullet.
    EXPECT_EQ(DecisionTreeRows::actionText(action->action()), "- Open File Manager");
    const auto* key = rows.topLevel()[1];
    EXPECT_EQ(DecisionTreeRows::chanceText(key->chance->pattern, key->container), "• Key: F");
    ASSERT_EQ(key->children.size(), 2u);
    EXPECT_EQ(key->children[0]->depth, 1);
    EXPECT_EQ(key->children[0]->parent, key);
    // An action with its own text reads as that text, markup kept as written.
    EXPECT_EQ(DecisionTreeRows::actionText(key->children[0]->action()), "- **bold**");
    // row is the index within the parent's children, not within the whole list.
    EXPECT_EQ(key->children[1]->row, 1);
    EXPECT_TRUE(key->children[1]->isLastChild(rows));
    EXPECT_EQ(rows.chanceRow(root->chances[1]->id), rows.topLevel()[2]);
    EXPECT_EQ(rows.actionRow(inner->actions[0].id), key->children[0]);
    // An identifier absent from the tree finds no row.
    EXPECT_EQ(rows.actionRow(Uuid::random()), nullptr);
}

// The steps a generated tree adds read as what they do, and its leader-key chances name the key.
TEST(DecisionTreeRowsTest, AGeneratedTreeReadsInWords) {
    const LeaderKey super = LeaderKey::press(HotKey::singleModifier(HotKey::SingleTapModifier::command));
    std::vector<FlatKeysAndActionRow> flat;
    // One flat row: key code 17 pressed after the Super leader key in any application, opening the
    // file manager.
    flat.emplace_back(Uuid::random(), true, FlatKeysAndActionRow::ApplicationScope::allBut(), std::vector<std::int64_t>{17},
                      Action(Action::Kind::openFinder{}), false, super);
    const auto generated = Configuration::WritingFlatRowsPreferencesToTavlinJSON::configuration(flat);
    const DecisionTreeRows rows(generated->decision);
    std::vector<std::string> texts;
    // The lambda takes itself as a parameter to recurse, collecting each row's text before its
    // children's, depth first.
    const auto collect = [&](const auto& self, const DecisionTreeRows::Row* parent) -> void {
        for (const auto* row : rows.children(parent)) {
            texts.push_back(row->chance ? DecisionTreeRows::chanceText(row->chance->pattern, row->container)
                                        : DecisionTreeRows::actionText(row->action()));
            self(self, row);
        }
    };
    collect(collect, nullptr);
    // The generated tree first gets the frontmost application's desktop entry, then under an
    // always-match chance gets the leader key and nests the Super chance, the key chance and the
    // key's actions.
    EXPECT_EQ(texts, (std::vector<std::string>{"- Get Frontmost App's Desktop Entry Path", "• Always match", "- Get Leader Key",
                                               "• Leader Key: Super", "• Key: T", "- Stop Reopening the Input Window",
                                               "- Open File Manager"}));
}

// A generated tree's chance on one application's desktop entry reads by the application's name;
// an entry without a name, another expression, or one matched against anything but the
// frontmost application's entry reads as it is written. The stored regex stays.
TEST(DecisionTreeRowsTest, AGeneratedTreesApplicationsReadByName) {
    const std::string xterm = "/usr/share/applications/debian-xterm.desktop";
    const std::string unknown = "/opt/unknown (1).desktop";
    // Only the xterm path has a name; the other returns none, as an entry without a name would.
    words::setApplicationNameSource(
        [&](const std::string& path) { return path == xterm ? std::optional<std::string>("XTerm") : std::nullopt; });
    const LeaderKey super = LeaderKey::press(HotKey::singleModifier(HotKey::SingleTapModifier::command));
    std::vector<FlatKeysAndActionRow> flat;
    for (const auto& path : {xterm, unknown})
        flat.emplace_back(Uuid::random(), true, FlatKeysAndActionRow::ApplicationScope::only({path}),
                          std::vector<std::int64_t>{17}, Action(Action::Kind::openFinder{}), false, super);
    const auto root = Configuration::WritingFlatRowsPreferencesToTavlinJSON::configuration(flat)->decision;
    const DecisionTreeRows rows(root);
    std::map<std::string, std::string> shown; // regex -> text
    // Collects the text of each top-level message chance, keyed by its stored regex.
    for (const auto* row : rows.topLevel())
        if (row->chance && row->chance->pattern.kind.get<Pattern::Kind::message>())
            shown[row->chance->pattern.kind.get<Pattern::Kind::message>()->regex] = DecisionTreeRows::chanceText(
                row->chance->pattern, row->container);
    // The generated regexes escape slashes, dots and parentheses, so each matches only the one
    // path.
    const std::string xtermRegex = R"(\/usr\/share\/applications\/debian-xterm\.desktop)";
    const std::string unknownRegex = R"(\/opt\/unknown \(1\)\.desktop)";
    // The named entry reads as its application; the unnamed one falls back to the generic message
    // description with its regex.
    EXPECT_EQ(shown, (std::map<std::string, std::string>{{xtermRegex, "• Application: XTerm"},
                                                         {unknownRegex, "• Message (regex: \"" + unknownRegex + "\")"}}));

    const auto message = [](const std::string& regex) { return Pattern(Pattern::Kind::message{regex}); };
    const auto after = [](Action::Kind step) { return Decision::make({Action(std::move(step))}, {}); };
    const auto byPath = after(Action::Kind::getFrontmostApp{GetFrontmostAppKind::bundleURL});
    // Only the first case reads by name: the others change the container's action, the escaping,
    // or what the regex can match, and an empty text means the generic description is expected.
    const struct {
        Pattern pattern;
        DecisionPtr container;
        std::string text;
    } cases[] = {
        {message(xtermRegex), byPath, "• Application: XTerm"},
        {message(xtermRegex), after(Action::Kind::getFrontmostApp{GetFrontmostAppKind::localizedName}), ""},
        {message(xtermRegex), after(Action::Kind::openFinder{}), ""},
        {message(xtermRegex), Decision::make(), ""},
        {message(xterm), byPath, ""},             // not escaped: "." matches any character
        {message(xtermRegex + ".*"), byPath, ""}, // more than the one entry
        {message(R"(\/usr\/share\/applications\/debian-xterm\.desktop\)"), byPath, ""},
        {message(R"(\usr\/share\/applications\/debian-xterm\.desktop)"), byPath, ""},
    };
    for (const auto& c : cases) {
        // The description is also streamed on failure to tell the cases apart.
        const std::string expected = c.text.empty() ? "• " + c.pattern.kind.description() : c.text;
        EXPECT_EQ(DecisionTreeRows::chanceText(c.pattern, c.container.get()), expected) << c.pattern.kind.description();
    }
}

TEST(DecisionTreeRowsTest, AVeryDeepTreeIsBuilt) {
    auto root = Decision::make();
    auto decision = root;
    // Each level adds one always-match chance leading to a decision with no actions, so the tree
    // has 250 rows.
    for (int level = 0; level < 250; ++level) {
        auto child = Decision::make();
        decision->chances.push_back(Chance::make(Pattern(Pattern::Kind::alwaysMatch{}), child));
        decision = child;
    }
    const DecisionTreeRows rows(root);
    EXPECT_EQ(rows.size(), 250u);
    // The top chance sits at depth 0 however deep its subtree goes.
    EXPECT_EQ(rows.chanceRow(decision ? root->chances[0]->id : Uuid())->depth, 0);
}

} // namespace
} // namespace tavlin
