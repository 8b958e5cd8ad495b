/*
 * Exercises the parameter editors that makeParamsEditor builds for each action kind, driving them
 * offscreen with QTest and checking what they show and what they write back. The fixture plays the
 * row sheet: entries_ keeps one parameter value per kind, open() hands the stored value to a new
 * editor through a ParamsEditorContext, and the editor's writes land in entries_ and, in order, in
 * writes_, while registered focus targets land in focusTargets_. Desktop services are replaced by
 * fakes: a workspace that records URLs, an input-source provider with fixed sources, and a file
 * manager on the session bus. Tests find controls by accessible name with control() and compare
 * entries_, writes_ or the fakes' records afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include "actionediting/ActionKindEditors.h"
#include "actionediting/ApplicationChooserDialog.h"
#include "actionediting/PathRow.h"
#include "actionediting/core/KeyPickerKeys.h"
#include "engine/InputSources.h"
#include "flateditor/core/RowComposeSheetState.h"
#include "flateditor/core/RowSheetItem.h"
#include "flateditor/core/TriggerKeyPicker.h"
#include "model/KeyNames.h"
#include "platform/base/MainQueue.h"
#include "platform/dbus/FileManagerItems.h"
#include "platform/files/FileUrl.h"
#include "platform/linux/XdgWorkspace.h"
#include "sandbox/SandboxTestSupport.h"
#include "support/Accessible.h"
#include "support/KeyNamesLayout.h"
#include "support/QtTestApplication.h"
#include "support/RequiredEnvironment.h"

namespace tavlin::flateditor {
namespace {

using Kind = ActionConfigurationKind;
namespace p = actionparams;

// The desktop as the application has it, except that URLs are recorded instead of opened.
class RecordingWorkspace final : public xdg::XdgWorkspace {
public:
    // Takes the fixture's queue_ by reference; queue_ is declared before workspace_, so it is
    // already built when this runs.
    explicit RecordingWorkspace(MainQueue& queue) : XdgWorkspace(queue) {}
    // Every URL handed to openURL, in call order; tests compare it whole, so one extra open fails
    // them.
    std::vector<std::string> openedURLs;
    // Nothing is launched: the URL is only appended, and the completion, when given, runs at once
    // with an empty optional before openURL returns.
    void openURL(const std::string& url, Completion completion) override {
        openedURLs.push_back(url);
        if (completion) completion(std::nullopt);
    }
};

// A file manager on the session bus that records the items it is asked to show.
class FakeFileManager final : public QDBusVirtualObject {
public:
    // The first argument of each ShowItems call, appended in arrival order; one test joins it with
    // spaces and compares the whole string.
    QStringList shown;
    // Offers no introspection data; the test calls ShowItems directly and needs none.
    QString introspect(const QString&) const override { return {}; }
    // Answering false for any other member leaves that message unhandled by this object.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("ShowItems")) return false;
        // Only the first argument is read, as a string list; a call without arguments adds nothing
        // but is still answered.
        if (!message.arguments().isEmpty()) shown << message.arguments().front().toStringList();
        // The empty reply completes the caller's method call, so it does not wait for a timeout.
        connection.send(message.createReply());
        return true;
    }
};

// An input-source provider whose answers are set by the test: it lists sources, reports no current
// source and accepts any selection without doing anything.
class FixedInputSources final : public InputSourceProvider {
public:
    std::vector<PlatformInputSource> sources;
    // Paths this provider claims can be loaded as images, held apart from what the files really
    // are.
    std::set<std::string> loadable; // what the desktop found loadable when it listed them
    std::vector<PlatformInputSource> enabledInputSources() override { return sources; }
    std::optional<std::string> currentInputSourceID() override { return std::nullopt; }
    bool selectInputSource(const std::string&) override { return true; }
    // Answers from the loadable set alone and never touches the file, so a test can claim that a
    // FIFO is an image.
    bool canLoadImage(const std::string& path) override { return loadable.count(path) > 0; }
};

// Plays the row sheet: keeps the entries by kind, and builds the editor of one kind from them
// as the sheet does on every kind switch.
class ActionKindEditorsTest : public test::SandboxTest {
protected:
    // One offscreen application serves the whole suite; widgets need it before any editor is made.
    static void SetUpTestSuite() { test::offscreenApplication(); }

    // The sandbox is set up first; the shared workspace then points at workspace_ so that any URL
    // an editor opens is recorded rather than launched.
    void SetUp() override {
        SandboxTest::SetUp();
        Workspace::setShared(&workspace_);
        // The machine's own applications stay out of the application chooser.
        applications_ = tempHome().dataHome() / "applications";
        // An empty local applications folder and an empty system folder make up everything the
        // application chooser can list, so only entries a test writes with desktopEntry appear.
        std::filesystem::create_directories(applications_);
        std::filesystem::create_directories(root_ / "system");
        ::setenv("XDG_DATA_DIRS", (root_ / "system").c_str(), 1);
        // Called after setenv so that GLib reads the changed XDG_DATA_DIRS too.
        test::followEnvironmentInGLib();
    }
    // The editor is destroyed first, while the shared workspace and the provider are still in
    // place, and the shared workspace is cleared before workspace_ goes away with the fixture.
    void TearDown() override {
        editor_.reset();
        Workspace::setShared(nullptr);
        // The provider is often a local of the test; clearing it and reloading drops the sources
        // it supplied so no later test sees them.
        InputSourceManager::setProvider(nullptr);
        InputSourceManager::reloadSelectableInputSources();
        SandboxTest::TearDown();
    }

    // Builds the editor of one kind as the sheet does on a kind switch and answers it, or nullptr
    // for a kind without an editor. The previous editor and its focus targets are dropped first,
    // so at most one editor exists. entries_.at throws for a kind entries_ lacks; it starts from
    // the defaults of every kind.
    QWidget* open(Kind kind, bool helperRunning = false, bool complexMode = false) {
        editor_.reset();
        focusTargets_.clear();
        ParamsEditorContext context;
        context.kind = kind;
        context.params = entries_.at(kind);
        context.helperRunning = helperRunning;
        context.complexMode = complexMode;
        // Stores under the kind the editor names, replacing the old value, and logs the write;
        // typing "Hi" into a title field logs two writes, the first holding "H".
        context.setParams = [this](const ActionParams& params, Kind written) {
            entries_.insert_or_assign(written, params);
            writes_.emplace_back(written, params);
        };
        // Maps the error to its sheet field and dereferences it, so every error an editor
        // registers must name a field; a later registration for the same field replaces the
        // widget.
        context.registerFocusTarget = [this](ActionFieldError error, QWidget* widget) {
            focusTargets_[*field(ValidationError(error))] = widget;
        };
        editor_.reset(makeParamsEditor(context));
        // Shows the editor and waits up to 20 seconds for it to be exposed, so that clicks and
        // keys reach real, mapped widgets.
        if (editor_) {
            editor_->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor_.get(), 20000));
        }
        return editor_.get();
    }

    // The visible control of type W with this accessible name.
    template <class W>
    W* control(const QString& name) const {
        if (!editor_) return nullptr;
        for (W* widget : editor_->findChildren<W*>())
            if (widget->accessibleName() == name && widget->isVisibleTo(editor_.get())) return widget;
        return nullptr;
    }
    QStringList visibleTexts() const {
        // Labels first, then buttons; tests only ask whether a text is contained, so the order
        // does not matter to them.
        QStringList texts;
        for (QLabel* label : editor_->findChildren<QLabel*>())
            if (label->isVisibleTo(editor_.get())) texts << label->text();
        for (QAbstractButton* button : editor_->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(editor_.get())) texts << button->text();
        return texts;
    }
    static QStringList options(const QComboBox* picker) {
        QStringList texts;
        for (int i = 0; i < picker->count(); ++i) texts << picker->itemText(i);
        return texts;
    }

    // Reads the stored value of a kind as its parameter type; std::get throws when the kind holds
    // another type, and at throws when the kind is missing.
    template <class P>
    P entry(Kind kind) const {
        return std::get<P>(entries_.at(kind));
    }

    // Answers the application chooser from its own event loop once it is up.
    template <class Drive>
    static void whenApplicationChooserShows(Drive drive) {
        test::whenShown<ApplicationChooserDialog>([drive](ApplicationChooserDialog& dialog) {
            drive(dialog);
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the chooser is still open";
                dialog.reject();
            }
        });
    }
    // Writes a minimal application entry named after id into the test's applications folder, with
    // Name set to the id so the chooser shows it by that name; answers the file's path.
    std::filesystem::path desktopEntry(const std::string& id) {
        const auto path = applications_ / (id + ".desktop");
        test::writeFile(path, "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=true " + id + "\n");
        return path;
    }

    VirtualMainQueue queue_;
    // Declared after queue_, which its constructor takes.
    RecordingWorkspace workspace_{queue_};
    // One value per kind, starting from the defaults; the editors read and write it through
    // open().
    ActionParamsByKind entries_ = defaultActionParamsByKind();
    // Every write in order with the kind it was written under; tests count it to prove that
    // nothing was written.
    std::vector<std::pair<Kind, ActionParams>> writes_;
    // The widget each sheet field's errors would focus, filled anew by each open().
    std::map<RowSheetField, QWidget*> focusTargets_;
    std::unique_ptr<QWidget> editor_;
    std::filesystem::path applications_;
    // Guards XDG_DATA_DIRS, which SetUp overwrites.
    test::SavedEnvironment dataDirs_{"XDG_DATA_DIRS"};
};

// The stored value is set to a notification's, so the null editor comes from the kind alone;
// helper and complex mode are both on, so neither of them can turn an editor on.
TEST_F(ActionKindEditorsTest, kindsWithoutParametersHaveNoEditor) {
    for (const Kind kind : {Kind::openFinder, Kind::toggleConfigurationWindow, Kind::switchWindow, Kind::sleep}) {
        entries_.insert_or_assign(kind, p::notification{});
        EXPECT_EQ(open(kind, true, true), nullptr);
    }
}

TEST_F(ActionKindEditorsTest, textEditorsShowTheirTitlesAndWriteEveryKeystroke) {
    open(Kind::notification);
    auto* title = control<QLineEdit>("Title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->placeholderText(), "Title");
    EXPECT_EQ(focusTargets_.at(RowSheetField::notificationTitle), title);
    // keyClicks sends one key per character and each one writes, so "Hi" gives two writes under
    // the notification kind: "H", then "Hi".
    QTest::keyClicks(title, "Hi");
    ASSERT_EQ(writes_.size(), 2u);
    EXPECT_EQ(writes_[0].first, Kind::notification);
    EXPECT_EQ(std::get<p::notification>(writes_[0].second).title, "H");
    EXPECT_EQ(entry<p::notification>(Kind::notification).title, "Hi");

    open(Kind::menuCommand);
    auto* menuTitle = control<QLineEdit>("Menu Title");
    ASSERT_TRUE(menuTitle);
    EXPECT_EQ(menuTitle->placeholderText(), "Enter the exact name of the menu command you want to add.");
    EXPECT_EQ(focusTargets_.at(RowSheetField::menuTitleFields), menuTitle);
    QTest::keyClicks(menuTitle, "Save As...");
    EXPECT_EQ(entry<p::menuCommand>(Kind::menuCommand).menuTitle, "Save As...");
    auto* help = control<QToolButton>("Help on keyboard shortcuts for menu commands");
    ASSERT_TRUE(help);
    EXPECT_FALSE(help->text().isEmpty());
    // The help button's URL goes through the shared workspace, which records it instead of opening
    // it.
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(workspace_.openedURLs, std::vector<std::string>{std::string(menuCommandShortcutsHelpURL)});
}

// Each open() rebuilds an editor from entries_, so the URL survives the editor of another kind
// being shown in between.
TEST_F(ActionKindEditorsTest, valuesSurviveSwitchingKindsBackAndForth) {
    open(Kind::openURL);
    QTest::keyClicks(control<QLineEdit>("URL"), "https://example.org");
    open(Kind::notification);
    QTest::keyClicks(control<QLineEdit>("Title"), "t");
    open(Kind::openURL);
    EXPECT_EQ(control<QLineEdit>("URL")->text(), "https://example.org");
    open(Kind::notification);
    EXPECT_EQ(control<QLineEdit>("Title")->text(), "t");
}

TEST_F(ActionKindEditorsTest, openURLShowsOpenWithOnlyWhileTheHelperRunsAndKeepsItsApplication) {
    entries_[Kind::openURL] = p::openURL{"https://a.example", "/apps/browser.desktop"};
    // Helper not running: the application is neither shown nor choosable, but it is still held in
    // the stored value.
    open(Kind::openURL, false, true);
    EXPECT_TRUE(control<QLineEdit>("URL"));
    EXPECT_EQ(focusTargets_.at(RowSheetField::openURLURLField), control<QLineEdit>("URL"));
    EXPECT_FALSE(control<QPushButton>("Choose Application"));
    EXPECT_FALSE(visibleTexts().contains("/apps/browser.desktop"));
    // Typing keeps the hidden application in the value written.
    QTest::keyClicks(control<QLineEdit>("URL"), "/x");
    EXPECT_EQ(entry<p::openURL>(Kind::openURL), (p::openURL{"https://a.example/x", "/apps/browser.desktop"}));

    open(Kind::openURL, true);
    EXPECT_TRUE(control<QPushButton>("Choose Application"));
    EXPECT_TRUE(visibleTexts().contains("Open with: "));
    EXPECT_TRUE(visibleTexts().contains("/apps/browser.desktop"));
}

TEST_F(ActionKindEditorsTest, openAppOffersItsPickerAndLaunchArgumentsOnlyWithHelperAndComplexMode) {
    // Helper running, complex mode off; then helper off, complex mode on: in neither case are
    // launch arguments offered, so they need both.
    open(Kind::openApp, true, false);
    auto* choose = control<QPushButton>("Choose App");
    ASSERT_TRUE(choose);
    EXPECT_EQ(focusTargets_.at(RowSheetField::openAppPathField), choose);
    // No path yet: no path text.
    EXPECT_FALSE(editor_->findChildren<PathLabel*>().front()->isVisibleTo(editor_.get()));
    auto* running = control<QComboBox>("Action If Already Running");
    ASSERT_TRUE(running);
    EXPECT_EQ(options(running), (QStringList{"None", "Hide", "Switch to Previous App"}));
    EXPECT_EQ(running->currentText(), "None");
    EXPECT_FALSE(control<QLineEdit>("Launch Arguments"));
    open(Kind::openApp, false, true);
    EXPECT_FALSE(control<QLineEdit>("Launch Arguments"));

    // The third field set shows as "Switch to Previous App" in the picker.
    entries_[Kind::openApp] = p::openApp{"/apps/a.desktop", false, true, "--new"};
    open(Kind::openApp, true, true);
    EXPECT_EQ(control<QComboBox>("Action If Already Running")->currentText(), "Switch to Previous App");
    auto* arguments = control<QLineEdit>("Launch Arguments");
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->text(), "--new");
    // Two controls one after the other: the second write carries the first change.
    control<QComboBox>("Action If Already Running")->setFocus();
    // Key_Up moves from "Switch to Previous App" to "Hide", which writes hide on and switch off;
    // the arguments typed next are written in the same value, so the final entry holds both
    // changes.
    QTest::keyClick(control<QComboBox>("Action If Already Running"), Qt::Key_Up);
    QTest::keyClicks(arguments, " -x");
    EXPECT_EQ(entry<p::openApp>(Kind::openApp), (p::openApp{"/apps/a.desktop", true, false, "--new -x"}));
}

TEST_F(ActionKindEditorsTest, executeFileArgumentsAndNoteOnlyWithTheHelper) {
    // Without the helper the choose button is present but no arguments field is shown.
    open(Kind::executeFile);
    EXPECT_TRUE(control<QPushButton>("Choose"));
    EXPECT_EQ(focusTargets_.at(RowSheetField::executeFilePathField), control<QPushButton>("Choose"));
    EXPECT_FALSE(control<QLineEdit>("Arguments"));

    open(Kind::executeFile, true);
    auto* arguments = control<QLineEdit>("Arguments");
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->text(), "");
    const QString note = QStringLiteral(
        "Note: \n\"The strings in arguments do not undergo shell expansion, \nso you do not need to do special quoting, \n"
        "and shell variables, such as $PWD, are not resolved.\"");
    // Pins the note's length so that any change of the literal above, such as a lost line break,
    // is caught here and not only by the contains check below.
    EXPECT_EQ(note.size(), 162);
    EXPECT_TRUE(visibleTexts().contains(note));
    // Typed and deleted again: the empty text is stored, no longer none.
    EXPECT_FALSE(entry<p::executeFile>(Kind::executeFile).argumentsText);
    // One character typed and erased again leaves an empty string stored rather than none.
    QTest::keyClicks(arguments, "a");
    QTest::keyClick(arguments, Qt::Key_Backspace);
    EXPECT_EQ(entry<p::executeFile>(Kind::executeFile).argumentsText, std::optional<std::string>(""));
}

// Typing a key's name picks that key before the keys whose names only start with it, and
// F17 to F20, which a PC keyboard lacks, after the others: typed from F16, "f1" is F1.
TEST_F(ActionKindEditorsTest, typingIntoTheKeyPickerFindsTheKeyOfThatName) {
    // Saved so that the application-wide interval can be put back after the loop.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(60'000); // one search however slowly the keys come
    // Each case holds the stored key code the picker starts on, the text typed, and the item
    // expected to be current.
    const std::vector<std::tuple<int, const char*, const char*>> cases{
        {0, "f", "F"},     {0, "f1", "F1"},        {106 /* F16 */, "f1", "F1"},
        {0, "f17", "F17"}, {0, "ba", "Backspace"}, {0, "del", "Delete"},
        {0, "ff", "F1"},   {0, "zz", "Z"},
    };
    // Each case reopens the editor with a fresh start key, so no case's search carries into the
    // next.
    for (const auto& [start, typed, picked] : cases) {
        entries_[Kind::simulateKeystroke] = p::simulateKeystroke{start, false, false, false, false};
        open(Kind::simulateKeystroke);
        auto* key = control<QComboBox>("Key");
        key->setFocus();
        QTest::keyClicks(key, typed);
        EXPECT_EQ(key->currentText(), picked) << typed;
    }
    QApplication::setKeyboardInputInterval(interval);
}

