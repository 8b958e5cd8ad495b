/*
 * Checks the content view's pages and its decision tree view through the shared fixture. The page
 * tests cover which page shows for a generated, broken or empty configuration, and when the tree
 * and flat editors are made. The tree tests cover how rows read, highlight, fold and answer mouse
 * and keys, and how descriptions are cut and painted. Most tests write a configuration, read rows
 * by path, then act through clicks, keys or settings and check the model, the saved file and the
 * selection.
 */
#include <gtest/gtest.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QTextDocument>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>

#include "configwindow/ContentViewHarness.h"
#include "model/KeyNames.h"
#include "model/LaidOutText.h"
#include "model/Settings.h"
#include "platform/text/PeopleWords.h"
#include "support/KeyNamesLayout.h"
#include "support/PaintRecorder.h"

namespace tavlin {
namespace {

using namespace test;

using ContentViewPagesTest = ContentViewTest;

TEST_F(ContentViewPagesTest, TheThreePagesFollowTheModel) {
    // An author text that merely contains flat_rows already selects the flat editor page.
    open(R"({"authorInfo": "made from flat_rows here", "hotKeys": [], "decision": {"actions": [], "chances": []}})");
    EXPECT_EQ(view_->pages()->currentWidget(), view_->flatEditorPage());
    EXPECT_FALSE(view_->bottomBar()->isVisible());
}

// The tree editor of a generated configuration, hidden behind the flat list, is neither made nor
// exposed to screen readers, until it is shown.
TEST_F(ContentViewPagesTest, TheTreeEditorIsMadeWhenFirstShown) {
    std::string generated = smallTreeText();
    // Inserted right after the opening brace, so authorInfo becomes the first member of the
    // otherwise unchanged small tree.
    generated.insert(generated.find('{') + 1, R"("authorInfo": "flat_rows",)");
    open(generated);
    EXPECT_EQ(view_->pages()->currentWidget(), view_->flatEditorPage());
    EXPECT_FALSE(view_->treeView());
    // The tree page has no child widgets at all until the tree is first shown.
    EXPECT_TRUE(view_->treePage()->findChildren<QWidget*>().isEmpty());
    // Pointer equality: a load hands back the very tree the window holds.
    EXPECT_EQ(stored(), model_->rootDecision());

    writeFile(configurationFile(), smallTreeText());
    // Reloading a file without flat_rows switches to the tree page, which is made now with its
    // chances unfolded.
    model_->reloadConfigurationFile();
    ASSERT_EQ(view_->pages()->currentWidget(), view_->treePage());
    ASSERT_TRUE(view_->treeView());
    EXPECT_EQ(textAt({0}), "- Notification (title: \"a\")");
    EXPECT_EQ(textAt({4, 1}), "• Key: B");
    EXPECT_TRUE(tree().isExpanded(rowAt({4})));
    EXPECT_NE(stored(), model_->rootDecision()); // edited in place, so no longer shared
}

// Likewise the flat list behind a tree: made once, when a generated configuration shows it.
TEST_F(ContentViewPagesTest, TheFlatEditorIsMadeWhenFirstShown) {
    int made = 0;
    // Counts how often the maker runs; it returns a label parented to the page it is given.
    const auto maker = [&made](QWidget* page) {
        ++made;
        return new QLabel(QStringLiteral("flat list"), page);
    };
    open(smallTreeText());
    // Setting the maker on a window showing the tree does not call it yet.
    view_->setFlatEditorMaker(maker);
    EXPECT_EQ(made, 0);

    std::string generated = smallTreeText();
    generated.insert(generated.find('{') + 1, R"("authorInfo": "flat_rows",)");
    writeFile(configurationFile(), generated);
    model_->reloadConfigurationFile();
    ASSERT_EQ(view_->pages()->currentWidget(), view_->flatEditorPage());
    const auto shown = view_->flatEditorPage()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(shown.size(), 1); // in place of the page's own content
    EXPECT_EQ(shown.front()->text(), QStringLiteral("flat list"));
    // A second reload of the same generated file reuses the flat editor, so the count stays at 1.
    model_->reloadConfigurationFile();
    EXPECT_EQ(made, 1);
}

TEST_F(ContentViewPagesTest, AWindowOpenedOnTheFlatListMakesItAtOnce) {
    open(R"({"authorInfo": "flat_rows", "hotKeys": [], "decision": {"actions": [], "chances": []}})");
    QWidget* made = nullptr;
    // On a window already showing the flat list, setting the maker runs it at once, with the flat
    // page as parent.
    view_->setFlatEditorMaker([&made](QWidget* page) { return made = new QWidget(page); });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parentWidget(), view_->flatEditorPage());
}

// Sessions load the window's decoded tree, shown or not, until the window edits it; the window
// keeps its own tree across the edit and sessions then load the saved one.
TEST_F(ContentViewPagesTest, SessionsShareTheShownTreeUntilItIsEdited) {
    open(smallTreeText());
    ASSERT_TRUE(view_->treeView());
    const auto root = model_->rootDecision();
    EXPECT_EQ(stored(), root);

    // The edit changes the window's tree in place, so rootDecision keeps its pointer while the
    // saved file now loads as a separate tree without c.
    model_->applyChange([&] { root->actions.pop_back(); });
    EXPECT_EQ(model_->rootDecision(), root);
    const auto saved = stored();
    EXPECT_NE(saved, root);
    EXPECT_EQ(titles(*saved), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ContentViewPagesTest, ABrokenFileShowsItsErrorWithUsableFileButtonsAndIsLeftAlone) {
    AlertRecorder alerts;
    // An empty object fails to load, so the error page shows instead of the tree, and the context
    // menu is not offered.
    open("{}");
    EXPECT_EQ(view_->pages()->currentWidget(), view_->errorPage());
    EXPECT_FALSE(view_->errorLabel()->text().isEmpty());
    EXPECT_TRUE(view_->errorLabel()->wordWrap());
    ASSERT_TRUE(view_->bottomBar()->isVisible());
    EXPECT_TRUE(view_->openFileButton()->isEnabled());
    EXPECT_FALSE(view_->makeContextMenu());

    // The recording workspace receives the URL in place of the desktop.
    QTest::mouseClick(view_->openFileButton(), Qt::LeftButton);
    ASSERT_EQ(workspace_.openedURLs.size(), 1u);
    // The folder is opened, never the file itself.
    EXPECT_EQ(workspace_.openedURLs[0], "file://" + configurationFile().parent_path().string() + "/");

    // Reload of a file still broken: the file untouched, and no save to report.
    QTest::mouseClick(view_->reloadFileButton(), Qt::LeftButton);
    // The broken file is still in place after the reload and no alert is raised.
    EXPECT_EQ(fileText(), "{}");
    EXPECT_TRUE(alerts.alerts.empty());

    writeFile(configurationFile(), smallTreeText());
    // Once the file is valid, the same button loads it and the tree page shows.
    QTest::mouseClick(view_->reloadFileButton(), Qt::LeftButton);
    EXPECT_EQ(view_->pages()->currentWidget(), view_->treePage());
    EXPECT_EQ(textAt({0}), "- Notification (title: \"a\")");
}

TEST_F(ContentViewPagesTest, AnEmptyTreeOffersTheSampleWhichFillsItAgainAndAgain) {
    open(R"({"hotKeys": [], "decision": {"actions": [], "chances": []}})");
    ASSERT_TRUE(view_->loadSampleButton()->isVisible());
    // An empty tree still offers a context menu.
    ASSERT_TRUE(view_->makeContextMenu()); // still there for the root commands
    QTest::mouseClick(view_->loadSampleButton(), Qt::LeftButton);
    EXPECT_TRUE(tree().isVisible());
    EXPECT_GT(rows().rowCount(), 0);
    // Emptied through the model, the tree shows the sample button again, and a second press fills
    // and saves it.
    model_->applyChange([&] {
        model_->rootDecision()->actions.clear();
        model_->rootDecision()->chances.clear();
    });
    ASSERT_TRUE(view_->loadSampleButton()->isVisible());
    QTest::mouseClick(view_->loadSampleButton(), Qt::LeftButton);
    EXPECT_GT(stored()->chances.size(), 0u);
}

using TreeViewTest = ContentViewTest;

TEST_F(TreeViewTest, RowsInOrderIndentedPerLevel) {
    open(smallTreeText());
    // Action rows read with a leading dash, chance rows with a bullet; the accessible text matches
    // the shown text.
    EXPECT_EQ(textAt({0}), "- Notification (title: \"a\")");
    EXPECT_EQ(textAt({2}), "- Notification (title: \"c\")");
    EXPECT_EQ(textAt({3}), "• Message (regex: \"m\")");
    EXPECT_EQ(textAt({4}), "• Key: A");
    EXPECT_EQ(textAt({4, 0}), "- Open File Manager");
    EXPECT_EQ(textAt({4, 1}), "• Key: B");
    EXPECT_EQ(rowAt({4, 1}).data(Qt::AccessibleTextRole).toString(), "• Key: B");
    // Child rows start 20 pixels right of their parent.
    EXPECT_EQ(tree().visualRect(rowAt({4, 0})).left() - tree().visualRect(rowAt({4})).left(), 20);
    // Every chance starts expanded.
    EXPECT_TRUE(tree().isExpanded(rowAt({4})));
}

// An application reads by the name the installed entries give, once they tell it; the tool tip
// keeps the path.
TEST_F(TreeViewTest, ApplicationsReadByNameOnceTheEntriesAreReadWithThePathInTheToolTip) {
    // The chance is a generated tree's: the frontmost application's entry, matched by its path.
    open(R"({"hotKeys": [], "decision": {"actions": [
      {"openApp": {"path": "/usr/share/applications/debian-uxterm.desktop", "hideAppIfRunning": false}},
      {"getFrontmostApp": {"kind": "bundleURL"}}
    ], "chances": [{"pattern": {"message": {"regex": "\\/usr\\/share\\/applications\\/debian-uxterm\\.desktop"}},
                    "decision": {"actions": [], "chances": []}}]}})");
    const QString regexText = QStringLiteral(R"(• Message (regex: "\/usr\/share\/applications\/debian-uxterm\.desktop"))");
    EXPECT_EQ(textAt({0}), "- Open App debian-uxterm");
    // Before any application names are known, the regex row reads as its raw text and its tool tip
    // says the same.
    EXPECT_EQ(textAt({2}), regexText);
    EXPECT_EQ(rowAt({2}).data(Qt::ToolTipRole).toString(), regexText);
    // The name source answers UXTerm for every path; after applicationNamesChanged the action, the
    // matching regex row and the context menu header use that name, and tool tips add the path on
    // a second line.
    words::setApplicationNameSource([](const std::string&) { return std::optional<std::string>("UXTerm"); });
    words::applicationNamesChanged();
    EXPECT_EQ(textAt({0}), "- Open App UXTerm");
    EXPECT_EQ(rowAt({0}).data(Qt::ToolTipRole).toString(), "- Open App UXTerm\n/usr/share/applications/debian-uxterm.desktop");
    EXPECT_EQ(textAt({2}), "• Application: UXTerm");
    EXPECT_EQ(rowAt({2}).data(Qt::ToolTipRole).toString(),
              "• Application: UXTerm\n/usr/share/applications/debian-uxterm.desktop");
    click(rowAt({2}));
    std::unique_ptr<QMenu> menu(view_->makeContextMenu());
    EXPECT_EQ(menu->actions()[0]->text(), "• Application: UXTerm");
}

