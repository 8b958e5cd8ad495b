/*
 * Drives the leader-key widgets of the configuration window: the editor that picks either one
 * tapped modifier or a recorded combination, the add sheet, and the column that switches between
 * that editor and a list of rows. Each test builds the window from JSON text through the harness,
 * or builds widgets directly. It then acts through clicks, keys, accessibility actions or file
 * reloads. The checks cover the widgets, the configuration read back from disk, and the grabs
 * counted by a recording registrar. The fixture hands that registrar to the engine's hot-key
 * manager before each test and takes it back afterwards.
 */
#include <gtest/gtest.h>

#include <QtGui/QAccessible>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>

#include "actionediting/ConfigurationLeaderKeyView.h"
#include "configwindow/ConfigurationAddHotKeySheet.h"
#include "configwindow/ConfigurationHotKeyRow.h"
#include "configwindow/ContentViewHarness.h"
#include "configwindow/LeaderKeyColumn.h"
#include "engine/HotKeyManager.h"
#include "model/KeyNames.h"
#include "platform/files/UserDefaults.h"
#include "shortcutkit/ShortcutStore.h"
#include "shortcutkit/qt/RecorderControl.h"
#include "support/RecordingHotKeyRegistrar.h"

namespace tavlin {
namespace {

using namespace test;
using shortcutkit::Shortcut;
// Short names for the modifier masks passed to recorded shortcuts; they combine with |, as in cmd
// | shift.
constexpr std::uint32_t cmd = carbon::command, shift = carbon::shift;

class LeaderKeyWidgetsTest : public ContentViewTest {
protected:
    // The registrar is attached after the base setup, so every grab the window causes during a
    // test is counted in registrar_.
    void SetUp() override {
        ContentViewTest::SetUp();
        engine_.hotKeys.setRegistrar(&registrar_);
    }
    // The base teardown runs before the registrar is detached, so the registrar is still set while
    // the window is torn down.
    void TearDown() override {
        ContentViewTest::TearDown(); // the window shows the engine's hot keys
        engine_.hotKeys.setRegistrar(nullptr);
    }
    // Searches all descendants of the view for the column and returns nullptr when there is none,
    // so callers assert before using it.
    LeaderKeyColumn* column() {
        for (QWidget* widget : view_->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<LeaderKeyColumn*>(widget)) return found;
        }
        return nullptr;
    }
    // Reads the saved file rather than the model, so the checks see what a change actually stored.
    std::vector<HotKey> storedHotKeys() {
        return loadConfiguration(SearchPathDirectory::applicationSupport, Configuration::relativePath())->hotKeys;
    }
    // Wraps comma-separated hot-key objects in a configuration with an empty decision;
    // withHotKeys("") gives a file with no leader keys.
    static std::string withHotKeys(const std::string& hotKeys) {
        return R"({"hotKeys":[)" + hotKeys + R"(],"decision":{"actions":[],"chances":[]}})";
    }
    // Runs the queued work, then deletes widgets scheduled with deleteLater, so replaced rows or
    // editors are really gone before children are counted.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Counts the grabs made through the engine; tests read them with grabsOf(key, modifiers) or
    // through grabs.
    RecordingHotKeyRegistrar registrar_;
};

TEST_F(LeaderKeyWidgetsTest, TheEditorStartsFromTheHotKeyAndReportsOncePerClick) {
    // A shortcut is stored under t before the editor is made, which shows that the editor starts
    // from the hot key it is given, a single shift tap.
    shortcutkit::setShortcut(Shortcut(0, cmd), shortcutkit::Name("t"));
    std::vector<std::optional<HotKey>> reports;
    ConfigurationLeaderKeyView editor(
        shortcutkit::Name("t"), HotKey::singleModifier(HotKey::SingleTapModifier::shift),
        [&](const std::optional<HotKey>& hotKey) { reports.push_back(hotKey); }, nullptr);
    editor.show();
    EXPECT_TRUE(editor.singleModifierButton()->isChecked());
    EXPECT_TRUE(editor.modifierButton(HotKey::SingleTapModifier::shift)->isChecked());
    EXPECT_FALSE(editor.recorder()->isVisible());
    // Two clicks give two reports: option while in single-modifier mode reports that modifier, and
    // switching to combo reports what this editor itself recorded.
    QTest::mouseClick(editor.modifierButton(HotKey::SingleTapModifier::option), Qt::LeftButton);
    QTest::mouseClick(editor.comboButton(), Qt::LeftButton);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], HotKey::singleModifier(HotKey::SingleTapModifier::option));
    // Nothing recorded in this editor: none, though the recorder shows the stored shortcut.
    EXPECT_FALSE(reports[1]);
    // Switching modes neither clears nor replaces the stored shortcut, which keeps key code 0.
    EXPECT_EQ(shortcutkit::getShortcut(shortcutkit::Name("t"))->carbonKeyCode, 0);
    EXPECT_TRUE(editor.recorder()->isVisible());
    EXPECT_FALSE(editor.recorder()->isRecording());
    for (QWidget* widget : editor.findChildren<QAbstractButton*>()) EXPECT_FALSE(widget->accessibleName().isEmpty());
}

