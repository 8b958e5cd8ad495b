/*
 * Drives the node-edit commands of the configuration window's content view from menu title to
 * saved file. Each test writes a configuration, selects rows by simulated clicks and runs a
 * command by its title. It then fills in and saves or cancels the action or pattern sheet that
 * opens, and rereads the file from disk to check what was written. File text and backup counts
 * taken before a step show that a cancelled or refused save writes nothing.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

#include "actionediting/SheetFrame.h"
#include "configwindow/ActionComposeSheet.h"
#include "configwindow/ContentViewHarness.h"
#include "configwindow/PatternComposeSheet.h"

namespace tavlin {
namespace {

using namespace test;

// The sheet getters query the view on each call, so they always follow whichever sheet is open at
// that moment.
class CommandsTest : public ContentViewTest {
protected:
    // dynamic_cast gives null both when no sheet is open and when the open one is the other kind,
    // so ASSERT_TRUE on it checks for the expected sheet.
    ActionComposeSheet* actionSheet() { return dynamic_cast<ActionComposeSheet*>(view_->openSheet()); }
    PatternComposeSheet* patternSheet() { return dynamic_cast<PatternComposeSheet*>(view_->openSheet()); }
    // Picks by shown title, so tests do not depend on the order of kinds; a failed ASSERT here
    // returns only from this helper.
    void pickKind(QComboBox* picker, const QString& title) {
        const int index = picker->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        picker->setCurrentIndex(index);
    }
    // Saves the open action sheet as the kind "Open File Manager".
    void saveOpenFileManager() {
        ASSERT_TRUE(actionSheet());
        pickKind(actionSheet()->kindPicker(), "Open File Manager");
        // Save is checked to be enabled first, since a click on a disabled button does nothing and
        // the test would then check an unsaved file.
        ASSERT_TRUE(actionSheet()->saveButton()->isEnabled());
        QTest::mouseClick(actionSheet()->saveButton(), Qt::LeftButton);
    }
    // Takes the shared pointer that stored() returns, so a reread decision can be passed straight
    // in.
    std::vector<std::string> storedTitles(const DecisionPtr& decision) { return titles(*decision); }
};

// smallTreeText's root holds actions a, b, c (rows 0 to 2) and the chances Message m and Key A
// (rows 3 and 4); each add shifts the rows after it.
TEST_F(CommandsTest, EveryAddAndEditCommandGoesThroughItsSheetIntoTheFile) {
    open(smallTreeText());
    choose("Add Root Action");
    saveOpenFileManager();
    EXPECT_EQ(storedTitles(stored()), (std::vector<std::string>{"a", "b", "c", "openFinder"}));
    EXPECT_EQ(backupCount(), 1u);

    // Actions are now a, b, c, openFinder; Above on a puts a new action first, moving c to row 3,
    // and Below on c inserts right after it.
    click(rowAt({0}));
    choose("Add Action Above");
    saveOpenFileManager();
    click(rowAt({3})); // c
    choose("Add Action Below");
    saveOpenFileManager();
    EXPECT_EQ(storedTitles(stored()), (std::vector<std::string>{"openFinder", "a", "b", "c", "openFinder", "openFinder"}));

    // Row 1 is a after the insert above it; its sheet opens on its current kind, and saving
    // replaces it in place at index 1.
    click(rowAt({1})); // a
    choose("Edit Action");
    ASSERT_TRUE(actionSheet());
    EXPECT_EQ(actionSheet()->kindPicker()->currentText(), "Notification");
    saveOpenFileManager();
    EXPECT_EQ(storedTitles(stored())[1], "openFinder");
    // The edited action stays selected as its replacement.
    ASSERT_TRUE(selection_->current() && selection_->current()->action());
    EXPECT_TRUE(tree().isHighlighted(rowAt({1})));

    // A new chance's sheet starts on Key with key code 0, shown as A; saved unchanged, it is
    // appended after the two existing chances.
    choose("Add Root Chance");
    ASSERT_TRUE(patternSheet());
    EXPECT_EQ(patternSheet()->kindPicker()->currentText(), "Key");
    QTest::mouseClick(patternSheet()->saveButton(), Qt::LeftButton);
    ASSERT_EQ(stored()->chances.size(), 3u);
    EXPECT_EQ(stored()->chances[2]->pattern.kind, Pattern::Kind(Pattern::Kind::key{{0}}));

    // Six action rows (0 to 5) and Message m (row 6) put the original Key A at row 7.
    const QModelIndex keyA = rowAt({7});
    ASSERT_EQ(keyA.data().toString(), "• Key: A");
    click(keyA);
    choose("Add Child Action");
    saveOpenFileManager();
    click(rowAt({7}));
    choose("Add Child Chance");
    pickKind(patternSheet()->kindPicker(), "Always Match");
    QTest::mouseClick(patternSheet()->saveButton(), Qt::LeftButton);
    click(rowAt({7}));
    // Above inserts Message hello at root index 1, pushing Key A to index 2 and row 8; Below then
    // puts Always Match at index 3, and the root-added chance ends at index 4.
    choose("Add Pattern (Chance) Above");
    pickKind(patternSheet()->kindPicker(), "Message");
    QTest::keyClicks(patternSheet()->regexField(), "hello");
    QTest::mouseClick(patternSheet()->saveButton(), Qt::LeftButton);
    click(rowAt({8})); // key A, moved down by one
    choose("Add Pattern (Chance) Below");
    pickKind(patternSheet()->kindPicker(), "Always Match");
    QTest::mouseClick(patternSheet()->saveButton(), Qt::LeftButton);

    const auto root = stored();
    ASSERT_EQ(root->chances.size(), 5u);
    EXPECT_EQ(root->chances[1]->pattern.kind, Pattern::Kind(Pattern::Kind::message{"hello"}));
    EXPECT_EQ(root->chances[2]->pattern.kind, Pattern::Kind(Pattern::Kind::key{{0}}));
    EXPECT_TRUE(root->chances[3]->pattern.kind.get<Pattern::Kind::alwaysMatch>());
    const auto& childOfA = *root->chances[2]->decision;
    // Key A's decision already held one openFinder; Add Child Action appended the second, and Add
    // Child Chance put Always Match after Key B.
    EXPECT_EQ(storedTitles(root->chances[2]->decision), (std::vector<std::string>{"openFinder", "openFinder"}));
    ASSERT_EQ(childOfA.chances.size(), 2u);
    EXPECT_TRUE(childOfA.chances[1]->pattern.kind.get<Pattern::Kind::alwaysMatch>());
}

// Chance 1 of the small tree is Key A at row 4, whose subtree holds an action and the chance Key
// B.
TEST_F(CommandsTest, EditingAPatternKeepsTheChanceAndItsSubtree) {
    open(smallTreeText());
    const ChancePtr chance = model_->rootDecision()->chances[1];
    // Set on the model's object without saving, so the test can see that saving an edited pattern
    // clears it.
    chance->pattern.patternDescription = "described";
    click(rowAt({4}));
    // Double-clicking a chance row opens its pattern sheet, as Edit Pattern does.
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, centre(rowAt({4})));
    ASSERT_TRUE(patternSheet());
    EXPECT_TRUE(patternSheet()->keyPicker()->isVisible());
    EXPECT_EQ(patternSheet()->keyPicker()->currentText(), "A");
    pickKind(patternSheet()->kindPicker(), "Message");
    QTest::keyClicks(patternSheet()->regexField(), "(open");
    // The compiler's reason shows, and the expression is saved as typed.
    EXPECT_TRUE(patternSheet()->regexProblem()->isVisible());
    EXPECT_FALSE(patternSheet()->regexProblem()->text().isEmpty());
    ASSERT_TRUE(patternSheet()->saveButton()->isEnabled());
    QTest::mouseClick(patternSheet()->saveButton(), Qt::LeftButton);
    // Pointer equality: the new pattern goes into the same chance object, so its subtree and
    // identifier stay as they were.
    EXPECT_EQ(model_->rootDecision()->chances[1], chance);
    EXPECT_EQ(chance->pattern.kind, Pattern::Kind(Pattern::Kind::message{"(open"}));
    EXPECT_FALSE(chance->pattern.patternDescription);
    EXPECT_EQ(stored()->chances[1]->decision->chances.size(), 1u);
    // Still selected, the chance keeps its identifier.
    EXPECT_EQ(selection_->current()->chance()->chanceID, chance->id);
}

// Key codes 0 and 11 read as A and B; with two keys the picker is hidden and the list shows them,
// and saving untouched keeps both codes.
TEST_F(CommandsTest, SeveralKeysAreShownAsAListAndKept) {
    open(R"({"hotKeys": [], "decision": {"actions": [], "chances": [
      {"pattern": {"key": {"allowedKeyCodes": [0, 11]}}, "decision": {"actions": [], "chances": []}}]}})");
    click(rowAt({0}));
    choose("Edit Pattern");
    ASSERT_TRUE(patternSheet());
    EXPECT_FALSE(patternSheet()->keyPicker()->isVisible());
    EXPECT_EQ(patternSheet()->keyList()->text(), "[\"A\", \"B\"]");
    QTest::mouseClick(patternSheet()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(stored()->chances[0]->pattern.kind, Pattern::Kind(Pattern::Kind::key{{0, 11}}));
}

TEST_F(CommandsTest, DeletesFromTheContextMenuClearTheSelectionAndBackUpOnce) {
    open(smallTreeText());
    click(rowAt({4}));
    // Deleting Key A removes one of the two root chances with its subtree, leaving three action
    // rows and Message m: four top-level rows.
    triggerContextEntry("DELETE Pattern (Chance)");
    EXPECT_FALSE(selection_->current());
    EXPECT_EQ(stored()->chances.size(), 1u);
    EXPECT_EQ(backupCount(), 1u);
    EXPECT_EQ(rows().rowCount(), 4);
}

TEST_F(CommandsTest, AStaleSelectionDeletesTheItemItNames) {
    open(smallTreeText());
    click(rowAt({2})); // c
    // Another edit (a drop, say) puts an action where c was.
    model_->applyChange([&] {
        model_->rootDecision()->actions.insert(model_->rootDecision()->actions.begin() + 2, Action(Action::Kind::openFinder{}));
    });
    // The selection was taken on c at index 2; after the insert c sits at 3, yet Delete Action
    // removes c, not the openFinder now at 2.
    choose("Delete Action");
    EXPECT_EQ(storedTitles(stored()), (std::vector<std::string>{"a", "b", "openFinder"}));
}

// What was just added is scrolled to, wherever it lands; a row inside a folded chance is
// unfolded.
TEST_F(CommandsTest, AnAddedActionOrChanceIsShown) {
    // Forty notifications n0 to n39 fill rows 0 to 39, pushing Key A to row 40, out of view in the
    // 700 by 500 window.
    std::string actions;
    for (int i = 0; i < 40; ++i)
        actions += std::string(i ? "," : "") + R"({"notification": {"title": "n)" + std::to_string(i) + R"("}})";
    open(R"({"hotKeys": [], "decision": {"actions": [)" + actions + R"(], "chances": [
      {"pattern": {"key": {"allowedKeyCodes": [0]}}, "decision": {"actions": [{"openFinder": {}}], "chances": []}}]}})");
    // A row counts as shown only when its whole rectangle lies inside the viewport; an invalid
    // index never counts.
    const auto shown = [&](const QModelIndex& index) {
        return index.isValid() && tree().viewport()->rect().contains(tree().visualRect(index));
    };
    ASSERT_FALSE(shown(rowAt({40})));

    choose("Add Root Action");
    saveOpenFileManager();
    ASSERT_EQ(titleOf(model_->rootDecision()->actions[40]), "openFinder");
    EXPECT_TRUE(shown(rowAt({40})));

    tree().scrollToTop();
    choose("Add Root Chance");
    QTest::mouseClick(patternSheet()->saveButton(), Qt::LeftButton);
    ASSERT_EQ(model_->rootDecision()->chances.size(), 2u);
    // Rows now run to 41 actions, Key A at 41 and the new chance at 42; the view scrolled back
    // down to it from the top.
    EXPECT_TRUE(shown(rowAt({42})));

    // With Key A folded and the view at the top, the new child at {41, 1}, after the existing
    // openFinder, shows only if the view unfolds and scrolls to it.
    const QModelIndex keyA = rowAt({41});
    tree().collapse(keyA);
    click(keyA);
    tree().scrollToTop();
    choose("Add Child Action");
    saveOpenFileManager();
    EXPECT_TRUE(tree().isExpanded(rowAt({41})));
    EXPECT_TRUE(shown(rowAt({41, 1})));
}

TEST_F(CommandsTest, ASheetOpenedBeforeAReloadSavesNothing) {
    open(smallTreeText());
    click(rowAt({0}));
    choose("Edit Action");
    ASSERT_TRUE(actionSheet());
    QPointer<ActionComposeSheet> sheet = actionSheet();
    // File text and backup count are read after the reload, so only the later save is measured.
    model_->reloadConfigurationFile();
    const std::string before = fileText();
    const auto backups = backupCount();
    diag::Capture capture;
    pickKind(sheet->kindPicker(), "Open File Manager");
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{""}));
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(backupCount(), backups);
}

// Root chances are Message m (holding Always Match and Key B) then Key A; after sorting, key
// patterns are expected first at both levels.
TEST_F(CommandsTest, SortAsksAndOnlyConfirmSortsEveryLevel) {
    open(R"({"hotKeys": [], "decision": {"actions": [], "chances": [
      {"pattern": {"message": {"regex": "m"}}, "decision": {"actions": [], "chances": [
        {"pattern": {"alwaysMatch": {}}, "decision": {"actions": [], "chances": []}},
        {"pattern": {"key": {"allowedKeyCodes": [11]}}, "decision": {"actions": [], "chances": []}}]}},
      {"pattern": {"key": {"allowedKeyCodes": [0]}}, "decision": {"actions": [], "chances": []}}]}})");
    const std::string before = fileText();
    int asked = 0;
    // The question is replaced by a callback that counts how often it is asked and answers no.
    ConfigurationWindowContentView::setSortConfirmer([&](QWidget*, std::function<void(bool)> answer) {
        ++asked;
        answer(false);
    });
    choose("Sort All > By Pattern");
    // Waited for with a timeout, since the confirmer may be called on a later turn of the event
    // loop.
    QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 30000);
    EXPECT_EQ(fileText(), before);

    ConfigurationWindowContentView::setSortConfirmer([&](QWidget*, std::function<void(bool)> answer) {
        ++asked;
        answer(true);
    });
    choose("Sort All > By Pattern");
    QTRY_COMPARE_WITH_TIMEOUT(asked, 2, 30000);
    // Root has no actions, so row 0 is the first chance, now Key A.
    const auto root = stored();
    EXPECT_TRUE(root->chances[0]->pattern.kind.get<Pattern::Kind::key>());
    EXPECT_TRUE(root->chances[1]->decision->chances[0]->pattern.kind.get<Pattern::Kind::key>());
    EXPECT_EQ(textAt({0}), "• Key: A");
}

// Sorting cannot be undone: Return, like Escape, leaves the tree as it is.
TEST_F(CommandsTest, TheSortQuestionCancelsByDefault) {
    open(smallTreeText());
    std::optional<bool> answer;
    view_->confirmSort([&](bool confirmed) { answer = confirmed; });
    // The test waits until the box is the active modal widget before pressing keys into it.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 30000);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "The configuration will be sorted by pattern.");
    EXPECT_EQ(box->defaultButton()->text(), "Cancel");
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30000);
    EXPECT_FALSE(*answer);
}

// Return and Enter press the focused button: on Cancel they cancel and nothing is written; where
// no button has the focus they press the default one, Save in a sheet, Cancel in the question.
TEST_F(CommandsTest, ReturnPressesTheFocusedButtonOfEverySheet) {
    open(smallTreeText());
    const std::string before = fileText();
    click(rowAt({0}));
    choose("Edit Action");
    // Held in a QPointer, which turns null if closing deletes the sheet; the wait below accepts
    // either deletion or hiding.
    QPointer<SheetFrame> sheet = dynamic_cast<SheetFrame*>(view_->openSheet());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    sheet->cancelButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet->cancelButton(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet || !sheet->isVisible(), 30000);
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(backupCount(), 0u);
    click(rowAt({0}));
    choose("Edit Action");
    ASSERT_TRUE(actionSheet());
    // With the focus on the kind picker, Enter goes to Save; the single backup shows that it
    // saved.
    actionSheet()->kindPicker()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(actionSheet()->kindPicker(), Qt::Key_Enter);
    QTRY_VERIFY_WITH_TIMEOUT(!view_->openSheet(), 30000);
    EXPECT_EQ(backupCount(), 1u);

    std::optional<bool> answer;
    view_->confirmSort([&](bool confirmed) { answer = confirmed; });
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 30000);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Confirm") confirm = button;
    ASSERT_TRUE(confirm);
    // Focus on Confirm takes precedence over the default Cancel, so Return answers yes.
    confirm->setFocus(Qt::TabFocusReason);
    QTest::keyClick(confirm, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30000);
    EXPECT_TRUE(*answer);
}

TEST_F(CommandsTest, AKindNotOfferedNowIsEditedUnderABlankChoice) {
    open(R"({"hotKeys": [], "decision": {"actions": [{"continueFromInterruption": {"delay": 2}}], "chances": []}})");
    click(rowAt({0}));
    choose("Edit Action");
    ASSERT_TRUE(actionSheet());
    // The picker does not list continueFromInterruption, so it shows no choice (index -1) while
    // the sheet keeps the kind and its delay of 2 for saving.
    EXPECT_EQ(actionSheet()->kindPicker()->currentIndex(), -1);
    EXPECT_EQ(actionSheet()->currentKind(), ActionConfigurationKind::continueFromInterruption);
    ASSERT_TRUE(actionSheet()->saveButton()->isEnabled());
    QTest::mouseClick(actionSheet()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(stored()->actions[0].kind, Action::Kind(Action::Kind::continueFromInterruption{2}));
}

TEST_F(CommandsTest, ALoadErrorTurnsEveryCommandIntoAnAlert) {
    AlertRecorder alerts;
    // An array in place of an object fails to load, so the model holds an error; the command then
    // raises an alert naming the menu item instead of opening a sheet.
    open("[]");
    choose("Add Root Action");
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].first, "Failed to execute the menu item: Add Root Action");
    EXPECT_FALSE(view_->openSheet());
}

TEST_F(CommandsTest, TheActionSheetKeepsValuesAcrossKindsAndShowsWhatItCannotEdit) {
    open(R"({"hotKeys": [], "decision": {"actions": [{"reWaitTriggerKeys": {}}, {"sleep": {}}], "chances": []}})");
    click(rowAt({0}));
    choose("Edit Action");
    ASSERT_TRUE(actionSheet());
    // A kind the sheet cannot edit gets no Save button at all, and a label is shown instead.
    EXPECT_FALSE(actionSheet()->saveButton());
    EXPECT_TRUE(actionSheet()->findChild<QLabel*>() != nullptr);
    QTest::mouseClick(actionSheet()->cancelButton(), Qt::LeftButton);

    choose("Add Root Action");
    auto* sheet = actionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->kindPicker()->currentText(), "Open URL");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // Return does nothing while Save is disabled.
    QTest::keyClick(sheet->descriptionField(), Qt::Key_Return);
    EXPECT_EQ(view_->openSheet(), sheet);
    pickKind(sheet->kindPicker(), "Notification");
    // Writes the notification's parameters straight into the sheet's per-kind store; paramsChanged
    // then updates Save as typing would.
    sheet->params()[ActionConfigurationKind::notification] = actionparams::notification{"typed"};
    sheet->paramsChanged();
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    pickKind(sheet->kindPicker(), "Open URL");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // Switching back to Notification finds the parameters typed before, so Save works again and
    // writes title typed.
    pickKind(sheet->kindPicker(), "Notification");
    // The preview renders the Markdown without its asterisks; the image pointing at /dev/zero must
    // not be read, or the preview would never finish.
    QTest::keyClicks(sheet->descriptionField(), "**hi** ![x](/dev/zero)");
    QTRY_VERIFY_WITH_TIMEOUT(sheet->descriptionPreview()->toPlainText().contains("hi"), 30000);
    EXPECT_FALSE(sheet->descriptionPreview()->toPlainText().contains("**"));
    QTest::keyClick(sheet->descriptionField(), Qt::Key_Return);
    const auto root = stored();
    ASSERT_EQ(root->actions.size(), 3u);
    EXPECT_EQ(root->actions[2].kind, Action::Kind(Action::Kind::notification{"typed"}));
    EXPECT_EQ(root->actions[2].actionDescription, "**hi** ![x](/dev/zero)");

    // A new sheet closes the open one first.
    choose("Add Root Action");
    QPointer<QDialog> first = view_->openSheet();
    choose("Add Root Chance");
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 30000);
    ASSERT_TRUE(patternSheet());
    // Escape cancels the pattern sheet, so no chance is written.
    QTest::keyClick(patternSheet(), Qt::Key_Escape);
    EXPECT_EQ(stored()->chances.size(), 0u);
}

} // namespace
} // namespace tavlin