// Keys read as the keyboard layout names them, once it changed.
TEST_F(TreeViewTest, KeysReadByTheLayoutOnceItChanges) {
    open(smallTreeText());
    EXPECT_EQ(textAt({4}), "• Key: A");
    // Under this French layout key code 0 reads Q, while code 11 still reads B.
    const KeyNamesLayout french("fr");
    ASSERT_TRUE(french.changed());
    EXPECT_EQ(textAt({4}), "• Key: Q");
    EXPECT_EQ(textAt({4, 1}), "• Key: B");
}

TEST_F(TreeViewTest, ClicksSelectRightClicksDoNotAndBlankSpaceClears) {
    open(smallTreeText());
    // Clicking a chance highlights its whole block, children included.
    click(rowAt({4}));
    ASSERT_TRUE(selection_->current() && selection_->current()->chance());
    // The chance's whole block is highlighted, nothing else.
    EXPECT_TRUE(tree().isHighlighted(rowAt({4})));
    EXPECT_TRUE(tree().isHighlighted(rowAt({4, 1})));
    EXPECT_FALSE(tree().isHighlighted(rowAt({3})));
    EXPECT_EQ(view_->nodeEditMenuEntries()[9].enabled, true); // "Edit Pattern"

    // A right click leaves the selection on the chance.
    click(rowAt({1}), Qt::RightButton);
    EXPECT_TRUE(selection_->current()->chance());

    click(rowAt({1}));
    ASSERT_TRUE(selection_->current()->action());
    EXPECT_EQ(titleOf(selection_->current()->action()->action), "b");
    EXPECT_TRUE(tree().isHighlighted(rowAt({1})));
    EXPECT_FALSE(tree().isHighlighted(rowAt({0})));

    // Five pixels above the viewport's bottom lies below the last of the seven rows, so the click
    // hits no row and clears the selection.
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, QPoint(10, tree().viewport()->height() - 5));
    EXPECT_FALSE(selection_->current());
    std::unique_ptr<QMenu> menu(view_->makeContextMenu());
    // With nothing selected the menu has four entries, headed by a disabled Root.
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[0]->text(), "Root");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
}

