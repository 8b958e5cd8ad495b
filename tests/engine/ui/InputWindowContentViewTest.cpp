/*
 * Checks the Qt widget that shows the hint for the session's current decision. The view follows
 * engine.inputWindows and builds rows only while the hint is up and current states exist;
 * otherwise it has no children, no divider and zero size. Action rows start with "- ", leave out
 * internal-method and wait-again actions, and end in "done."; history rows start with "> " and
 * appear only when the setting shouldShowInputHistory is on; chance rows start with "• " and name
 * the pattern and the child's actions. Usage counts, the helper's running state and the key layout
 * are read again when the rows are rebuilt, and the tests check the result through rowTexts,
 * rowOpacity, chancesDivider and rendered pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QImage>
#include <QLabel>

#include "engine/ActionStatistics.h"
#include "engine/EngineHarness.h"
#include "engine/ui/InputWindowContentView.h"
#include "model/KeyNames.h"
#include "platform/qt/QtInputWindow.h"
#include "support/KeyNamesLayout.h"
#include "support/QtTestApplication.h"

namespace tavlin {
namespace {

using namespace test;
using K = Action::Kind;
using CurrentStates = InputWindowManager::CurrentStates;

// An internal-method action built only to show that action rows and chance rows leave such actions
// out.
Action internalMethodAction() {
    return act(K::internalMethod{InternalMethodInfo{{InternalMethodInfo::MethodKind::setRequireReactivateOnce{{true}}}}});
}

class InputWindowContentViewTest : public EngineTest {
protected:
    // A QApplication must exist before any widget can be built, so the suite creates one once.
    static void SetUpTestSuite() { test::offscreenApplication(); }

    // A session that waits at its root, with the hint up.
    void showHint() {
        // The hint appears only after a delay: the view is empty right after startSession, and 0.2
        // s of queue time brings the hint up.
        writeConfiguration(Decision::make({}, {keyChance(0, {act(K::sleep{})})}));
        startSession();
        queue.advance(0.2);
        ASSERT_TRUE(engine.inputWindows.showingHint());
    }

    void show(const DecisionPtr& decision, std::vector<ActionResult> history = {}) {
        // Sets the states directly, with no session step, and then drains the queue so that the
        // view's update turn runs.
        engine.inputWindows.setCurrentStates(CurrentStates{std::move(history), decision});
        queue.runUntilIdle();
    }

    static void setUsageCount(const Action& action, std::int64_t count) {
        const auto key = ActionStatistics::key(action);
        ASSERT_TRUE(key);
        // Writes the count straight into the statistics store under the action's key, as though
        // that many runs had been stored.
        ActionStatistics::defaults()->set(*key, count);
    }

    // Pixels of the widget painted pure blue.
    static int bluePixels(QWidget& widget) {
        const QImage image = widget.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Only exact Qt::blue counts, so blended edge pixels add nothing.
            for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == QColor(Qt::blue);
        }
        return count;
    }

    static bool isEmpty(const InputWindowContentView& view) {
        // Checks every way the view could still show something: rows, divider, child widgets and
        // all three size measures.
        return view.rowTexts().isEmpty() && !view.chancesDivider() && view.findChildren<QWidget*>().isEmpty() &&
               view.sizeHint() == QSize(0, 0) && view.minimumSizeHint() == QSize(0, 0) && view.minimumWidth() == 0;
    }
};

TEST_F(InputWindowContentViewTest, ShowsNothingUntilTheHintIsUpAndNothingAfterTheSession) {
    InputWindowContentView view(engine.inputWindows);
    writeConfiguration(Decision::make({act(K::sleep{})}, {keyChance(0, {})}));
    startSession();
    ASSERT_TRUE(engine.inputWindows.currentStates());
    EXPECT_TRUE(isEmpty(view)) << "the session runs, but the hint is not up yet";

    queue.advance(0.2);
    ASSERT_TRUE(engine.inputWindows.showingHint());
    // The root's sleep gives the action row, and key 0's chance gives a row that ends at the colon
    // because its child has no actions.
    EXPECT_EQ(view.rowTexts(), QStringList({"- Sleep done.", "• " + QString::fromStdString(keyName(0)) + ":"}));
    EXPECT_EQ(view.minimumWidth(), 365);

    // Ordering the window out ends the session, and the view empties once the change has been
    // delivered.
    window.orderOut();
    queue.runUntilIdle();
    EXPECT_TRUE(isEmpty(view));
}

TEST_F(InputWindowContentViewTest, ShowsNothingWithoutStatesWhileTheHintIsUp) {
    showHint();
    // Built after the hint is up, the view takes the current states at construction without
    // waiting for a change.
    InputWindowContentView view(engine.inputWindows);
    ASSERT_FALSE(view.rowTexts().isEmpty());
    engine.inputWindows.setCurrentStates(std::nullopt);
    queue.runUntilIdle();
    EXPECT_TRUE(isEmpty(view));
}

TEST_F(InputWindowContentViewTest, FollowsEveryChangeOfTheManagerAndStopsWhenGone) {
    showHint();
    auto view = std::make_unique<InputWindowContentView>(engine.inputWindows);
    show(Decision::make({act(K::sleep{})}));
    EXPECT_EQ(view->rowTexts(), QStringList({"- Sleep done."}));
    show(Decision::make({act(K::openFinder{})}, {Chance::make(Pattern(Pattern::Kind::alwaysMatch{}), Decision::make())}));
    EXPECT_EQ(view->rowTexts(), QStringList({"- Open File Manager done.", "• Always match:"}));

    // A change announced while the view goes away must not reach it, now or in a later turn.
    engine.inputWindows.setCurrentStates(CurrentStates{{}, Decision::make()});
    view.reset();
    queue.runUntilIdle();
    engine.inputWindows.setCurrentStates(std::nullopt);
    queue.runUntilIdle();
}

TEST_F(InputWindowContentViewTest, ActionRowsLeaveOutTheSessionsBookkeeping) {
    showHint();
    InputWindowContentView view(engine.inputWindows);
    // The decision has only bookkeeping actions, so no action row is left and the chance row
    // stands alone.
    show(Decision::make({internalMethodAction(), act(K::reWaitTriggerKeys{})}, {keyChance(1, {})}));
    EXPECT_EQ(view.rowTexts(), QStringList({"• " + QString::fromStdString(keyName(1)) + ":"}));

    show(Decision::make({act(K::openURL{"https://example.com/", std::nullopt}), internalMethodAction(), act(K::sleep{}),
                         act(K::reWaitTriggerKeys{})}));
    EXPECT_EQ(view.rowTexts(), QStringList({"- Open URL https://example.com/ done.", "- Sleep done."}));
    ASSERT_NE(view.chancesDivider(), nullptr) << "the divider stands even without chances";
}

TEST_F(InputWindowContentViewTest, ChanceRowsNameThePatternAndTheActionsItLeadsTo) {
    showHint();
    InputWindowContentView view(engine.inputWindows);
    // Three kinds of chance: a key with no actions, a message whose child mixes shown and
    // bookkeeping actions, and an always-match chance.
    show(Decision::make({}, {
                                keyChance(0, {}),
                                messageChance("a.*", {act(K::openFinder{}), internalMethodAction(),
                                                      Action(K::sleep{}, "Nap *briefly*"), act(K::reWaitTriggerKeys{})}),
                                Chance::make(Pattern(Pattern::Kind::alwaysMatch{}), Decision::make({act(K::switchWindow{})})),
                            }));
    EXPECT_EQ(view.rowTexts(), QStringList({
                                   "• " + QString::fromStdString(keyName(0)) + ":",
                                   "• Message (regex: \"a.*\"): Open File Manager Nap briefly",
                                   "• Always match: Switch To Recent Window",
                               }));
    EXPECT_EQ(keyName(0), "A");
    for (int row = 0; row < 3; ++row) EXPECT_EQ(view.rowOpacity(row), 1.0) << row;
    // Row 3 does not exist, so its opacity is nullopt rather than a default.
    EXPECT_EQ(view.rowOpacity(3), std::nullopt);
    {
        // The layout changes while the hint is up: its rows name the key anew.
        const KeyNamesLayout french("fr");
        ASSERT_TRUE(french.changed());
        queue.runUntilIdle();
        EXPECT_EQ(view.rowTexts().front(), "• Q:");
    }
    queue.runUntilIdle();

    // An action's own description is markdown; a pattern is shown as it is written.
    bool emphasised = false;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text().contains("briefly"))
            emphasised = label->textFormat() == Qt::RichText && label->text().contains("italic");
        if (label->text().contains("a.*")) {
            // The pattern stays plain text, so characters such as * and . in a regex are shown as
            // written.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(emphasised);
}

TEST_F(InputWindowContentViewTest, ChancesWhoseFirstActionIsWellUsedAreDimmed) {
    showHint();
    const Action first = act(K::openURL{"https://example.com/", std::nullopt});
    const Action second = act(K::sleep{});
    const auto decision = Decision::make({}, {keyChance(0, {first, second}), keyChance(1, {second})});
    InputWindowContentView view(engine.inputWindows);

    // Row 0's first action is at 71 and row 1's first action is at 1000; only the first action of
    // each chance is weighed, so row 0 stays at 1.0 although its second action is well used.
    setUsageCount(first, 71);
    setUsageCount(second, 1000);
    show(decision);
    EXPECT_EQ(view.rowOpacity(0), 1.0);
    EXPECT_EQ(view.rowOpacity(1), 0.6) << "its first action is the well-used one";

    // Counts are read afresh at every render.
    setUsageCount(first, 72);
    setUsageCount(second, 71);
    show(decision);
    EXPECT_EQ(view.rowOpacity(0), 0.6);
    EXPECT_EQ(view.rowOpacity(1), 1.0);
}

TEST_F(InputWindowContentViewTest, HistoryRowsShowOnlyWhenTheSettingAsks) {
    showHint();
    const auto decision = Decision::make({}, {keyChance(0, {})});
    // One entry whose key matched nothing after an action ran, and one last entry with no actions.
    std::vector<ActionResult> history = {
        ActionResult{{act(K::openFinder{})}, ActionResult::MatchKind::notMatchedAndNotLast{keyOutcome(0)}},
        ActionResult{{}, ActionResult::MatchKind::lastSoDontCareMatch{}},
    };
    InputWindowContentView view(engine.inputWindows);
    show(decision, history);
    // With the setting off, only the chance row is built and the history is left out.
    EXPECT_EQ(view.rowTexts().size(), 1);

    settingsStore()->set(settings::keys::shouldShowInputHistory, true);
    show(decision, history);
    // An entry's lines run on as one line.
    EXPECT_EQ(view.rowTexts(), QStringList({
                                   "> Open File Manager \"A\" typed but nothing matched.",
                                   "> No actions finished.",
                                   "• A:",
                               }));
    int dividers = 0;
    for (const QFrame* frame : view.findChildren<QFrame*>()) dividers += frame->frameShape() == QFrame::HLine;
    // Two history entries, one divider each, plus the divider before the chances, makes three.
    EXPECT_EQ(dividers, 3) << "one after each entry, one before the chances";

    int struck = 0;
    for (const QLabel* label : view.findChildren<QLabel*>()) struck += label->text().contains("line-through");
    // Two labels are drawn in struck-through style.
    EXPECT_EQ(struck, 2);
}

TEST_F(InputWindowContentViewTest, DividerIsBlueWhileTheHelperRuns) {
    showHint();
    InputWindowContentView view(engine.inputWindows);
    // A fixed size gives the divider a real width, so the grab has pixels to count.
    view.resize(400, 200);
    show(Decision::make({}, {keyChance(0, {})}));
    ASSERT_NE(view.chancesDivider(), nullptr);
    EXPECT_EQ(bluePixels(*view.chancesDivider()), 0);

    // Asked again at every render.
    helperRunning = true;
    show(Decision::make({}, {keyChance(0, {})}));
    ASSERT_NE(view.chancesDivider(), nullptr);
    EXPECT_GT(bluePixels(*view.chancesDivider()), 0);
}

TEST_F(InputWindowContentViewTest, PaintsARoundedBackgroundInAFixedPitchFont) {
    showHint();
    InputWindowContentView view(engine.inputWindows);
    show(Decision::make({}, {keyChance(0, {})}));
    view.resize(view.sizeHint());
    // As the user sees it: fonts differ in whether they call themselves fixed-pitch.
    const QFontMetricsF metrics(view.font());
    // 'i' and 'W' are the narrowest and widest in proportional fonts, so equal advances show the
    // font really is fixed-pitch.
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
    EXPECT_EQ(view.font().pointSizeF(), QApplication::font().pointSizeF());

    // Only what the view paints itself: the window around it is translucent.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves out the palette fill, so only the view's
    // own painting reaches the image.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corner is rounded off";
    // Two pixels up from the bottom edge in the middle lies inside the rounded background, which
    // is painted in the palette's window color.
    EXPECT_EQ(image.pixelColor(view.width() / 2, view.height() - 2), view.palette().color(QPalette::Window));

    engine.inputWindows.setCurrentStates(std::nullopt);
    queue.runUntilIdle();
    view.resize(50, 50);
    image = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Pixel (25, 25) is the centre of the 50 by 50 view, where a painted background would show.
    EXPECT_EQ(qAlpha(image.pixel(25, 25)), 0) << "nothing is painted while empty";
}

// A screen reader meets the session as a window named for the leader key that opened it.
TEST_F(InputWindowContentViewTest, TheSessionWindowIsAnnouncedByItsLeaderKey) {
    qt::QtInputWindow window;
    // The window takes the view as its content.
    window.setContent(new InputWindowContentView(engine.inputWindows));
    currentLeaderKey() = HotKey::singleModifier(HotKey::SingleTapModifier::command);
    window.makeKeyAndOrderFront();
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->role(), QAccessible::Window);
    // The name comes from the leader key, a single command modifier, which is shown here as
    // "Super".
    EXPECT_EQ(announced->text(QAccessible::Name), "Key sequence: Super");
    window.orderOut();
    // The leader key is reset so that later tests do not start with one set.
    currentLeaderKey().reset();
}

} // namespace
} // namespace tavlin
