/*
 * Checks what the configuration window exposes through Qt's accessibility interfaces: the tree's
 * children as its visible rows, a regex problem as text and description, pickers named by their
 * labels, the modifier radio buttons, and the leader-key list with its add button. Each test opens
 * the window or builds widgets directly, fetches interfaces with the accessible helper, and
 * compares roles, names, values, states and child order with what the widgets show.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "actionediting/ConfigurationLeaderKeyView.h"
#include "configwindow/ActionComposeSheet.h"
#include "configwindow/ConfigurationAddHotKeySheet.h"
#include "configwindow/ConfigurationHotKeyRow.h"
#include "configwindow/ContentViewHarness.h"
#include "configwindow/LeaderKeyColumn.h"
#include "configwindow/PatternComposeSheet.h"
#include "engine/HotKeyManager.h"
#include "platform/keys/KeyboardEvents.h"
#include "support/Accessible.h"

namespace tavlin {
namespace {

using namespace test;

// The configuration window as a screen reader walks it.
using ScreenReaderTest = ContentViewTest;

TEST_F(ScreenReaderTest, TheTreesChildrenAreItsRowsInTheOrderShown) {
    open(smallTreeText());
    QAccessibleInterface* rowList = accessible(&tree());
    int position = 0;
    // Walks the visible rows from the first with indexBelow; the nth row must be child n, named by
    // its accessible text role, and indexOfChild must give n back.
    for (QModelIndex index = rowAt({0}); index.isValid(); index = tree().indexBelow(index), ++position) {
        QAccessibleInterface* row = rowList->child(position);
        ASSERT_TRUE(row) << position;
        EXPECT_EQ(row->text(QAccessible::Name), index.data(Qt::AccessibleTextRole).toString());
        EXPECT_EQ(rowList->indexOfChild(row), position);
    }
    EXPECT_EQ(rowList->childCount(), position);
    // A collapsed chance takes its rows out.
    tree().collapse(rowAt({4}));
    // Collapsing the chance at top-level row 4 removes its children from the count, and child 4 no
    // longer reports expanded.
    EXPECT_EQ(rowList->childCount(), position - rows().rowCount(rowAt({4})));
    EXPECT_FALSE(rowList->child(4)->state().expanded);
}

TEST_F(ScreenReaderTest, AnInvalidExpressionIsExplainedInWordsAndInFull) {
    open(smallTreeText());
    choose("Add Root Chance");
    auto* sheet = dynamic_cast<PatternComposeSheet*>(view_->openSheet());
    ASSERT_TRUE(sheet);
    // The Message kind uses the regex field; typing (open leaves a parenthesis unclosed.
    sheet->kindPicker()->setCurrentIndex(sheet->kindPicker()->findText("Message"));
    QTest::keyClicks(sheet->regexField(), "(open");
    QLabel* problem = sheet->regexProblem();
    EXPECT_TRUE(problem->text().contains("a parenthesis is not closed")) << problem->text().toStdString();
    // The same problem text is the label's name and the field's description, so a reader reaches
    // it from the field too.
    EXPECT_EQ(accessible(problem)->text(QAccessible::Name), problem->text());
    EXPECT_EQ(accessible(sheet->regexField())->text(QAccessible::Description), problem->text());
    // All of its lines shown, once the sheet has laid itself out again.
    QTRY_VERIFY_WITH_TIMEOUT(problem->height() >= problem->heightForWidth(problem->width()), 20000);
    // Waits up to 20 seconds for the label to grow tall enough for its wrapped text, then closing
    // the parenthesis makes the expression valid and hides the problem.
    QTest::keyClicks(sheet->regexField(), ")");
    EXPECT_FALSE(problem->isVisible());
}

// Each picker is read by its label, not by its current item; the item is its value.
TEST_F(ScreenReaderTest, PickersAreNamedByTheirLabels) {
    // The name must be the picker's label and the value its current text.
    const auto check = [](QComboBox* box, const QString& name) {
        ASSERT_TRUE(box);
        EXPECT_EQ(accessible(box)->text(QAccessible::Name), name) << box->currentText().toStdString();
        EXPECT_EQ(accessible(box)->text(QAccessible::Value), box->currentText());
    };
    open(smallTreeText());
    click(rowAt({4}));
    choose("Edit Pattern");
    auto* pattern = dynamic_cast<PatternComposeSheet*>(view_->openSheet());
    ASSERT_TRUE(pattern);
    check(pattern->kindPicker(), "Kind");
    check(pattern->keyPicker(), "Key");
    // Escape closes the pattern sheet before the action sheet is opened.
    QTest::keyClick(pattern, Qt::Key_Escape);

    click(rowAt({0}));
    choose("Edit Action");
    auto* action = dynamic_cast<ActionComposeSheet*>(view_->openSheet());
    ASSERT_TRUE(action);
    check(action->kindPicker(), "Kind");
}

TEST_F(ScreenReaderTest, TheFourModifiersAreRadioButtons) {
    // Built with no report callback; only roles and checked states are read.
    ConfigurationLeaderKeyView editor(shortcutkit::Name("t"), HotKey::singleModifier(HotKey::SingleTapModifier::shift), nullptr,
                                      nullptr);
    // Each of the four modifiers must be a radio button, and only shift is checked.
    for (const auto modifier : allSingleTapModifiers) {
        EXPECT_EQ(accessible(editor.modifierButton(modifier))->role(), QAccessible::RadioButton);
        EXPECT_EQ(accessible(editor.modifierButton(modifier))->state().checked, modifier == HotKey::SingleTapModifier::shift);
    }
}

TEST_F(ScreenReaderTest, LeaderKeysAreListItemsAndClickToAddMoreIsAButtonThatPresses) {
    open(R"({"hotKeys": [{"combo": {"info": {"keyCode": 17, "modifiersCode": 6144}}},
                          {"combo": {"info": {"keyCode": 11, "modifiersCode": 6144}}}],
             "decision": {"actions": [], "chances": []}})");
    LeaderKeyColumn* column = nullptr;
    for (QWidget* widget : view_->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<LeaderKeyColumn*>(widget)) column = found;
    ASSERT_TRUE(column);
    ASSERT_EQ(column->rows().size(), 2u);
    for (ConfigurationHotKeyRow* row : column->rows()) {
        EXPECT_EQ(accessible(row)->role(), QAccessible::ListItem);
        EXPECT_EQ(accessible(row)->text(QAccessible::Name), row->textLabel()->text());
    }
    QAccessibleInterface* addMore = accessible(column->addMoreLabel());
    EXPECT_EQ(addMore->role(), QAccessible::Button);
    EXPECT_EQ(addMore->text(QAccessible::Name), "Click to add more");
    ASSERT_TRUE(addMore->actionInterface());
    // Pressing the add button through its accessible action opens the add sheet, as a click does.
    addMore->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(column->addSheet());
}

// However many keys there are, and however they are held for painting, a screen reader meets
// one list: the add link, then every key in order, each with that list as its parent.
TEST_F(ScreenReaderTest, LeaderKeysAreOneListHoweverMany) {
    // Counts from 2 to 4200; each count builds its own model, manager and column.
    for (const std::uint32_t count : {2u, 64u, 300u, 4200u}) {
        SCOPED_TRACE(count);
        std::vector<HotKey> hotKeys;
        for (std::uint32_t index = 0; index < count; ++index) hotKeys.push_back(HotKey::combo(index % 50, carbon::command));
        ConfigurationWindowModel model(std::make_shared<Configuration>(std::nullopt, hotKeys, Decision::make()));
        HotKeyManager manager;
        LeaderKeyColumn column(model, manager);
        QTRY_COMPARE(column.rows().size(), hotKeys.size());
        // The list is the add link's parent, with role Client: child 0 is the link, children 1 to
        // count are the rows, and the next index gives null.
        QAccessibleInterface* list = accessible(column.addMoreLabel()->parentWidget());
        EXPECT_EQ(list->role(), QAccessible::Client);
        ASSERT_EQ(list->childCount(), static_cast<int>(count) + 1);
        EXPECT_EQ(list->child(0)->object(), column.addMoreLabel());
        EXPECT_EQ(list->child(static_cast<int>(count) + 1), nullptr);
        for (std::size_t index = 0; index < count; ++index) {
            QAccessibleInterface* row = accessible(column.rows()[index]);
            // Row i's parent interface is that list, and it is child i + 1 both ways.
            ASSERT_EQ(row->parent(), list) << index;
            ASSERT_EQ(list->indexOfChild(row), static_cast<int>(index) + 1) << index;
            ASSERT_EQ(list->child(static_cast<int>(index) + 1), row) << index;
        }
    }
}

} // namespace
} // namespace tavlin
