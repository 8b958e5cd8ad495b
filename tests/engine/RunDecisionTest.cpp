/*
 * Checks how a decision picks the chance that takes an action outcome, and how a session walks a
 * decision tree when outcomes arrive. The first tests call accepts and firstMatchingChance
 * directly. A key pattern takes only its listed codes, a message pattern takes a text only when
 * its first regex match covers the whole text, and always-match takes both kinds of outcome; among
 * several accepting chances, the earliest in the list wins. A randomized test holds a decision
 * frozen with an index, and later thawed and edited, to the answer a plain search in list order
 * gives. The EngineTest tests write a configuration, start a session and type keys, then check the
 * window, the current states, the traced lines, the helper requests and the usage counts.
 */
#include <limits>
#include <random>

#include "engine/ActionStatistics.h"
#include "engine/EngineHarness.h"
#include "engine/RunDecision.h"

namespace tavlin::test {
namespace {

using K = Action::Kind;
using PK = Pattern::Kind;

// Wraps the pattern kind in a chance whose child decision is empty, for tests where only matching
// counts and not what the chance leads to.
ChancePtr chance(PK kind) { return Chance::make(Pattern(std::move(kind)), Decision::make()); }

// Builds a message pattern from regex and asks whether it takes a message outcome carrying text.
bool messageAccepted(const std::string& regex, const std::string& text) {
    return accepts(Pattern(PK::message{regex}), messageOutcome(text));
}

TEST(ChanceMatching, KeyPatternsTakeOnlyTheirKeys) {
    // Codes 0 and 11 are listed and 1 is not, so the next three checks test list membership rather
    // than a range between the two ends.
    const Pattern keys(PK::key{{0, 11}});
    EXPECT_TRUE(accepts(keys, keyOutcome(0)));
    EXPECT_TRUE(accepts(keys, keyOutcome(11)));
    EXPECT_FALSE(accepts(keys, keyOutcome(1)));
    EXPECT_FALSE(accepts(keys, messageOutcome("0"))) << "a message never matches a key pattern";
    EXPECT_FALSE(accepts(Pattern(PK::key{{}}), keyOutcome(0))) << "an empty key list takes nothing";
}

TEST(ChanceMatching, MessagePatternsNeverTakeKeysAndAlwaysMatchTakesBoth) {
    EXPECT_FALSE(accepts(Pattern(PK::message{".*"}), keyOutcome(0)));
    EXPECT_TRUE(accepts(Pattern(PK::alwaysMatch{}), keyOutcome(0)));
    EXPECT_TRUE(accepts(Pattern(PK::alwaysMatch{}), messageOutcome("")));
}

// Key 3 is taken by both key chances, so the list order must decide between them.
TEST(ChanceMatching, FirstAcceptingChanceInListOrderWins) {
    const auto message = chance(PK::message{"x"});
    const auto firstKey = chance(PK::key{{3}});
    const auto secondKey = chance(PK::key{{3, 4}});
    const auto always = chance(PK::alwaysMatch{});
    // Order matters here: message, then the key chances, then always-match last, which catches
    // whatever the others leave.
    const std::vector<ChancePtr> chances{message, firstKey, secondKey, always};

    // Key 3 goes to firstKey because it comes first; key 4 is only in secondKey; key 9 is in
    // neither and falls to always.
    EXPECT_EQ(firstMatchingChance(chances, keyOutcome(3)), firstKey);
    EXPECT_EQ(firstMatchingChance(chances, keyOutcome(4)), secondKey);
    EXPECT_EQ(firstMatchingChance(chances, keyOutcome(9)), always);
    EXPECT_EQ(firstMatchingChance(chances, messageOutcome("x")), message);
    // With no chance that takes the outcome, or no chances at all, the result is null and not a
    // fallback.
    EXPECT_EQ(firstMatchingChance({firstKey}, messageOutcome("x")), nullptr);
    EXPECT_EQ(firstMatchingChance({}, keyOutcome(3)), nullptr);
}

TEST(ChanceMatching, MessageMustBeTheWholeFirstMatch) {
    EXPECT_TRUE(messageAccepted("abc", "abc"));
    // The first match of "abc" in "xabc" starts at offset 1, so the text is not covered from its
    // start.
    EXPECT_FALSE(messageAccepted("abc", "xabc"));
    // The match of "abc" ends one character before the end of "abcd", so the whole text is not
    // covered.
    EXPECT_FALSE(messageAccepted("abc", "abcd"));
    EXPECT_TRUE(messageAccepted("open.*", "open safari"));
    // In "reopen" the first match of "open.*" starts at offset 2.
    EXPECT_FALSE(messageAccepted("open.*", "reopen"));
    // The search reports the leftmost alternative first, and only that match counts.
    EXPECT_FALSE(messageAccepted("a|ab", "ab"));
    EXPECT_TRUE(messageAccepted("ab|a", "ab"));
    EXPECT_FALSE(messageAccepted("b", "ab")) << "the first match must start at the beginning";
    // Case-sensitive, and lines are not anchors of their own.
    EXPECT_FALSE(messageAccepted("abc", "ABC"));
    // "a" matches only the first character and the newline is not treated as an end, so "a\nb" is
    // not fully covered.
    EXPECT_FALSE(messageAccepted("a", "a\nb"));
}

// "café" has four characters, but é takes two bytes in UTF-8, so "caf." covers it only if the span
// is counted in characters.
TEST(ChanceMatching, MatchSpansAreMeasuredInCharactersNotBytes) {
    EXPECT_TRUE(messageAccepted("caf.", "café"));
    EXPECT_TRUE(messageAccepted("\\S+", "😀😀"));
    // The first match covers one emoji of two, which is one character of two, so the text is
    // rejected.
    EXPECT_FALSE(messageAccepted("😀", "😀😀"));
    EXPECT_TRUE(messageAccepted("/Applications/Safari\\.app", "/Applications/Safari.app"));
}

// An empty expression matches zero characters at the start, and that span never covers a text of
// one or more characters.
TEST(ChanceMatching, EmptyExpressionAcceptsNoText) {
    EXPECT_FALSE(messageAccepted("", "a"));
    EXPECT_FALSE(messageAccepted("", "anything at all"));
}

// The broken expression would be tried first; it is skipped as not matching, and the search goes
// on to the ".*" chance behind it.
TEST(ChanceMatching, InvalidExpressionIsPassedOver) {
    diag::Capture capture;
    const auto broken = chance(PK::message{"(unclosed"});
    const auto fallback = chance(PK::message{".*"});
    EXPECT_EQ(firstMatchingChance({broken, fallback}, messageOutcome("(unclosed")), fallback);
    EXPECT_FALSE(messageAccepted("[", "["));
    EXPECT_FALSE(messageAccepted("*", "*"));
    EXPECT_TRUE(capture.lines().empty()) << "an invalid expression is silent";
}

// A decision's index must give what trying its chances in order gives, for every pattern kind in
// any order: random decisions of key, message and always-match chances against random outcomes.
TEST(ChanceMatching, IndexedDecisionsFindWhatTryingEveryChanceFinds) {
    // The expressions cover every rule above: both alternation orders, greedy ".*", the empty
    // expression and one that does not compile.
    const std::vector<std::string> expressions{"a", "a.*", "a|ab", "ab|a", ".*", "", "(unclosed", "b+"};
    const std::vector<std::string> texts{"a", "ab", "abc", "b", "bbb", "", "(unclosed"};
    // Codes outside the usual 0..23 range: a negative one, the largest int64 and 1 << 20, which is
    // 1048576.
    const std::vector<std::int64_t> oddCodes{-1, std::numeric_limits<std::int64_t>::max(), 1 << 20};
    // A plain search in list order through accepts; each indexed answer must be the same chance as
    // this one.
    const auto reference = [](const std::vector<ChancePtr>& chances, const ActionOutcome& outcome) -> ChancePtr {
        for (const auto& chance : chances)
            if (accepts(chance->pattern, outcome)) return chance;
        return nullptr;
    };
    // A fixed seed makes every round repeat exactly, so the round number in a failure message is
    // enough to replay it.
    std::mt19937 random(44);
    // below(n) draws uniformly from 0 to n - 1; every caller passes n of at least 1.
    const auto below = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // One code in 8 is an odd one; the rest fall in 0..23, so key lists of different chances often
    // share codes.
    const auto code = [&] { return below(8) == 0 ? oddCodes[below(oddCodes.size())] : static_cast<std::int64_t>(below(24)); };
    int indexed = 0;
    for (int round = 0; round < 300; ++round) {
        // Rare always-match chances, sometimes none, so that both searches run past and stop at one.
        const std::size_t alwaysOneIn = 20 + below(200);
        std::vector<ChancePtr> chances;
        for (std::size_t i = 0, count = below(100); i < count; ++i) {
            // kind is 0 with a chance of 1 in alwaysOneIn, which runs from 1 in 20 to 1 in 219; of
            // the other values about a third give message chances.
            const auto kind = below(alwaysOneIn);
            if (kind == 0) {
                chances.push_back(chance(PK::alwaysMatch{}));
            } else if (kind % 3 == 0) {
                chances.push_back(chance(PK::message{expressions[below(expressions.size())]}));
            } else {
                // From zero to three codes, so a key chance with an empty list, which takes
                // nothing, turns up as well.
                std::vector<std::int64_t> codes(below(4));
                for (auto& c : codes) c = code();
                chances.push_back(chance(PK::key{std::move(codes)}));
            }
        }
        const auto decision = Decision::make({}, chances);
        // Freezing builds the index; the next assert requires one exactly when there are 32 or
        // more chances.
        decision->freezeForMatching();
        indexed += decision->chanceIndex() != nullptr;
        ASSERT_EQ(decision->chanceIndex() != nullptr, chances.size() >= 32) << chances.size() << " chances";
        // Each check draws 40 outcomes, one in three a message and the rest key codes, and
        // compares against the reference over the decision's current chances.
        const auto check = [&](const char* when) {
            for (int i = 0; i < 40; ++i) {
                const auto outcome = below(3) == 0 ? messageOutcome(texts[below(texts.size())]) : keyOutcome(code());
                ASSERT_EQ(firstMatchingChance(*decision, outcome), reference(decision->chances, outcome))
                    << when << ", round " << round << ": " << outcome.description();
            }
        };
        check("frozen");
        // Edited in place after thawing: nothing that was looked up before may be kept.
        decision->thawForEditing();
        // The swap and the random insert change both the chances and their order, so an answer
        // taken from a stale index would differ from the reference.
        if (!decision->chances.empty()) std::swap(decision->chances.front(), decision->chances.back());
        // below(size + 1) allows every position from the front up to and including the end.
        decision->chances.insert(decision->chances.begin() + static_cast<std::ptrdiff_t>(below(decision->chances.size() + 1)),
                                 chance(PK::key{{code()}}));
        check("thawed and edited");
        // Freezing again after the edit must build the index from the edited list.
        decision->freezeForMatching();
        check("frozen again");
    }
    // count is uniform over 0..99, so 68 values in 100 reach 32; over 300 rounds that is about 204
    // indexed decisions, well above 150.
    EXPECT_GT(indexed, 150) << "most decisions are large enough for an index";
}

class RunDecisionTest : public EngineTest {};

// Key 1 leads to a child that has a sleep action and one chance for key 2, so the session goes on
// at that child instead of ending.
TEST_F(RunDecisionTest, MatchedStepRecordsOutcomeAndChanceAndWaitsAtTheChild) {
    writeConfiguration(
        Decision::make({act(K::switchWindow{})}, {keyChance(5, {}), keyChance(1, {act(K::sleep{})}, {keyChance(2, {})})}));
    startSession();

    diag::Capture capture;
    typeKey(1);
    EXPECT_TRUE(window.isKeyWindow());
    const auto& states = engine.inputWindows.currentStates();
    ASSERT_TRUE(states);
    ASSERT_EQ(states->decision->actions.size(), 1u);
    EXPECT_TRUE(states->decision->actions[0].kind.is<K::sleep>());
    ASSERT_EQ(states->decision->chances.size(), 1u);
    EXPECT_EQ(states->decision->chances[0]->pattern.kind, PK::key{{2}});
    ASSERT_EQ(states->history.size(), 1u);
    // get yields null unless the entry's match kind is matchedAndNotLast, so the assert also
    // checks the kind.
    const auto* matched = states->history[0].matchKind.get<ActionResult::MatchKind::matchedAndNotLast>();
    ASSERT_TRUE(matched);
    EXPECT_EQ(matched->actionOutcome, keyOutcome(1));
    ASSERT_TRUE(matched->matchedChance);
    EXPECT_EQ(matched->matchedChance->decision, states->decision) << "the history points into the tree being walked";
    ASSERT_EQ(states->history[0].actions.size(), 1u);
    EXPECT_TRUE(states->history[0].actions[0].kind.is<K::switchWindow>());
    // A match is silent; only the outcome's post is traced.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Post action outcome: \"S\" typed"});
}

// Key 1 brings the session to the child, whose only chance wants key 2, so key 3 matches nothing
// there; the traced count of 2 covers the root and the child.
TEST_F(RunDecisionTest, UnmatchedOutcomeEndsTheSessionWithItsHistoryLine) {
    writeConfiguration(Decision::make({}, {keyChance(1, {}, {keyChance(2, {})})}));
    startSession();
    typeKey(1);
    diag::Capture capture;
    typeKey(3);
    EXPECT_FALSE(window.isKeyWindow());
    EXPECT_FALSE(engine.inputWindows.currentStates());
    EXPECT_FALSE(engine.outcomes.isWaiting());
    EXPECT_TRUE(diagnosticsContain(capture.lines(), "no further match and stop, current history: 2"));
}

// Key 1 leads to a child with neither actions nor chances, so the session ends successfully at
// once.
TEST_F(RunDecisionTest, BareLeafEndsSuccessfullyAndCountsNothing) {
    const Action passedThrough = act(K::switchWindow{});
    writeConfiguration(Decision::make({passedThrough}, {keyChance(1, {})}));
    startSession();
    diag::Capture capture;
    typeKey(1);
    EXPECT_FALSE(window.isKeyWindow());
    EXPECT_TRUE(diagnosticsContain(capture.lines(), "chances empty, success end, current history: 2"));
    // The root was only passed through, so its action is not counted either.
    EXPECT_EQ(ActionStatistics::count(passedThrough), 0);
}

// The leaf lists the same action twice; it is counted once per entry as soon as the key is typed,
// before either request is sent.
TEST_F(RunDecisionTest, LeafActionsRunAfterTheSessionEndedAndAreCounted) {
    const Action leafAction = act(K::switchWindow{});
    writeConfiguration(Decision::make({}, {keyChance(1, {leafAction, leafAction})}));
    startSession();
    window.type(1);
    // The step orders the window out first; the leaf's actions come in later turns.
    EXPECT_FALSE(window.isKeyWindow());
    EXPECT_TRUE(helperRequests().empty());
    EXPECT_EQ(ActionStatistics::count(leafAction), 2) << "each entry of the list counts";
    queue.runUntilIdle();
    EXPECT_EQ(helperRequests().size(), 2u);
}

// The count is no file write on the way to the leaf's action: it is written after the action's
// turn, and the counts of many sessions in a row with one write.
TEST_F(RunDecisionTest, UsageCountsAreWrittenAfterTheActionAndTogether) {
    const Action leafAction = act(K::switchWindow{});
    const Action otherAction = act(K::sleep{});
    writeConfiguration(Decision::make({}, {keyChance(1, {leafAction}), keyChance(2, {otherAction})}));
    // The observer counts every write to the store, which tells apart counts that are only held in
    // memory from counts that have been stored.
    auto store = ActionStatistics::defaults();
    int writes = 0;
    const auto observer = store->addObserver([&] { ++writes; });
    const auto stored = [&](const Action& action) { return store->integer(*ActionStatistics::key(action)); };

    startSession();
    window.type(1);
    EXPECT_EQ(ActionStatistics::count(leafAction), 1) << "counted at once";
    EXPECT_EQ(stored(leafAction), std::nullopt) << "written before the action ran";
    queue.runUntilIdle();
    EXPECT_EQ(helperRequests().size(), 1u) << "the action ran";
    EXPECT_EQ(writes, 0);
    // Three more sessions: keys 1 and 1 for leafAction and key 2 for otherAction, making four
    // counts in all with the first session's one.
    for (int key : {1, 2, 1}) {
        startSession();
        typeKey(key);
    }
    queue.advance(ActionStatistics::writeDelaySeconds);
    EXPECT_EQ(writes, 1) << "four counts, one write";
    EXPECT_EQ(stored(leafAction), 3);
    EXPECT_EQ(stored(otherAction), 1);
    EXPECT_EQ(ActionStatistics::count(leafAction), 3);

    // What the end of the process finds unwritten is written then.
    startSession();
    typeKey(2);
    // writePending writes what is still pending right away, so the delay that follows finds
    // nothing left and adds no write.
    ActionStatistics::writePending();
    EXPECT_EQ(stored(otherAction), 2);
    EXPECT_EQ(writes, 2);
    queue.advance(ActionStatistics::writeDelaySeconds);
    EXPECT_EQ(writes, 2);
    // Removing the observer keeps the store from calling the lambda, which refers to locals of
    // this test, after the test ends.
    store->removeObserver(observer);
}

// With the count set to max - 1, two more runs would reach max + 1; the count stops at max
// instead.
TEST_F(RunDecisionTest, UsageCountSaturatesInsteadOfOverflowing) {
    const Action leafAction = act(K::sleep{});
    const auto key = ActionStatistics::key(leafAction);
    ASSERT_TRUE(key);
    ActionStatistics::defaults()->set(*key, std::numeric_limits<std::int64_t>::max() - 1);
    writeConfiguration(Decision::make({}, {keyChance(1, {leafAction})}));
    for (int run = 0; run < 2; ++run) {
        startSession();
        typeKey(1);
    }
    EXPECT_EQ(ActionStatistics::count(leafAction), std::numeric_limits<std::int64_t>::max());
}

// The leaf ends the session; the outcomes posted after that, from another process and locally,
// must change nothing.
TEST_F(RunDecisionTest, OutcomeAfterTheSessionEndedReachesNobody) {
    writeConfiguration(Decision::make({}, {keyChance(1, {act(K::sleep{})})}));
    startSession();
    typeKey(1);
    // Clears what has been posted so far, so that only later posts could show up.
    distributed.clearPosted();
    postFromAnotherProcess(notification(keyOutcome(1)));
    NotificationCenter::local().post(notification(keyOutcome(1)));
    queue.runUntilIdle();
    EXPECT_FALSE(window.isKeyWindow());
    EXPECT_TRUE(helperRequests().empty());
}

// A text an action returns is matched against the chances of its own decision.
TEST_F(RunDecisionTest, ReturnedTextIsMatchedAtTheDecisionThatRanTheAction) {
    // The root's action reports the frontmost application's localized name, "Terminal", as a text
    // outcome.
    workspace.frontmost = RunningApplication{7, "/usr/share/applications/term.desktop", "term", "Terminal", "/usr/bin/term"};
    writeConfiguration(
        Decision::make({act(K::getFrontmostApp{GetFrontmostAppKind::localizedName})},
                       {messageChance("Editor", {act(K::sleep{})}), messageChance("Terminal", {act(K::switchWindow{})})}));
    startSession();
    EXPECT_FALSE(window.isKeyWindow());
    // Only the Terminal chance's switchWindow runs; the Editor chance's sleep is never asked for.
    ASSERT_EQ(helperRequestsUnordered().size(), 1u);
    EXPECT_EQ(helperRequestsUnordered()[0], unorderedJson(R"({"switchWindow": {}})"));
}

// Starting over at a root that is itself a wait-again leaf would start over forever.
TEST_F(RunDecisionTest, WaitAgainAtALeafRootDoesNotStartOverEndlessly) {
    // The root has no chances and ends with a wait-again, so each new session would end straight
    // away and start over again.
    const Action rootAction = act(K::sleep{});
    writeConfiguration(Decision::make({rootAction, act(K::reWaitTriggerKeys{})}));
    diag::Capture capture;
    startSession();
    EXPECT_FALSE(window.isKeyWindow());
    // The wait-again after the second run is ignored, which is what the traced line records.
    EXPECT_EQ(helperRequests().size(), 2u) << "the root ran twice: once, then once more after starting over";
    EXPECT_EQ(ActionStatistics::count(rootAction), 2);
    EXPECT_TRUE(diagnosticsContain(capture.lines(), "wait again ignored: the new session ended at once"));

    // A later session starts normally.
    startSession();
    // Two more requests: the new session runs the root once more, and its own wait-again is
    // ignored.
    EXPECT_EQ(helperRequests().size(), 4u);
}

// Keys held while a text was awaited go on to the session that starts over, even when its root
// awaits no text of its own.
TEST_F(RunDecisionTest, KeysHeldPastAWaitAgainGoOnAtARootThatReportsNoText) {
    // Key 0 asks for a text, and its ".*" chance opens a.example and then waits again; key 8 at
    // the root opens c.example.
    workspace.frontmost = RunningApplication{7, "/usr/share/applications/term.desktop", "term", "Terminal", "/usr/bin/term"};
    workspace.openURLSucceeds = true;
    const auto open = [](const char* url) { return act(K::openURL{url, std::nullopt}); };
    writeConfiguration(
        Decision::make({}, {keyChance(0, {act(K::getFrontmostApp{GetFrontmostAppKind::localizedName})},
                                      {messageChance(".*", {open("https://a.example"), act(K::reWaitTriggerKeys{})})}),
                            keyChance(8, {open("https://c.example")})}));
    startSession();
    // Both keys are typed before the queue runs, so key 8 arrives while the text is still awaited
    // and is held.
    window.type(0);
    window.type(8);
    queue.runUntilIdle();
    // Key 8 reaches the restarted root, which has no actions and so awaits no text, and opens
    // c.example after a.example.
    EXPECT_EQ(workspace.openedURLs, (std::vector<std::string>{"https://a.example", "https://c.example"}));
}

} // namespace
} // namespace tavlin::test