// Keys a PC keyboard lacks are offered after every other key, in the keystroke's picker as in
// the trigger keys' one; each picker offers every key once.
TEST_F(ActionKindEditorsTest, keyPickersOfferF17ToF20Last) {
    // Both pickers are checked the same way: the keystroke picker's items and the trigger-key
    // items that carry a key code.
    open(Kind::simulateKeystroke);
    auto* keystroke = control<QComboBox>("Key");
    ASSERT_TRUE(keystroke);
    QStringList keystrokeNames;
    for (int i = 0; i < keystroke->count(); ++i) keystrokeNames << keystroke->itemText(i);
    QStringList triggerNames;
    for (const auto& item : triggerKeyPickerItems(true))
        if (item.keyCode) triggerNames << QString::fromStdString(item.title);
    for (const QStringList& names : {keystrokeNames, triggerNames}) {
        // As many names as sorted key codes, the last four F17 to F20, and F1 and F16 fifteen
        // places apart, so with each key once no other key sits between them.
        EXPECT_EQ(names.size(), static_cast<qsizetype>(sortedAvailableKeyCodes().size()));
        EXPECT_EQ(names.mid(names.size() - 4), (QStringList{"F17", "F18", "F19", "F20"})) << names.join(' ').toStdString();
        EXPECT_EQ(names.indexOf("F16") - names.indexOf("F1"), 15);
    }
    // Made again after the layout changed, the keystroke's picker names keys as the layout does.
    const test::KeyNamesLayout french("fr");
    ASSERT_TRUE(french.changed());
    open(Kind::simulateKeystroke);
    keystroke = control<QComboBox>("Key");
    ASSERT_TRUE(keystroke);
    EXPECT_EQ(keystroke->itemText(keystroke->findData(12)), "A"); // the key right of Tab
}