TEST_F(LeaderKeyWidgetsTest, AnAccessibleToggleChoosesAsAClickDoes) {
    using M = HotKey::SingleTapModifier;
    std::vector<std::optional<HotKey>> reports;
    ConfigurationLeaderKeyView editor(
        shortcutkit::Name("t"), HotKey::singleModifier(M::command),
        [&](const std::optional<HotKey>& hotKey) { reports.push_back(hotKey); }, nullptr);
    editor.show();
    // Fires the accessibility toggle action on a button, as a screen reader would, instead of a
    // mouse click.
    const auto toggle = [](QAbstractButton* button) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    toggle(editor.modifierButton(M::option));
    toggle(editor.comboButton());
    toggle(editor.singleModifierButton());
    // Switching back to single modifier reports option again, the modifier chosen before the combo
    // switch, not command, which the editor started with.
    EXPECT_EQ(reports, (std::vector<std::optional<HotKey>>{HotKey::singleModifier(M::option), std::nullopt,
                                                           HotKey::singleModifier(M::option)}));
}

TEST_F(LeaderKeyWidgetsTest, TheColumnFollowsTheCountAndTheManager) {
    open(withHotKeys(""));
    ASSERT_TRUE(column()->editor());
    EXPECT_FALSE(column()->addMoreLabel()->isVisible());
    EXPECT_FALSE(column()->editor()->recorder()->isRecording());

    // A recorded combination replaces the leader keys and is grabbed.
    column()->editor()->recorder()->onChange(Shortcut(11, cmd));
    // The recorder's change handler is fed a shortcut directly, as a finished recording would be;
    // the file then holds just that combo and the manager grabs it once.
    EXPECT_EQ(storedHotKeys(), (std::vector<HotKey>{HotKey::combo(11, cmd)}));
    EXPECT_EQ(registrar_.grabsOf(11, cmd), 1u);
    EXPECT_TRUE(column()->addMoreLabel()->isVisible());
    auto* editor = column()->editor();

    // Adding through the sheet: rows appear, one per key, with their texts.
    column()->addMoreLabel()->setFocus();
    // Space on the focused add link opens the sheet, whose save button stays disabled until a hot
    // key is chosen.
    QTest::keyClick(column()->addMoreLabel(), Qt::Key_Space);
    auto* sheet = column()->addSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // Clicking single modifier in a fresh sheet picks command, which enables save.
    QTest::mouseClick(sheet->editor()->singleModifierButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(sheet->hotKey(), HotKey::singleModifier(HotKey::SingleTapModifier::command));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(column()->rows().size(), 2u);
    // With two keys the column shows rows: the combo row reads Super+ followed by the key's name,
    // and the single-command row just Super.
    EXPECT_EQ(column()->rows()[0]->textLabel()->text(), "Super+" + QString::fromStdString(keyName(11)));
    EXPECT_EQ(column()->rows()[1]->textLabel()->text(), "Super");
    // Only the combo goes through the registrar, so grabs holds one entry after the single
    // modifier is added.
    EXPECT_EQ(registrar_.grabs.size(), 1u);
    EXPECT_EQ(storedHotKeys().size(), 2u);
    (void)editor;

    // The delete button shows only under the pointer.
    auto* row = column()->rows()[0];
    EXPECT_FALSE(row->deleteShown());
    // An enter event sent directly makes the row behave as if the pointer entered it.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(row, &enter);
    ASSERT_TRUE(row->deleteShown());
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    settle();
    // Deleting the combo leaves one key, so the column returns to the single editor in
    // single-modifier mode, and the combo's grab is released.
    EXPECT_EQ(storedHotKeys(), (std::vector<HotKey>{HotKey::singleModifier(HotKey::SingleTapModifier::command)}));
    EXPECT_TRUE(registrar_.grabs.empty());
    ASSERT_TRUE(column()->editor());
    EXPECT_TRUE(column()->editor()->singleModifierButton()->isChecked());
}

TEST_F(LeaderKeyWidgetsTest, AFreshAddSheetShowsAnEmptyRecorderAndStoresNothingUnderItsOwnName) {
    // A shortcut is stored under add_sheet first; building the sheet must leave nothing stored
    // under that name.
    shortcutkit::setShortcut(Shortcut(0, cmd), shortcutkit::Name("add_sheet"));
    std::vector<HotKey> saved;
    {
        // The sheet lives in its own block, so it is destroyed before the checks that follow.
        ConfigurationAddHotKeySheet sheet([&](const HotKey& hotKey) { saved.push_back(hotKey); }, std::nullopt,
                                          shortcutkit::Name("extra_hotkey"));
        EXPECT_FALSE(shortcutkit::getShortcut(shortcutkit::Name("add_sheet")));
        sheet.editor()->recorder()->onChange(Shortcut(11, cmd | shift));
        EXPECT_TRUE(sheet.saveButton()->isEnabled());
        // Clearing the recording disables save again; the next recording enables it.
        sheet.editor()->recorder()->onChange(std::nullopt);
        EXPECT_FALSE(sheet.saveButton()->isEnabled());
        sheet.editor()->recorder()->onChange(Shortcut(11, cmd | shift));
        QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    }
    EXPECT_EQ(saved, (std::vector<HotKey>{HotKey::combo(11, cmd | shift)}));
    // After the sheet is gone, nothing remains stored under extra_hotkey, the name its recorder
    // was given.
    EXPECT_FALSE(shortcutkit::getShortcut(shortcutkit::Name("extra_hotkey")));
    ConfigurationAddHotKeySheet next([](const HotKey&) {}, std::nullopt, shortcutkit::Name("extra_hotkey"));
    EXPECT_FALSE(shortcutkit::getShortcut(shortcutkit::Name("add_sheet")));
    // A second sheet under the same name starts in combo mode with nothing carried over.
    EXPECT_TRUE(next.editor()->comboButton()->isChecked());
}

TEST_F(LeaderKeyWidgetsTest, AReloadedFileIsShownByTheKeptEditorAndManyKeysList) {
    open(withHotKeys(R"({"combo":{"info":{"keyCode":0,"modifiersCode":256}}})"));
    auto* editor = column()->editor();
    ASSERT_TRUE(editor);
    // The kept editor's recorder is named prefs-window and holds the loaded combo's key code.
    EXPECT_EQ(shortcutkit::getShortcut(shortcutkit::Name("prefs-window"))->carbonKeyCode, 0);
    writeFile(configurationFile(), withHotKeys(R"({"singleModifier":{"info":{"singleTapModifier":"⌥"}}})"));
    model_->reloadConfigurationFile();
    // The reload keeps the same editor object and switches it to single modifier with option.
    EXPECT_EQ(column()->editor(), editor);
    EXPECT_TRUE(editor->singleModifierButton()->isChecked());
    EXPECT_TRUE(editor->modifierButton(HotKey::SingleTapModifier::option)->isChecked());

    std::string many;
    // Builds 100 combos: key codes 0 to 98, then 900 for the last one, which is labelled
    // Unknow(900).
    for (int index = 0; index < 100; ++index) {
        if (index) many += ",";
        many += R"({"combo":{"info":{"keyCode":)" + std::to_string(index < 99 ? index : 900) + R"(,"modifiersCode":256}}})";
    }
    writeFile(configurationFile(), withHotKeys(many));
    model_->reloadConfigurationFile();
    settle();
    ASSERT_EQ(column()->rows().size(), 100u);
    EXPECT_EQ(column()->rows()[99]->textLabel()->text(), "Super+Unknow(900)");
    // Tab goes down every row, those of the later share too, and then to the add link.
    std::vector<QWidget*> stops, expected(column()->rows().begin(), column()->rows().end());
    // The expected order is every row in order, then the add link.
    expected.push_back(column()->addMoreLabel());
    QWidget* window = view_->window();
    // Follows the window's focus chain once round, back to the window itself, keeping only rows
    // and the add link.
    for (QWidget* widget = window->nextInFocusChain(); widget != window; widget = widget->nextInFocusChain())
        if (dynamic_cast<ConfigurationHotKeyRow*>(widget) || widget == column()->addMoreLabel()) stops.push_back(widget);
    EXPECT_EQ(stops, expected);
}

// A long list is laid out once per share of rows made, not once per row, and no widget holds
// more than a few dozen others (painting a widget walks all its siblings); it still shows one
// row under the other, evenly, in the file's order.
TEST_F(LeaderKeyWidgetsTest, ManyKeysAreLaidOutOnceAShareWithoutThousandsOfSiblings) {
    std::vector<HotKey> hotKeys;
    // Builds 1000 combos over 50 key codes, the first 500 with cmd and the rest with shift, so key
    // codes repeat with different modifiers.
    for (std::uint32_t index = 0; index < 1000; ++index) hotKeys.push_back(HotKey::combo(index % 50, index < 500 ? cmd : shift));
    ConfigurationWindowModel model(std::make_shared<Configuration>(std::nullopt, hotKeys, Decision::make()));
    HotKeyManager manager;
    LeaderKeyColumn column(model, manager);
    // The rows appear over several event-loop turns, so QTRY_COMPARE waits until all 1000 exist.
    QTRY_COMPARE(column.rows().size(), hotKeys.size());
    EXPECT_LE(column.layoutPasses(), 10u);
    // Counts only direct children, but does so for every descendant of the column.
    for (const QWidget* widget : column.findChildren<QWidget*>())
        EXPECT_LE(widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 128);
    column.show();
    settle();
    const auto top = [&](std::size_t index) { return column.rows()[index]->mapTo(&column, QPoint(0, 0)).y(); };
    const int step = top(1) - top(0);
    // The step is a row's height plus 4; with rows 30 high the step is 34, and every neighbouring
    // pair must match it.
    EXPECT_EQ(step, column.rows()[0]->height() + 4);
    for (std::size_t index = 1; index < hotKeys.size(); ++index) {
        ASSERT_EQ(top(index) - top(index - 1), step) << index;
        // Row i shows hot key i, so building the rows in shares keeps the file's order.
        EXPECT_EQ(column.rows()[index]->hotKey(), hotKeys[index]);
    }
    // The add link sits below the last row.
    EXPECT_LT(top(hotKeys.size() - 1), column.addMoreLabel()->mapTo(&column, QPoint(0, 0)).y());
}

// A file reloaded while a long list is still being made: the shares still to come are dropped,
// whether a list or the single editor replaces it, and nothing of the old list stays behind.
TEST_F(LeaderKeyWidgetsTest, AListReplacedWhileBeingMadeLeavesNothingBehind) {
    // Makes a file of count combos whose key codes cycle through 0 to 49.
    const auto keys = [](int count) {
        std::string text;
        for (int index = 0; index < count; ++index) {
            if (index) text += ",";
            text += R"({"combo":{"info":{"keyCode":)" + std::to_string(index % 50) + R"(,"modifiersCode":256}}})";
        }
        return withHotKeys(text);
    };
    open(keys(2));
    for (const int replacement : {1, 3}) {
        SCOPED_TRACE(replacement);
        // Each pass loads 600 keys and immediately reloads with 1 key, which shows the editor, or
        // 3 keys, which show rows.
        writeFile(configurationFile(), keys(600));
        model_->reloadConfigurationFile();
        writeFile(configurationFile(), keys(replacement));
        model_->reloadConfigurationFile();
        // Four settle turns let any queued share run and any deleted widget go.
        for (int turn = 0; turn < 4; ++turn) settle();
        // The add link's parent holds the editor, the rows and the link.
        QWidget* editors = column()->addMoreLabel()->parentWidget();
        std::size_t shown = 0;
        for (const QWidget* widget : editors->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            shown += widget->isVisibleTo(editors) ? 1 : 0;
        // The editor or the rows, and the add link.
        EXPECT_EQ(shown, replacement == 1 ? 2u : 4u);
        // With 1 key, 2 children are visible, the editor and the link; with 3 keys, 4 are visible,
        // the three rows and the link. Any leftover from the 600 would raise the count.
        EXPECT_EQ(column()->rows().size(), replacement == 1 ? 0u : 3u);
    }
}

TEST_F(LeaderKeyWidgetsTest, TabEntersEachRadioGroupOnItsCheckedButtonWhereSpaceChangesNothing) {
    open(withHotKeys(R"({"singleModifier":{"info":{"singleTapModifier":"⌥"}}})"));
    view_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
    auto* editor = column()->editor();
    ASSERT_TRUE(editor);
    // Clears focus so that Tab starts from nothing focused and goes round the window once.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    // Once round by Tab, with Space at every stop in the editor.
    std::vector<QWidget*> stops, inEditor;
    // The walk stops when focus is lost or comes back to the first stop; 30 steps bound it.
    for (int step = 0; step < 30; ++step) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view_.get(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (!focused || (!stops.empty() && focused == stops.front())) break;
        stops.push_back(focused);
        if (!editor->isAncestorOf(focused)) continue;
        inEditor.push_back(focused);
        // Space on each stop inside the editor must leave the stored key unchanged.
        QTest::keyClick(focused, Qt::Key_Space);
    }
    // Tab stops in the editor exactly twice: the checked mode button, then the checked modifier,
    // option.
    EXPECT_EQ(inEditor,
              (std::vector<QWidget*>{editor->singleModifierButton(), editor->modifierButton(HotKey::SingleTapModifier::option)}));
    EXPECT_EQ(storedHotKeys(), (std::vector<HotKey>{HotKey::singleModifier(HotKey::SingleTapModifier::option)}));
    // The arrows still move within the group, and choose.
    editor->modifierButton(HotKey::SingleTapModifier::option)->setFocus();
    // Right from option moves to the next button in the group and chooses it, so control is
    // stored.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(storedHotKeys(), (std::vector<HotKey>{HotKey::singleModifier(HotKey::SingleTapModifier::control)}));
}

TEST_F(LeaderKeyWidgetsTest, TheTreeStaysPutWhateverTheColumnShows) {
    open(withHotKeys(""));
    view_->show();
    QWidget* tree = view_->findChild<DecisionTreeView*>()->parentWidget();
    // The comma operator runs settle first, so each measurement sees the finished layout.
    const auto treeTop = [&] { return settle(), tree->mapTo(view_.get(), QPoint(0, 0)).y(); };
    const int top = treeTop();
    const std::string key = R"({"combo":{"info":{"keyCode":1,"modifiersCode":256}}})";
    // Zero, one, two and four keys, then none again: the tree's top must not move as the column
    // switches between editor and rows.
    for (const std::string& keys : {key, key + "," + key, key + "," + key + "," + key + "," + key, std::string()}) {
        writeFile(configurationFile(), withHotKeys(keys));
        model_->reloadConfigurationFile();
        EXPECT_EQ(treeTop(), top) << keys;
    }
}

} // namespace
} // namespace tavlin