TEST_F(TreeViewTest, TheArrowTogglesWithoutSelectingAndExpansionSurvivesAnEdit) {
    open(smallTreeText());
    const QModelIndex keyA = rowAt({4});
    const QRect rect = tree().visualRect(keyA);
    // Ten pixels left of the row's rectangle is its fold arrow: it folds Key A without selecting
    // it.
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, QPoint(rect.left() - 10, rect.center().y()));
    EXPECT_FALSE(tree().isExpanded(keyA));
    EXPECT_FALSE(selection_->current());

    click(rowAt({0}));
    triggerContextEntry("DELETE Action");
    // After deleting a, Key A moves up to row 3 and stays folded.
    EXPECT_FALSE(tree().isExpanded(rowAt({3})));
    EXPECT_EQ(textAt({3}), "• Key: A");
}

TEST_F(TreeViewTest, KeysMoveTheSelectionFoldAndOpen) {
    open(smallTreeText());
    tree().setFocus();
    click(rowAt({0}));
    QTest::keyClick(&tree(), Qt::Key_Down);
    EXPECT_EQ(titleOf(selection_->current()->action()->action), "b");
    // End goes to the last visible row, Key B at {4, 1}; the selection holds a chance by its id,
    // compared with the chance behind that row.
    QTest::keyClick(&tree(), Qt::Key_End);
    EXPECT_EQ(textAt({4, 1}), "• Key: B");
    EXPECT_EQ(selection_->current()->chance()->chanceID, rows().row(rowAt({4, 1}))->chance->id);
    QTest::keyClick(&tree(), Qt::Key_Home);
    EXPECT_EQ(titleOf(selection_->current()->action()->action), "a");

    click(rowAt({4}));
    // Left folds and Right unfolds the selected chance; Return opens its sheet, titled Pattern.
    QTest::keyClick(&tree(), Qt::Key_Left);
    EXPECT_FALSE(tree().isExpanded(rowAt({4})));
    QTest::keyClick(&tree(), Qt::Key_Right);
    EXPECT_TRUE(tree().isExpanded(rowAt({4})));

    QTest::keyClick(&tree(), Qt::Key_Return);
    ASSERT_TRUE(view_->openSheet());
    EXPECT_EQ(view_->openSheet()->windowTitle(), "Pattern");
}