// A screen reader reads each picker by its label, not by its current item; the item is its value.
TEST_F(ActionKindEditorsTest, pickersAreReadByTheirLabels) {
    // One picker of each kind that has one, with the label it should be read by.
    const std::vector<std::pair<Kind, QString>> pickers{{Kind::simulateKeystroke, "Key"},
                                                        {Kind::openApp, "Action If Already Running"},
                                                        {Kind::getFrontmostApp, "App Information Kind"}};
    for (const auto& [kind, label] : pickers) {
        open(kind);
        auto* picker = control<QComboBox>(label);
        ASSERT_TRUE(picker) << label.toStdString();
        EXPECT_EQ(test::accessible(picker)->text(QAccessible::Name), label);
        EXPECT_EQ(test::accessible(picker)->text(QAccessible::Value), picker->currentText());
    }
}

TEST_F(ActionKindEditorsTest, pickersOfKeystrokeAndInformationKinds) {
    // The third sorted key code; the picker's own order must match the sorted codes for the index
    // check below to hold.
    entries_[Kind::simulateKeystroke] = p::simulateKeystroke{sortedAvailableKeyCodes()[2], false, false, true, false};
    open(Kind::simulateKeystroke);
    auto* key = control<QComboBox>("Key");
    ASSERT_TRUE(key);
    EXPECT_TRUE(visibleTexts().contains("Key: "));
    ASSERT_EQ(key->count(), static_cast<int>(keyPickerCodes().size()));
    for (int i = 0; i < key->count(); ++i)
        EXPECT_EQ(key->itemText(i).toStdString(), shownKeyName(keyPickerCodes()[static_cast<std::size_t>(i)]));
    EXPECT_EQ(key->currentIndex(), 2);
    QStringList toggles;
    for (QCheckBox* toggle : editor_->findChildren<QCheckBox*>()) toggles << toggle->accessibleName();
    // The boolean fields of the value follow this same order: Super, Shift, Alt, Ctrl.
    EXPECT_EQ(toggles, (QStringList{"Super", "Shift", "Alt", "Ctrl"}));
    EXPECT_TRUE(control<QCheckBox>("Alt")->isChecked());
    key->setFocus();
    // Key_Down moves to the fourth sorted code, and the click on Super then sets the first flag,
    // so both changes are written in one value.
    QTest::keyClick(key, Qt::Key_Down);
    QTest::mouseClick(control<QCheckBox>("Super"), Qt::LeftButton);
    EXPECT_EQ(entry<p::simulateKeystroke>(Kind::simulateKeystroke),
              (p::simulateKeystroke{sortedAvailableKeyCodes()[3], true, false, true, false}));

    // A stored key the picker does not offer shows none and survives a toggle.
    entries_[Kind::simulateKeystroke] = p::simulateKeystroke{1'000'000, false, false, false, false};
    open(Kind::simulateKeystroke);
    EXPECT_EQ(control<QComboBox>("Key")->currentIndex(), -1);
    QTest::mouseClick(control<QCheckBox>("Shift"), Qt::LeftButton);
    EXPECT_EQ(entry<p::simulateKeystroke>(Kind::simulateKeystroke), (p::simulateKeystroke{1'000'000, false, true, false, false}));

    open(Kind::getFrontmostApp);
    auto* app = control<QComboBox>("App Information Kind");
    ASSERT_TRUE(app);
    // "Application Name" is the second item; Key_Down moves to the third, which is stored as
    // bundleIdentifier.
    EXPECT_EQ(options(app), (QStringList{"Desktop Entry Path", "Application Name", "Desktop Entry ID"}));
    EXPECT_EQ(app->currentText(), "Application Name");
    app->setFocus();
    QTest::keyClick(app, Qt::Key_Down);
    EXPECT_EQ(entry<p::getFrontmostApp>(Kind::getFrontmostApp).appInfoKind, GetFrontmostAppKind::bundleIdentifier);

    open(Kind::getLeaderKey);
    auto* leader = control<QComboBox>("Leader Key Information Kind");
    ASSERT_TRUE(leader);
    EXPECT_EQ(options(leader), (QStringList{"Display Name", "Key Code Text"}));
    EXPECT_EQ(leader->currentText(), "Display Name");
    leader->setFocus();
    QTest::keyClick(leader, Qt::Key_Down);
    EXPECT_EQ(entry<p::getLeaderKey>(Kind::getLeaderKey).leaderKeyInfoKind, GetLeaderKeyKind::keyCodeText);
}

