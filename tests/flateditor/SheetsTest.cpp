/*
 * Tests the flat editor's sheets: the Input Monitoring grant sheet, the access check behind it,
 * and the disabled-applications sheet. The grant fixture replaces the shared ListenEventAccess
 * preflight and request hooks with lambdas that answer granted_ and count calls. It counts
 * separately any request made while the sheet is still visible, so a test can tell whether the
 * request waits until the sheet has closed. Each sheet deletes itself on close and is held through
 * a QPointer, so after settle() a test can check that the sheet is gone. The disabled-applications
 * tests read the stored list as raw JSON text from the app-group settings store.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolButton>

#include "FlatEditorHarness.h"
#include "app/ConfigurationWindow.h"
#include "app/SettingsWindow.h"
#include "configwindow/ActionComposeSheet.h"
#include "configwindow/ConfigurationAddHotKeySheet.h"
#include "configwindow/PatternComposeSheet.h"
#include "engine/LeaderKeyHarness.h"
#include "flateditor/ApplicationScopeEditorView.h"
#include "flateditor/DisabledApplicationsView.h"
#include "flateditor/InputMonitoringGrantView.h"
#include "flateditor/SettingsContentView.h"
#include "sandbox/SandboxTestSupport.h"
#include "support/TextFit.h"

namespace tavlin::flateditor {
namespace {

class InputMonitoringGrantViewTest : public test::FlatEditorTest {
protected:
    // The hooks are installed after the base SetUp so they replace whatever it set. Both capture
    // this, so they read and update the fixture's fields for the whole test.
    void SetUp() override {
        FlatEditorTest::SetUp();
        ListenEventAccess::shared().preflight = [this] { return granted_; };
        ListenEventAccess::shared().request = [this] {
            // The bool adds 0 or 1. A deleted sheet leaves the QPointer null, so a request made
            // after the sheet is gone is not counted here.
            requestsWhileShown_ += sheet_ && sheet_->isVisible();
            ++requests_;
            return granted_;
        };
    }

    void open() {
        // Created without a parent and with WA_DeleteOnClose, so closing the sheet deletes it and
        // nulls sheet_. A later open() simply makes a fresh sheet.
        sheet_ = new InputMonitoringGrantView();
        sheet_->setAttribute(Qt::WA_DeleteOnClose);
        sheet_->open();
        // Polls for up to 20000 ms, so every test starts against a sheet that is really shown.
        QTRY_VERIFY_WITH_TIMEOUT(sheet_->isVisible(), 20000);
    }
    // qWait(0) and processEvents run pending events, but deleteLater requests are not carried out
    // by processEvents alone. The explicit DeferredDelete pass does that, so a closed sheet's
    // QPointer is null afterwards.
    void settle() {
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The answer given by both hooks; tests flip it to act as access being granted elsewhere.
    bool granted_ = false;
    // Counts every request, whether or not a sheet is shown.
    int requests_ = 0;
    // Counts only the requests made while the sheet was still visible; tests expect 0.
    int requestsWhileShown_ = 0;
    QPointer<InputMonitoringGrantView> sheet_;
};

// When access is already on, the button shows the "on" text and is disabled. Done then closes and
// deletes the sheet, and no request is ever made.
TEST_F(InputMonitoringGrantViewTest, grantedShowsADisabledButton) {
    granted_ = true;
    open();
    EXPECT_EQ(sheet_->grantButton()->text(), "Input Monitoring On");
    EXPECT_FALSE(sheet_->grantButton()->isEnabled());
    QTest::mouseClick(sheet_->doneButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(sheet_);
    EXPECT_EQ(requests_, 0);
}

// The button text comes from the preflight answer read when the sheet opened. Setting granted_
// later and running an event pass leaves the "Turn On" text in place.
TEST_F(InputMonitoringGrantViewTest, grantingAsksOnceAfterTheSheetIsGone) {
    open();
    EXPECT_EQ(sheet_->grantButton()->text(), "Turn On Input Monitoring");
    ASSERT_TRUE(sheet_->grantButton()->isEnabled());
    // Granted elsewhere meanwhile: the sheet does not look again.
    granted_ = true;
    QTest::qWait(0);
    EXPECT_EQ(sheet_->grantButton()->text(), "Turn On Input Monitoring");
    QTest::mouseClick(sheet_->grantButton(), Qt::LeftButton);
    // The request comes some time after the click, so the count is polled rather than read at
    // once.
    QTRY_COMPARE_WITH_TIMEOUT(requests_, 1, 20000);
    settle();
    EXPECT_EQ(requests_, 1);
    // Exactly one request was made, and it was made only after the sheet was no longer visible.
    EXPECT_EQ(requestsWhileShown_, 0);
}

// Each dismissal uses its own sheet, because the first one is deleted on close. Neither dismissal
// asks for access.
TEST_F(InputMonitoringGrantViewTest, doneAndEscapeAskNothing) {
    open();
    QTest::mouseClick(sheet_->doneButton(), Qt::LeftButton);
    settle();
    open();
    QTest::keyClick(sheet_, Qt::Key_Escape);
    settle();
    EXPECT_EQ(requests_, 0);
}

// Return and Enter press the focused button, as Space does.
TEST_F(InputMonitoringGrantViewTest, returnPressesTheFocusedButton) {
    open();
    // TabFocusReason gives the button focus as keyboard navigation would, so the key goes to the
    // focused button.
    sheet_->doneButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet_->doneButton(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(sheet_);
    EXPECT_EQ(requests_, 0);
    open();
    sheet_->grantButton()->setFocus(Qt::TabFocusReason);
    // Qt::Key_Enter is the keypad key, unlike Key_Return above, so both keys are covered. The
    // grant press both makes the request and closes the sheet.
    QTest::keyClick(sheet_->grantButton(), Qt::Key_Enter);
    QTRY_COMPARE_WITH_TIMEOUT(requests_, 1, 20000);
    settle();
    EXPECT_FALSE(sheet_);
}

// Without a fake, the sheet's answer is whether the observer of all input really runs: a monitor
// that may listen is not enough while the observer is off or cannot start.
TEST(ListenEventAccessTest, isOnOnlyWhileTheObserverRuns) {
    // Uses no fake hooks, so preflight is the real check. The monitor first refuses to start its
    // observer, so a handler alone leaves the answer off. Once the observer may start, a second
    // handler turns it on. After the removal call it is off again.
    test::FakeKeyboardEventMonitor monitor;
    monitor.observerCanStart = false;
    Engine engine;
    const Engine::Installation installed(engine);
    auto& manager = engine.keyEvents;
    manager.setMonitor(&monitor);
    const auto listening = [] { return ListenEventAccess::shared().preflight(); };
    manager.addKeyEventHandler(true, [](std::uint32_t, std::uint32_t, bool) {});
    EXPECT_FALSE(listening());
    monitor.observerCanStart = true;
    manager.addKeyEventHandler(true, [](std::uint32_t, std::uint32_t, bool) {});
    EXPECT_TRUE(listening());
    manager.removeKeyEventHanlder();
    EXPECT_FALSE(listening());
}

// A listed application in front releases the leader keys, the observer with them; that changes
// nothing the user granted, so the answer stays (the list's button must not flip).
class ListenEventAccessLeaderKeysTest : public test::LeaderKeyTest {};

TEST_F(ListenEventAccessLeaderKeysTest, staysOnWhileTheLeaderKeysAreReleasedForAListedApplication) {
    // One key chance and a single-tap option hot key are enough to give the leader keys something
    // to do.
    writeConfiguration(Decision::make({}, {test::keyChance(11, {})}),
                       {HotKey::singleModifier(HotKey::SingleTapModifier::option)});
    // The path set here is the one the running application below will have.
    settings::setStringList(settings::keys::disabledApplications, {"/apps/listed.desktop"});
    reloadLeaderKeys(false);
    const auto listening = [] { return ListenEventAccess::shared().preflight(); };
    // The check must be on before the application switch, or the later check would prove nothing.
    ASSERT_TRUE(listening());
    RunningApplication listed;
    listed.bundlePath = "/apps/listed.desktop";
    leaderKeysFollowActiveApplication(listed);
    // Confirms the observer really was stopped by the switch, so the check after it tests the case
    // that matters.
    ASSERT_FALSE(monitor.observer);
    EXPECT_TRUE(listening());
}

// Goes through the settings list. Its opener button is found by its text, the sheet is found as a
// child of the view, and the answer is expected to be read again on window activation, not on the
// sheet's close.
TEST_F(InputMonitoringGrantViewTest, theListOpensItAndReadsTheStateAgainWhenItsWindowIsActive) {
    SettingsContentView view;
    view.show();
    QPushButton* opener = nullptr;
    for (auto* button : view.findChildren<QPushButton*>())
        if (button->text() == "Turn On Input Monitoring") opener = button;
    ASSERT_TRUE(opener);
    QTest::mouseClick(opener, Qt::LeftButton);
    InputMonitoringGrantView* sheet = view.findChild<InputMonitoringGrantView*>();
    ASSERT_TRUE(sheet);
    QTRY_VERIFY_WITH_TIMEOUT(sheet->isVisible(), 20000);
    // Set before the click, so both the request and the later preflight answer that access is on.
    granted_ = true;
    QTest::mouseClick(sheet->grantButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(requests_, 1, 20000);
    settle();
    // The list's window, active again, reads the state again.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, 20000));
    EXPECT_EQ(opener->text(), "Input Monitoring On");
}

class DisabledApplicationsViewTest : public test::SandboxTest {
protected:
    // One offscreen application is created for the whole suite, before any widget is made.
    static void SetUpTestSuite() { test::offscreenApplication(); }
    static std::string stored() {
        return settings::appGroupStore()->string(settings::keys::disabledApplications).value_or("<none>");
    }
};

TEST_F(DisabledApplicationsViewTest, emptyListHasNothingSelectedAndNoSuggestions) {
    // The first list holds the listed paths and the second holds the suggestions. With no
    // suggestions, no suggestion list is built at all, so suggestionList() is null.
    DisabledApplicationsView sheet({}, {});
    EXPECT_EQ(sheet.applicationList()->count(), 0);
    EXPECT_FALSE(sheet.removeButton()->isEnabled());
    EXPECT_FALSE(sheet.suggestionList());
    QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
    EXPECT_EQ(stored(), "[]");
}

// b is listed and a, c are suggested. Both clicks hit row 0, so a is added twice, giving b, a, a.
// The rows stay in the suggestion list after being added.
TEST_F(DisabledApplicationsViewTest, suggestionsAddRowsAndDoneStoresEachOnce) {
    DisabledApplicationsView sheet({"/apps/b.desktop"}, {"/apps/a.desktop", "/apps/c.desktop"});
    sheet.show();
    ASSERT_TRUE(sheet.suggestionList());
    ASSERT_EQ(sheet.suggestionList()->count(), 2);
    // The accessible text is the file name, a newline, then the full path.
    EXPECT_EQ(sheet.suggestionList()->item(0)->data(Qt::AccessibleTextRole).toString(), "a.desktop\n/apps/a.desktop");
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(sheet.suggestionList()->viewport(), Qt::LeftButton, {},
                          sheet.suggestionList()->visualItemRect(sheet.suggestionList()->item(0)).center());
    EXPECT_EQ(sheet.applicationList()->count(), 3);
    EXPECT_EQ(sheet.applicationList()->item(0)->toolTip(), "/apps/b.desktop");
    // Adding rows does not move the current row away from the first listed path.
    EXPECT_EQ(sheet.applicationList()->currentRow(), 0);
    QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
    // The paths are stored as JSON with each slash escaped. The second a is dropped, and the order
    // of first appearance is kept.
    EXPECT_EQ(stored(), R"(["\/apps\/b.desktop","\/apps\/a.desktop"])");
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(DisabledApplicationsViewTest, returnOrSpaceAddsTheCurrentSuggestion) {
    DisabledApplicationsView sheet({"/apps/b.desktop"}, {"/apps/a.desktop", "/apps/c.desktop"});
    sheet.show();
    QListWidget* suggestions = sheet.suggestionList();
    suggestions->setFocus();
    suggestions->setCurrentRow(0);
    QTest::keyClick(suggestions, Qt::Key_Return);
    suggestions->setCurrentRow(1);
    QTest::keyClick(suggestions, Qt::Key_Space);
    // Return added row 0 (a) and Space added row 1 (c). Neither key closes the sheet.
    EXPECT_EQ(sheet.state().applicationPaths,
              (std::vector<std::string>{"/apps/b.desktop", "/apps/a.desktop", "/apps/c.desktop"}));
    EXPECT_TRUE(sheet.isVisible());
}

// Return and Enter press the focused button, the tool buttons' "minus" as "Done".
TEST_F(DisabledApplicationsViewTest, returnPressesTheFocusedButton) {
    DisabledApplicationsView sheet({"/apps/b.desktop", "/apps/c.desktop"}, {"/apps/a.desktop"});
    sheet.show();
    sheet.removeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet.removeButton(), Qt::Key_Return);
    // The first listed row is the current one when the sheet opens, so Return on the minus button
    // removes b and leaves c.
    EXPECT_EQ(sheet.state().applicationPaths, std::vector<std::string>{"/apps/c.desktop"});
    // Held down, it presses once, as Space does.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(sheet.removeButton(), &repeat);
    EXPECT_EQ(sheet.state().applicationPaths, std::vector<std::string>{"/apps/c.desktop"});
    sheet.applicationList()->setFocus(Qt::TabFocusReason);
    // Return inside the list must not reach the Done button. The sheet stays open and nothing is
    // stored.
    QTest::keyClick(sheet.applicationList(), Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(stored(), "<none>");
    sheet.doneButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet.doneButton(), Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(stored(), R"(["\/apps\/c.desktop"])");
}

// Opened from the keyboard, the sheet shows where the focus is from the start, on either list.
TEST_F(DisabledApplicationsViewTest, bothListsShowTheFocus) {
    DisabledApplicationsView sheet({"/apps/b.desktop"}, {"/apps/a.desktop"});
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    // Pixels in the highlight colour at the left edge of the list, half-way down.
    const auto ring = [](QListWidget* list) {
        const QImage image = list->grab().toImage();
        int count = 0;
        // Compares the first six columns at half height with the palette's highlight colour. A
        // focused list must light at least two of them, and the same list with focus cleared must
        // light none.
        for (int x = 0; x < 6; ++x)
            count += image.pixelColor(x, image.height() / 2) == list->palette().color(QPalette::Highlight);
        return count;
    };
    for (QListWidget* list : {sheet.applicationList(), sheet.suggestionList()}) {
        list->setFocus();
        ASSERT_TRUE(list->hasFocus());
        EXPECT_GE(ring(list), 2) << list->accessibleName().toStdString();
        list->clearFocus();
        EXPECT_EQ(ring(list), 0) << list->accessibleName().toStdString();
    }
}

// Only Done writes. Removing the row and then pressing Escape stores nothing, and neither does
// closing a second sheet through close().
TEST_F(DisabledApplicationsViewTest, escapeAndTheCloseBoxStoreNothing) {
    DisabledApplicationsView sheet({"/apps/b.desktop"}, {});
    sheet.show();
    QTest::mouseClick(sheet.removeButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.applicationList()->count(), 0);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(stored(), "<none>");
    DisabledApplicationsView again({"/apps/b.desktop"}, {});
    again.show();
    again.close();
    EXPECT_EQ(stored(), "<none>");
}

TEST_F(DisabledApplicationsViewTest, bothGroupTitlesShowEveryLine) {
    // Each list gets one path, so both groups are shown with their titles.
    DisabledApplicationsView sheet({"/a"}, {"/b"});
    sheet.show();
    test::expectGroupTitlesWhole(sheet);
}

// Removing the middle of three rows makes the row that followed it (c) current, at the same index
// 1.
TEST_F(DisabledApplicationsViewTest, removingSelectsTheFollowingRow) {
    DisabledApplicationsView sheet({"/a", "/b", "/c"}, {});
    sheet.show();
    sheet.applicationList()->setCurrentRow(1);
    QTest::mouseClick(sheet.removeButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.state().selectedPath, "/c");
    EXPECT_EQ(sheet.applicationList()->currentRow(), 1);
}

TEST_F(DisabledApplicationsViewTest, storedPathsHoldingMarkupAreToolTipsAsWrittenThatLoadNothing) {
    // What a tool tip shows: it guesses the format; here rich text may ask for no resource.
    struct NoResources : QTextDocument {
        // Any resource the document asks for fails the test, so a tooltip that looks like HTML
        // must not load the image it names.
        QVariant loadResource(int, const QUrl& url) override {
            ADD_FAILURE() << url.toString().toStdString();
            return {};
        }
    };
    const auto shown = [](const QString& tip) {
        // Plain-looking text is returned as is; only text Qt takes for rich text goes through the
        // document.
        if (!Qt::mightBeRichText(tip)) return tip;
        NoResources document;
        document.setHtml(tip);
        document.size(); // lays it out, as showing it would
        return document.toPlainText();
    };
    const std::string path = R"(<img src="/dev/zero">)";
    DisabledApplicationsView sheet({path}, {});
    ApplicationScopeEditorView scope({"All", "Only"}, {});
    // Scope index 1 with the path, so the scope editor's list shows that path as a row.
    scope.setScope(1, {path}, std::nullopt);
    // The tooltip must read back exactly as the stored path in both views, not as a rendered
    // image.
    EXPECT_EQ(shown(sheet.applicationList()->item(0)->toolTip()).toStdString(), path);
    EXPECT_EQ(shown(scope.applicationList()->item(0)->toolTip()).toStdString(), path);
}

} // namespace
} // namespace tavlin::flateditor