// Delete and Backspace do what the menu's delete does to the highlighted row: it goes at once
// and is saved, a chance with everything below it. Nothing highlighted, or a modifier held,
// deletes nothing.
TEST_F(TreeViewTest, DeleteAndBackspaceDeleteTheHighlightedRow) {
    open(smallTreeText());
    tree().setFocus();
    // Delete with nothing selected, and Delete or Backspace with Control or Alt held, leave the
    // tree and the file as they are, as the zero backups show.
    QTest::keyClick(&tree(), Qt::Key_Delete);
    click(rowAt({1})); // b
    QTest::keyClick(&tree(), Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(&tree(), Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(titles(*model_->rootDecision()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(backupCount(), 0u);

    // A plain Delete removes b, saves once and clears the selection.
    QTest::keyClick(&tree(), Qt::Key_Delete);
    EXPECT_EQ(titles(*stored()), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(selection_->current());
    EXPECT_EQ(backupCount(), 1u);

    click(rowAt({3})); // Key: A, holding an action and a chance
    // After b goes, Key A is row 3; Backspace removes it with its action and Key B, leaving a, c
    // and Message m as three rows.
    QTest::keyClick(&tree(), Qt::Key_Backspace);
    ASSERT_EQ(stored()->chances.size(), 1u);
    EXPECT_EQ(textAt({2}), "• Message (regex: \"m\")");
    EXPECT_EQ(rows().rowCount(), 3);

    // By keyboard alone: the first row, then gone.
    QTest::keyClick(&tree(), Qt::Key_Down);
    QTest::keyClick(&tree(), Qt::Key_Delete);
    EXPECT_EQ(titles(*stored()), (std::vector<std::string>{"c"}));
}

TEST_F(TreeViewTest, TheMenuKeyAndShiftF10OpenTheContextMenuOfTheSelection) {
    open(smallTreeText());
    click(rowAt({1}));
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}, std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        QTest::keyClick(&tree(), key, modifiers);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr, 30000);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The menu is headed by the disabled row text and ends with the delete command for an
        // action.
        EXPECT_EQ(menu->actions()[0]->text(), "- Notification (title: \"b\")");
        EXPECT_FALSE(menu->actions()[0]->isEnabled());
        EXPECT_EQ(menu->actions().back()->text(), "DELETE Action");
        menu->close();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == nullptr, 30000);
    }
    // Still the same row: opening the menu selects nothing.
    EXPECT_EQ(titleOf(selection_->current()->action()->action), "b");
}

TEST_F(TreeViewTest, BordersFollowTheSettingWhereverItChanges) {
    open(smallTreeText());
    EXPECT_FALSE(tree().showDecisionBorder());
    // The toggle writes the setting, and a change in the stored setting moves the toggle and the
    // tree in turn.
    view_->decisionBorderToggle()->click();
    EXPECT_TRUE(settings::showDecisionBorder());
    EXPECT_TRUE(tree().showDecisionBorder());
    settings::appGroupStore()->set(settings::keys::showDecisionBorder, false);
    EXPECT_FALSE(view_->decisionBorderToggle()->isChecked());
    EXPECT_FALSE(tree().showDecisionBorder());

    // Drawn in the border blue when on.
    settings::appGroupStore()->set(settings::keys::showDecisionBorder, true);
    const QImage image = tree().viewport()->grab().toImage();
    bool blue = false;
    // Only the viewport's leftmost pixel column is searched for the border colour.
    for (int y = 0; y < image.height() && !blue; ++y) blue = image.pixelColor(0, y) == QColor(0, 122, 255);
    EXPECT_TRUE(blue);
}

TEST_F(TreeViewTest, DescriptionsLoadNothingAndStayOneLine) {
    const std::string huge(100000, 'x');
    // One description holds an image and an img tag aimed at /dev/zero, a script, a file link and
    // bold text; the third is 100000 letters long.
    open(R"({"hotKeys": [], "decision": {"actions": [
      {"sleep": {}, "description": "![a](/dev/zero) <img src=\"/dev/zero\"> <script>x()</script> [link](file:///etc/passwd) **bold**"},
      {"sleep": {}, "description": "line one\n\nline two"},
      {"sleep": {}, "description": ")" +
         huge + R"("},
      {"sleep": {}, "description": "**bold** and _more_"}
    ], "chances": []}})");
    // The blank line between paragraphs collapses to one space, and Markdown marks are dropped
    // from row text.
    EXPECT_EQ(textAt({1}), "- line one line two");
    EXPECT_FALSE(textAt({0}).contains("<script>"));
    EXPECT_EQ(textAt({3}), "- bold and more");
    // Each row, the 100000-letter one included, is as tall as the one-line row 3.
    const int height = tree().visualRect(rowAt({3})).height();
    for (int row = 0; row < 3; ++row) EXPECT_EQ(tree().visualRect(rowAt({row})).height(), height);
    // Painting renders them; nothing is read from /dev/zero (that would never end).
    tree().viewport()->grab();
    click(rowAt({0}));
    // Opening the sheet on that row must not read from /dev/zero either.
    QTest::keyClick(&tree(), Qt::Key_Return);
    ASSERT_TRUE(view_->openSheet());
}