TEST_F(ActionKindEditorsTest, delaysReadAndShowTheUsersLocaleAndRefuseWhatIsNoFiniteNumber) {
    // Puts back the default locale when the test ends, even when an ASSERT returns from it early.
    struct RestoredLocale {
        QLocale saved;
        ~RestoredLocale() { QLocale::setDefault(saved); }
    } restored;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    open(Kind::continueFromInterruption);
    auto* delay = control<QLineEdit>("Continue From Interruption After Seconds:");
    ASSERT_TRUE(delay);
    EXPECT_TRUE(visibleTexts().contains("Continue From Interruption After Seconds:"));
    // The value is shown with the German decimal comma, while the placeholder keeps a point.
    EXPECT_EQ(delay->text(), "0,05");
    EXPECT_EQ(delay->placeholderText(), "0.05");
    // Stored while typing, before editing ends: a save by its shortcut must not lose it.
    delay->selectAll();
    QTest::keyClicks(delay, "1,5");
    // "1,5" is read in the German locale as 1.5 and stored during typing, before Return or focus
    // loss.
    EXPECT_EQ(entry<p::continueFromInterruption>(Kind::continueFromInterruption).delay, 1.5);
    // Text, infinity and NaN are refused on Return: the field shows the last good value again and
    // the stored 1.5 stays.
    for (const char* bad : {"abc", "inf", "nan"}) {
        delay->selectAll();
        QTest::keyClicks(delay, bad);
        QTest::keyClick(delay, Qt::Key_Return);
        EXPECT_EQ(delay->text(), "1,5") << bad;
    }
    EXPECT_EQ(entry<p::continueFromInterruption>(Kind::continueFromInterruption).delay, 1.5);

    entries_[Kind::stopKeySequenceAfterDelay] = p::stopKeySequenceAfterDelay{0.25};
    open(Kind::stopKeySequenceAfterDelay);
    auto* stop = control<QLineEdit>("Stop Key Sequence After Delay (seconds):");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->text(), "0,25");
    EXPECT_EQ(stop->placeholderText(), "0.5");
    stop->selectAll();
    QTest::keyClicks(stop, "-1");
    QTest::keyClick(stop, Qt::Key_Return);
    // A negative number is finite, so "-1" is stored as -1.
    EXPECT_EQ(entry<p::stopKeySequenceAfterDelay>(Kind::stopKeySequenceAfterDelay).delay, -1);
}

TEST_F(ActionKindEditorsTest, inputMethodListSelectsTheStoredSourceAndShowsNamesPlainly) {
    // A real 32 by 32 image, and a FIFO under an image name; nothing ever writes to the FIFO, so
    // opening it for reading would block.
    const auto image = root_ / "flag.png";
    QImage(32, 32, QImage::Format_ARGB32).save(QString::fromStdString(image.string()));
    const auto fifo = root_ / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FixedInputSources provider;
    provider.sources = {{"us", "English (US)", true, true, std::nullopt, "input-keyboard"},
                        {"de(nodeadkeys)", "German <b>no dead keys</b>", true, true, image.string(), std::nullopt},
                        {"fifo", "Fifo", true, true, fifo.string(), std::nullopt}};
    // The FIFO was an image when the sources were listed.
    provider.loadable = {image.string(), fifo.string()};
    InputSourceManager::setProvider(&provider);
    InputSourceManager::reloadSelectableInputSources();

    // The stored source is the second one listed.
    entries_[Kind::switchInputMethod] = p::switchInputMethod{"de(nodeadkeys)"};
    open(Kind::switchInputMethod);
    auto* list = control<QListWidget>("Input Methods");
    ASSERT_TRUE(list);
    EXPECT_EQ(focusTargets_.at(RowSheetField::inputMethodsList), list);
    EXPECT_GE(list->minimumHeight(), 71);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), "German <b>no dead keys</b>");
    EXPECT_FALSE(list->item(1)->icon().isNull());
    EXPECT_EQ(list->iconSize(), QSize(16, 16));
    // The provider claims the FIFO is loadable, yet the list shows no icon for it.
    EXPECT_TRUE(list->item(2)->icon().isNull()); // a FIFO is never read
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front(), list->item(1));
    // grab paints the list, which must not read the FIFO; selecting the stored source on open
    // writes nothing.
    list->grab(); // drawing it reads nothing that blocks
    EXPECT_TRUE(writes_.empty());

    // A plain click on the first row selects "us" and writes it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(entry<p::switchInputMethod>(Kind::switchInputMethod).inputSourceID, std::optional<std::string>("us"));
    // A Ctrl-click on the selected row deselects it, which writes none.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(entry<p::switchInputMethod>(Kind::switchInputMethod).inputSourceID, std::nullopt);

    // An identifier the list does not hold selects nothing and stays.
    entries_[Kind::switchInputMethod] = p::switchInputMethod{"gone"};
    open(Kind::switchInputMethod);
    EXPECT_TRUE(control<QListWidget>("Input Methods")->selectedItems().isEmpty());
    EXPECT_EQ(entry<p::switchInputMethod>(Kind::switchInputMethod).inputSourceID, std::optional<std::string>("gone"));
}