TEST_F(TreeViewTest, DescriptionsCutShortEndInAnEllipsisAsPlainTextsDo) {
    open(R"({"hotKeys": [], "decision": {"actions": [{"sleep": {}, "description": "**Bold** )" + std::string(900, 'w') +
         R"("}, {"sleep": {}, "description": "one\n\ntwo"}, {"sleep": {}, "description": "**bold**"}], "chances": []}})");
    PaintRecorder painted(tree().viewport()->size());
    tree().viewport()->render(&painted);
    // As painted, rows 0 and 1 end in an ellipsis: the 900-letter text and the two-paragraph text
    // are cut, while the short bold text fits.
    for (int row : {0, 1, 2}) EXPECT_EQ(painted.textIn(tree().visualRect(rowAt({row}))).endsWith(QChar(0x2026)), row < 2) << row;
}

TEST_F(TreeViewTest, ALongTextIsLaidOutOnlyAsFarAsARowShows) {
    // Two-byte letters: a cut inside one would show as a replacement character.
    std::string letters;
    // Half a million two-byte letters, far beyond laidOutTextLimit, in both an action description
    // and a chance's regex.
    for (int i = 0; i < 500000; ++i) letters += "é";
    open(R"({"hotKeys": [], "decision": {"actions": [{"sleep": {}, "description": "**)" + letters + R"(**"}],
      "chances": [{"pattern": {"message": {"regex": ")" +
         letters + R"("}}, "decision": {"actions": [], "chances": []}}]}})");
    const auto limit = static_cast<qsizetype>(laidOutTextLimit);
    // The description's laid-out document is itself capped at the limit, not only the row text.
    EXPECT_LE(rows().descriptionDocument(rowAt({0}))->characterCount(), limit);
    for (int row : {0, 1}) {
        EXPECT_LE(textAt({row}).size(), limit + 2);
        // The cut keeps whole letters: é pairs remain and no replacement character appears.
        EXPECT_TRUE(textAt({row}).contains(QStringLiteral("éé")));
        EXPECT_FALSE(textAt({row}).contains(QChar::ReplacementCharacter));
    }
}