// The editors over the sheet's own state: what they write, kept across kind switches and behind
// hidden controls, is what the saved row holds.
TEST_F(ActionKindEditorsTest, theRowBuiltFromTheSheetHoldsWhatTheEditorsWrote) {
    // A sheet for a new row, with callbacks that do nothing; the editors below write straight into
    // it.
    RowComposeSheetState sheet(RowSheetItem({RowChangeKind::newRow{0}}, [](const auto&) {}), {[] {}, [] {}});
    // Like open(), but the context reads from and writes to the sheet, and the editor is shown
    // without waiting for exposure.
    const auto edit = [&](Kind kind, bool helperRunning, bool complexMode) {
        sheet.setCurrentKind(kind);
        ParamsEditorContext context;
        context.kind = kind;
        context.params = *sheet.params(kind);
        context.helperRunning = helperRunning;
        context.complexMode = complexMode;
        context.setParams = [&](const ActionParams& params, Kind written) { sheet.setParams(params, written); };
        editor_.reset(makeParamsEditor(context));
        editor_->show();
    };
    // The saved row's action as JSON when the row builds, or the validation message when it does
    // not, so a failed build shows its message in the comparison.
    const auto builtAction = [&] {
        const auto built = sheet.buildRow();
        return std::holds_alternative<FlatKeysAndActionRow>(built)
                   ? std::get<FlatKeysAndActionRow>(built).action.kind.toJson().dump()
                   : std::get<ValidationError>(built).message();
    };

    sheet.setParams(p::openURL{"", "/apps/browser.desktop"}, Kind::openURL);
    edit(Kind::openURL, false, false);
    QTest::keyClicks(control<QLineEdit>("URL"), "https://example.org");
    edit(Kind::notification, false, false);
    QTest::keyClicks(control<QLineEdit>("Title"), "t");
    edit(Kind::openURL, false, false);
    // The URL typed before the switch to a notification is still held, and the application set
    // before any editor was opened is saved with it.
    EXPECT_EQ(builtAction(), R"({"openURL":{"url":"https://example.org","applicationPath":"/apps/browser.desktop"}})");

    sheet.setParams(p::openApp{"/apps/a.desktop", false, false, ""}, Kind::openApp);
    edit(Kind::openApp, true, true);
    QTest::keyClicks(control<QLineEdit>("Launch Arguments"), "-n");
    // Complex Mode off: the arguments are hidden, and still saved.
    edit(Kind::openApp, true, false);
    auto* running = control<QComboBox>("Action If Already Running");
    running->setFocus();
    // Key_End picks the picker's last item, "Switch to Previous App", giving switch on and hide
    // off.
    QTest::keyClick(running, Qt::Key_End);
    EXPECT_EQ(
        builtAction(),
        R"({"openApp":{"path":"/apps/a.desktop","hideAppIfRunning":false,"launchArgumentsText":"-n","switchToPreviousApp":true}})");
}

TEST_F(ActionKindEditorsTest, fileChoosersGetTheirKindAndStartFolderAndWriteOnlyTheirField) {
    const auto report = makeFile("docs/report.txt");
    const auto docs = makeFolder("docs");
    // The application path must come through the file choice untouched.
    entries_[Kind::openFile] = p::openFile{"/old/file.txt", "/apps/viewer.desktop"};
    open(Kind::openFile);
    auto* choose = control<QPushButton>("Choose File Path");
    ASSERT_TRUE(choose);
    EXPECT_EQ(focusTargets_.at(RowSheetField::openFilePathField), choose);
    // The next file panel answers with the report file.
    panels_->chooseNext(report);
    QTest::mouseClick(choose, Qt::LeftButton);
    ASSERT_EQ(panels_->shown.size(), 1u);
    EXPECT_EQ(panels_->shown[0].title, "Choose File");
    // The panel starts at the stored path itself, not at its folder.
    EXPECT_EQ(panels_->shown[0].directoryURL->path(), "/old/file.txt"); // the file itself
    EXPECT_EQ(entry<p::openFile>(Kind::openFile), (p::openFile{report.path(), "/apps/viewer.desktop"}));
    EXPECT_TRUE(visibleTexts().contains(QString::fromStdString(report.path())));
    // Cancelled: nothing written.
    const auto writes = writes_.size();
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(writes_.size(), writes);
    EXPECT_EQ(panels_->shown[1].directoryURL->path(), report.path());

    open(Kind::openFolder);
    // The panel records accumulate across the kinds in this test, so this folder panel is the
    // third one.
    panels_->chooseNext(docs);
    QTest::mouseClick(control<QPushButton>("Choose Folder Path"), Qt::LeftButton);
    EXPECT_EQ(panels_->shown[2].title, "Choose Folder");
    EXPECT_EQ(entry<p::openFolder>(Kind::openFolder), (p::openFolder{docs.path(), std::nullopt}));
    panels_->chooseNext(docs);
    QTest::mouseClick(control<QPushButton>("Choose Folder Path"), Qt::LeftButton);
    // The second folder panel starts at the chosen folder and is given as a directory URL.
    EXPECT_TRUE(panels_->shown[3].directoryURL->hasDirectoryPath());
    EXPECT_EQ(panels_->shown[3].directoryURL->path(), docs.path());

    // An executable script, so the chooser can take it as an executable file.
    const auto tool = makeFile("bin/tool", "#!/bin/sh\n");
    ::chmod(tool.path().c_str(), 0755);
    entries_[Kind::executeFile] = p::executeFile{"", std::string("-v")};
    open(Kind::executeFile);
    panels_->chooseNext(tool);
    QTest::mouseClick(control<QPushButton>("Choose"), Qt::LeftButton);
    EXPECT_EQ(panels_->shown[4].title, "Choose Executable File");
    // Empty stored path: the panel starts at "/", and the stored arguments "-v" are kept when the
    // path is written.
    EXPECT_EQ(panels_->shown[4].directoryURL->path(), "/"); // nothing chosen yet: the kind's folder
    EXPECT_EQ(entry<p::executeFile>(Kind::executeFile), (p::executeFile{tool.path(), std::string("-v")}));

    entries_[Kind::runAppleScript] = p::runAppleScript{"/scripts/old.sh"};
    open(Kind::runAppleScript);
    EXPECT_EQ(focusTargets_.at(RowSheetField::runApplieScriptPathField), control<QPushButton>("Choose"));
    // No answer queued: the script panel is cancelled, so the stored path stays.
    QTest::mouseClick(control<QPushButton>("Choose"), Qt::LeftButton);
    EXPECT_EQ(panels_->shown[5].title, "Choose Script");
    EXPECT_EQ(panels_->shown[5].directoryURL->path(), "/scripts/old.sh");
    EXPECT_EQ(entry<p::runAppleScript>(Kind::runAppleScript).path, "/scripts/old.sh");
}

TEST_F(ActionKindEditorsTest, applicationChoosersStartBesideTheChosenOneAndWriteOnlyTheirField) {
    // Written before the chooser opens, this entry is the only application it can list.
    const auto viewer = desktopEntry("viewer");
    entries_[Kind::openFolder] = p::openFolder{"/data", "/old/apps/files.desktop"};
    open(Kind::openFolder);
    // "Other…" shows where the chooser was asked to start.
    const auto other = makeFile("bin/other", "#!/bin/sh\n");
    ::chmod(other.path().c_str(), 0755);
    // The panel that "Other…" opens answers with this executable.
    panels_->chooseNext(other);
    whenApplicationChooserShows(
        [](ApplicationChooserDialog& dialog) { QTest::mouseClick(dialog.otherButton(), Qt::LeftButton); });
    QTest::mouseClick(control<QPushButton>("Choose Application"), Qt::LeftButton);
    ASSERT_EQ(panels_->shown.size(), 1u);
    // The panel starts in the folder of the stored application, "/old/apps", even though that
    // folder does not exist here.
    EXPECT_EQ(panels_->shown[0].directoryURL->path(), "/old/apps");
    EXPECT_EQ(entry<p::openFolder>(Kind::openFolder), (p::openFolder{"/data", other.path()}));
    EXPECT_TRUE(visibleTexts().contains(QString::fromStdString(other.path())));

    // A cancelled chooser leaves the application in place: nothing clears it.
    whenApplicationChooserShows([](ApplicationChooserDialog& dialog) { dialog.reject(); });
    QTest::mouseClick(control<QPushButton>("Choose Application"), Qt::LeftButton);
    EXPECT_EQ(entry<p::openFolder>(Kind::openFolder).applicationPath, other.path());

    // Empty path, with hide on and arguments set, which the choice below must leave as they are.
    entries_[Kind::openApp] = p::openApp{"", true, false, "--x"};
    open(Kind::openApp);
    whenApplicationChooserShows([](ApplicationChooserDialog& dialog) {
        // Row 0 is the viewer entry, the only one listed.
        dialog.list()->setCurrentRow(0);
        QTest::mouseClick(dialog.chooseButton(), Qt::LeftButton);
    });
    QTest::mouseClick(control<QPushButton>("Choose App"), Qt::LeftButton);
    EXPECT_EQ(entry<p::openApp>(Kind::openApp), (p::openApp{viewer.string(), true, false, "--x"}));
    // Shown by its entry's name and icon; the path is the tool tip.
    auto* chosen = editor_->findChildren<PathLabel*>().front();
    EXPECT_EQ(chosen->text(), "viewer");
    EXPECT_EQ(chosen->toolTip(), QString::fromStdString(viewer.string()));
    EXPECT_TRUE(dynamic_cast<PathRow&>(*chosen->parentWidget()).iconLabel()->isVisibleTo(editor_.get()));
    // Chosen once: the next chooser starts in the folder that holds it.
    panels_->chooseNext(other);
    whenApplicationChooserShows(
        [](ApplicationChooserDialog& dialog) { QTest::mouseClick(dialog.otherButton(), Qt::LeftButton); });
    QTest::mouseClick(control<QPushButton>("Choose App"), Qt::LeftButton);
    // Having chosen the viewer, the panel starts in the folder holding its entry, the test's
    // applications folder.
    EXPECT_EQ(panels_->shown[1].directoryURL->path(), applications_.string());
    EXPECT_EQ(entry<p::openApp>(Kind::openApp).path, other.path());
}

TEST_F(ActionKindEditorsTest, doubleClickOrReturnOnAPathAsksTheFileManagerAndASingleClickNothing) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Skips the test when there is no session bus to register the fake file manager on.
    if (!bus.isConnected()) TAVLIN_SKIP_WITHOUT_DESKTOP("no session bus");
    // Revealing a path from the editor now sends a ShowItems call over the session bus.
    workspace_.setShowItems([](const std::string& uri, std::function<void(bool)> done) {
        showItemsInFileManager(QDBusConnection::sessionBus(), uri, std::move(done));
    });
    // As another process would: a connection of its own owns the name.
    const QString name = QStringLiteral("file_manager_of_the_editor_test");
    QDBusConnection manager = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    ASSERT_TRUE(manager.isConnected());
    FakeFileManager fake;
    ASSERT_TRUE(manager.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake));
    ASSERT_TRUE(manager.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    // Markup in the path must be shown as text and used as a file name.
    entries_[Kind::openFile] = p::openFile{"/tmp/a <b>b</b>.txt", std::nullopt};
    open(Kind::openFile);
    auto* path = editor_->findChildren<PathLabel*>().front();
    ASSERT_TRUE(path->isVisibleTo(editor_.get()));
    EXPECT_EQ(path->text(), "/tmp/a <b>b</b>.txt");
    EXPECT_EQ(path->textFormat(), Qt::PlainText);
    // A single click sends nothing; the double-click and then Return each send one call.
    QTest::mouseClick(path, Qt::LeftButton);
    QTest::mouseDClick(path, Qt::LeftButton);
    // The keyboard's way: a Tab stop that Return reveals.
    EXPECT_EQ(path->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(path, Qt::Key_Return);
    // The bus keeps one sender's calls in order: whatever the clicks sent arrives before a marker
    // sent after them.
    workspace_.activateFileViewerSelecting("/marker");
    QTRY_VERIFY_WITH_TIMEOUT(fake.shown.contains(QStringLiteral("file:///marker")), 20000);
    const std::string uri = FileUrl("/tmp/a <b>b</b>.txt", false).absoluteString();
    // Exactly two reveals of the path, then the marker: the single click added nothing.
    EXPECT_EQ(fake.shown.join(' ').toStdString(), uri + " " + uri + " file:///marker");
    // Revealing never opens the file; the workspace recorded no URL.
    EXPECT_TRUE(workspace_.openedURLs.empty());

    // Drops the fake's name and object, then its connection, so that no later test reaches them.
    manager.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    manager.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(name);
}

} // namespace
} // namespace tavlin::flateditor