TEST_F(TreeViewTest, TheQuitLinkShowsWithTheDockIconHiddenAndEndsTheLoopWithZero) {
    open(smallTreeText());
    EXPECT_FALSE(view_->quitButton()->isVisible());
    // Hiding the dock icon through the stored setting shows the quit link.
    settings::appGroupStore()->set(settings::keys::hideDockIcon, true);
    ASSERT_TRUE(view_->quitButton()->isVisible());
    EXPECT_TRUE(view_->quitButton()->text().startsWith("Quit "));
    QEventLoop loop;
    // Clicked from a zero-delay timer, so the click happens inside loop.exec; the 30-second timer
    // exits with 1, failing the check instead of hanging.
    QTimer::singleShot(0, view_->quitButton(), [this] { view_->quitButton()->click(); });
    QTimer::singleShot(30000, &loop, [&loop] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0);
}

TEST_F(TreeViewTest, AVeryDeepTreeOpensAndScrolls) {
    open(R"({"hotKeys": [], "decision": {"actions": [], "chances": []}})");
    auto deep = Decision::make();
    auto decision = deep;
    // 250 levels of Always Match chances, each holding one sleep action, so the last row lies at
    // depth 250.
    for (int level = 0; level < 250; ++level) {
        auto child = Decision::make({Action(Action::Kind::sleep{})});
        decision->chances.push_back(Chance::make(Pattern(Pattern::Kind::alwaysMatch{}), child));
        decision = child;
    }
    // Replaced inside applyChange, as edits are, so the view shows the new tree.
    model_->applyChange([&] { model_->configuration()->decision = deep; });
    tree().setFocus();
    click(rowAt({0}));
    // End reaches the deepest row, an action, scrolling the view; the grab then paints the deepest
    // rows.
    QTest::keyClick(&tree(), Qt::Key_End);
    EXPECT_GT(tree().verticalScrollBar()->value(), 0);
    EXPECT_TRUE(selection_->current() && selection_->current()->action());
    tree().viewport()->grab();
}

} // namespace
} // namespace tavlin
