/*
 * Drives the real Settings window through its presenter and checks what it shows, stores and says
 * to a screen reader. Each test calls open(), which first destroys any earlier window so that
 * present() builds one that reads what is stored at that moment. SetUp installs a HelperWorkspace
 * as the shared workspace, which answers lookups for running helpers and records revealed paths.
 * Input goes through QTest key and mouse events, and results are read back through the settings
 * accessors or the app group store. TearDown destroys the window before clearing the shared
 * workspace, and puts the default locale back to C.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <QtCore/QLocale>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include "FlatEditorHarness.h"
#include "app/SettingsWindow.h"
#include "configwindow/WindowTestSupport.h"
#include "engine/EngineHarness.h"
#include "flateditor/HelperStatusSection.h"
#include "flateditor/LeaderKeyIndicatorSettingsView.h"
#include "flateditor/PreferencesContentView.h"
#include "platform/dbus/QtMainQueue.h"
#include "platform/desktop/BundleInfo.h"
#include "platform/desktop/HelperApplication.h"
#include "platform/linux/XdgWorkspace.h"
#include "platform/qt/LocaleDoubleField.h"
#include "platform/qt/QtIndicatorWindow.h"
#include "support/Accessible.h"
#include "support/RequiredEnvironment.h"

namespace tavlin::flateditor {
namespace {

namespace keys = settings::keys;

// Reports the helpers that the test names, as the window system would.
class HelperWorkspace : public test::FakeWorkspace {
public:
    // Only the helper bundle identifier gets the configured helpers; any other identifier gets an
    // empty list, so lookups for other applications find nothing.
    std::vector<RunningApplication> runningApplications(const std::string& identifier) override {
        return identifier == helperBundleIdentifier ? helpers : std::vector<RunningApplication>{};
    }
    // Records the path instead of opening a file viewer, so the running-helpers test can check
    // which path a label click revealed.
    void activateFileViewerSelecting(const std::string& path) override { revealed.push_back(path); }
    std::vector<RunningApplication> helpers;
    std::vector<std::string> revealed;
};

// Counts how often a window is raised.
class RaiseCounter final : public QObject {
public:
    explicit RaiseCounter(QWidget* window) { window->installEventFilter(this); }
    // Counts each ZOrderChange as one raise and returns false, so the watched window still gets
    // every event unchanged.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange) ++raises;
        return false;
    }
    int raises = 0;
};

// The page a build could name for the helper, for as long as it lives.
struct PageOfABuild {
    static constexpr const char* url = "https://helper.test/download/";
    // The constructor saves the current download page and installs the test page, and the
    // destructor restores the saved one, so the page only applies within the declaring scope.
    PageOfABuild() : previous(HelperStatusSection::downloadPageURL()) { HelperStatusSection::setDownloadPageURL(url); }
    ~PageOfABuild() { HelperStatusSection::setDownloadPageURL(previous); }
    std::string previous;
};

class PreferencesWindowTest : public test::FlatEditorTest {
protected:
    void SetUp() override {
        FlatEditorTest::SetUp();
        // Gives the main bundle a name, version and build before any window is made.
        setMainBundleInfo(BundleInfo{"tavlin", "1.0", "1"});
        Workspace::setShared(&workspace_);
    }
    void TearDown() override {
        window_.reset();
        Workspace::setShared(nullptr);
        // Several tests switch the default locale to German, which changes how numbers are parsed
        // and shown; resetting to C keeps later tests independent of that.
        QLocale::setDefault(QLocale::c());
        FlatEditorTest::TearDown();
    }

    // The real Settings window, made afresh so that it reads what is stored now.
    PreferencesContentView& open() {
        // Resetting first destroys the previous window, so present() cannot hand back one that
        // still shows values read before the latest store.
        window_.reset();
        app::SettingsWindow::present(window_);
        // Waits up to 20 seconds for activation. Because this is EXPECT, not ASSERT, a slow window
        // is recorded as a failure but the view is still returned.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), 20000));
        // The window's content must be the preferences view, since every test reaches its controls
        // through it.
        auto* view = dynamic_cast<PreferencesContentView*>(window_->content());
        EXPECT_TRUE(view);
        return *view;
    }
    static std::vector<QString> itemTexts(QComboBox* picker) {
        std::vector<QString> texts;
        // Collects every item's text in index order, so a whole picker can be compared in one
        // expectation.
        for (int i = 0; i < picker->count(); ++i) texts.push_back(picker->itemText(i));
        return texts;
    }
    // Space on the focused toggle, as the keyboard switches it.
    static void press(QAbstractButton* toggle) {
        // Space only toggles a button that has the keyboard focus, so focus is set first, as a
        // keyboard user would.
        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Space);
    }
    static void enter(QLineEdit* field, const QString& text) {
        field->setFocus();
        // Selecting all first makes the typed text replace the old value; Return then commits it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    HelperWorkspace workspace_;
    std::unique_ptr<app::SettingsWindow> window_;
};

TEST_F(PreferencesWindowTest, OneWindowOfFiveGroupsWithNamesOnEveryControl) {
    auto& view = open();
    EXPECT_EQ(window_->windowTitle(), "tavlin Settings");
    // Only lower bounds are checked, so the view may grow with its content.
    EXPECT_GE(view.minimumWidth(), 426);
    EXPECT_GE(view.minimumSizeHint().height(), 400);
    std::vector<QString> titles;
    for (auto* box : view.widget()->findChildren<QGroupBox*>()) titles.push_back(box->title());
    EXPECT_EQ(titles, (std::vector<QString>{"Leader Key", "Leader Key Indicator", "Hint", "App", "Helper"}));
    for (auto* control : view.findChildren<QWidget*>()) {
        // Buttons, pickers, line edits and labels are the widgets a user reads or clicks; anything
        // else is not required to carry a name.
        const bool readOrClicked = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                                   qobject_cast<QLineEdit*>(control) || qobject_cast<QLabel*>(control);
        // Controls hidden inside the view are skipped, so only what is on screen must be named.
        if (readOrClicked && control->isVisibleTo(&view)) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
    }
    EXPECT_EQ(view.dockIconToggle()->text(), "Hide tavlin from the Task Bar");
}

TEST_F(PreferencesWindowTest, AScreenReaderMeetsAWindowWithNamedParts) {
    auto& view = open();
    EXPECT_EQ(test::accessible(window_.get())->role(), QAccessible::Window);
    EXPECT_EQ(test::accessible(window_.get())->text(QAccessible::Name), "tavlin Settings");
    EXPECT_FALSE(test::accessible(view.verticalScrollBar())->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(test::labelNames(view.intervalPicker()).contains("Recognize single modifier typing within"));
    // Named by what it is for, not by its current item.
    EXPECT_EQ(test::accessible(view.intervalPicker())->text(QAccessible::Name), "Recognize single modifier typing within");
    // The value, unlike the name, follows the picker's current item.
    EXPECT_EQ(test::accessible(view.intervalPicker())->text(QAccessible::Value), view.intervalPicker()->currentText());
}

TEST_F(PreferencesWindowTest, OpensAtItsContentsSizeWithNothingScrolledAway) {
    auto& view = open();
    // A maximum of zero means the scroll bar has no range: the window opened tall enough for all
    // its contents.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_GE(view.viewport()->height(), view.widget()->sizeHint().height());
}

TEST_F(PreferencesWindowTest, IntervalsAreNineExactValuesAndOnlyAnEqualOneIsSelected) {
    // Under a German locale the items below still use a decimal point, so the interval texts do
    // not follow the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto& view = open();
    QComboBox* picker = view.intervalPicker();
    EXPECT_EQ(itemTexts(picker),
              (std::vector<QString>{"0.10 seconds", "0.15 seconds", "0.20 seconds", "0.25 seconds", "0.30 seconds",
                                    "0.35 seconds", "0.40 seconds", "0.45 seconds", "0.50 seconds"}));
    // The picker starts on the item at index 2.
    EXPECT_EQ(picker->currentText(), "0.20 seconds");
    EXPECT_EQ(PreferencesContentView::intervals().back(), 0.5);

    picker->setFocus();
    // Three Down presses from index 2 reach index 5, the 0.35 item; each change is stored right
    // away.
    for (int i = 0; i < 3; ++i) QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(picker->currentText(), "0.35 seconds");
    // Read back from the file, bit for bit.
    UserDefaults::resetSharedSuites();
    const auto stored = settings::appGroupStore()->doubleValue(keys::maximumSingleModifierPressAndReleaseInterval);
    ASSERT_TRUE(stored);
    // Compares bit patterns rather than values, so the stored double must equal 0.1 + 5 × 0.05
    // computed by fma with a single rounding, not merely be close to 0.35.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*stored), std::bit_cast<std::uint64_t>(std::fma(5, 0.05, 0.1)));

    // A value written elsewhere, or of another kind, never breaks the window.
    const std::vector<std::pair<DefaultsValue, int>> cases{{DefaultsValue(0.22), -1},
                                                           {DefaultsValue(1e308), -1},
                                                           {DefaultsValue(-0.2), -1},
                                                           {DefaultsValue("0.2"), 2},
                                                           {DefaultsValue(true), 2}};
    for (const auto& [value, index] : cases) {
        settings::appGroupStore()->set(keys::maximumSingleModifierPressAndReleaseInterval, value);
        // A fresh window is opened for each case so that it reads the value just written.
        EXPECT_EQ(open().intervalPicker()->currentIndex(), index);
    }
}

TEST_F(PreferencesWindowTest, HintAndHeightAreLocaleNumbersStoredAsTyped) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A string where a number is expected and a very large height are stored before the window
    // reads them.
    settings::appGroupStore()->set(keys::showHintAfterSeconds, "soon");
    settings::appGroupStore()->set(keys::leaderKeyIndicatorHeightPercent, 1e300);
    auto& view = open();
    // The non-numeric hint shows as 0, and the large height is shown in exponent form rather than
    // cut off.
    EXPECT_EQ(view.hintField()->text(), "0");
    EXPECT_EQ(view.indicatorSettings()->heightField()->text(), "1E+300");

    // With the German locale a comma is the decimal separator, so "1,5" is stored as 1.5.
    enter(view.hintField(), "1,5");
    EXPECT_EQ(settings::showHintAfterSeconds(), 1.5);
    // A value that does not parse as a finite number is refused: the field goes back to the last
    // accepted text and the stored value stays 1.5.
    enter(view.hintField(), "inf");
    EXPECT_EQ(view.hintField()->text(), "1,5");
    EXPECT_EQ(settings::showHintAfterSeconds(), 1.5);

    enter(view.indicatorSettings()->heightField(), "150");
    EXPECT_EQ(settings::leaderKeyIndicatorHeightPercent(), 150);
    // NaN is refused the same way, so the height stays 150.
    enter(view.indicatorSettings()->heightField(), "nan");
    EXPECT_EQ(settings::leaderKeyIndicatorHeightPercent(), 150);

    // Shown again as stored when the window comes back.
    EXPECT_EQ(open().hintField()->text(), "1,5");
}

TEST_F(PreferencesWindowTest, HidingTheIndicatorHidesTheHeightRowAndKeepsTheHeight) {
    settings::appGroupStore()->set(keys::leaderKeyIndicatorHeightPercent, 12.5);
    auto& view = open();
    auto* indicator = view.indicatorSettings();
    EXPECT_FALSE(indicator->hideToggle()->isChecked());
    // The height row shows while the indicator is shown, and carries a label.
    EXPECT_TRUE(indicator->heightRow()->isVisible());
    EXPECT_TRUE(indicator->heightRow()->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively));

    press(indicator->hideToggle());
    EXPECT_TRUE(settings::hideLeaderKeyIndicator());
    EXPECT_FALSE(indicator->heightRow()->isVisible());
    // A fresh window shows the stored hidden state; its height row is checked against the window
    // because the row is hidden within it.
    EXPECT_TRUE(open().indicatorSettings()->hideToggle()->isChecked());
    EXPECT_FALSE(open().indicatorSettings()->heightRow()->isVisibleTo(window_.get()));

    // The window just opened is kept, and toggling back on is done in it.
    indicator = open().indicatorSettings();
    press(indicator->hideToggle());
    EXPECT_FALSE(settings::hideLeaderKeyIndicator());
    EXPECT_TRUE(indicator->heightRow()->isVisible());
    // Hiding the indicator never touched the height: 12.5 is still shown and stored.
    EXPECT_EQ(indicator->heightField()->text(), "12.5");
    EXPECT_EQ(settings::leaderKeyIndicatorHeightPercent(), 12.5);
}

TEST_F(PreferencesWindowTest, TheTaskBarToggleStoresAndLaterRaisesOnlyVisibleOrdinaryWindows) {
    auto& view = open();
    // One shown window, one shown then hidden, an open-less menu and the indicator window: only
    // ordinary visible windows may be raised.
    QWidget shown;
    shown.show();
    QWidget hidden;
    hidden.show();
    hidden.hide();
    QMenu menu;
    qt::QtIndicatorWindow indicator([] { return 0.0; });
    indicator.show("⌘");
    // A counter on each window, the settings window included, records every raise.
    RaiseCounter shownRaises(&shown), hiddenRaises(&hidden), indicatorRaises(&indicator), ownRaises(window_.get());

    QTest::mouseClick(view.dockIconToggle(), Qt::LeftButton);
    EXPECT_TRUE(settings::hideDockIcon());
    EXPECT_EQ(shownRaises.raises, 0); // not before the window manager had its turn
    // Both the visible ordinary window and the settings window itself are raised after the click,
    // within 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownRaises.raises > 0 && ownRaises.raises > 0; }, 20000));
    // The hidden window and the indicator are never raised, and neither the hidden window nor the
    // menu is shown by the toggle.
    EXPECT_EQ(hiddenRaises.raises, 0);
    EXPECT_EQ(indicatorRaises.raises, 0);
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_FALSE(menu.isVisible());

    // Turning the option off again is stored at once and raises the visible window once more.
    QTest::mouseClick(view.dockIconToggle(), Qt::LeftButton);
    EXPECT_FALSE(settings::hideDockIcon());
    const int before = shownRaises.raises;
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownRaises.raises > before; }, 20000));
}

TEST_F(PreferencesWindowTest, AToggleThatCannotBeSavedSaysSoAndShowsTheStoredValueAgain) {
    auto& view = open();
    test::AlertRecorder alerts;
    {
        // While this object lives, every write fails at flush with ENOSPC; its scope ends before
        // the checks so reading works again.
        const files::InjectedWriteFailure full(files::InjectedWriteFailure::Step::flush, ENOSPC);
        press(view.dockIconToggle());
        press(view.indicatorSettings()->hideToggle());
    }
    // After the failed saves both toggles show the stored value, false, again.
    EXPECT_FALSE(view.dockIconToggle()->isChecked());
    EXPECT_FALSE(view.indicatorSettings()->hideToggle()->isChecked());
    EXPECT_FALSE(settings::hideDockIcon());
    EXPECT_FALSE(settings::hideLeaderKeyIndicator());
    // One alert per failed toggle: two presses, two alerts.
    ASSERT_EQ(alerts.alerts.size(), 2u);
    EXPECT_EQ(alerts.alerts[1].first, "Failed to save settings");
}

// A screen reader has the first control to read as soon as the window is up, and Tab goes on
// from there; its focus shows.
TEST_F(PreferencesWindowTest, TheFirstControlHasTheFocusOnceTheWindowIsUp) {
    QWidget* first = open().intervalPicker();
    // Focus may arrive after activation, so this waits up to 20 seconds for it.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), first, 20000);
    // This attribute makes the focus frame draw as after a keyboard focus change, so it shows
    // before any Tab.
    EXPECT_TRUE(window_->testAttribute(Qt::WA_KeyboardFocusChange));
    window_->hide();
    // The same window is presented again after hiding, and the focus must return to the first
    // control.
    app::SettingsWindow::present(window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), 20000));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), first, 20000);
}

// Without a helper the notice says what is missing; a link appears only when the build names a page.
TEST_F(PreferencesWindowTest, WithoutAHelperTheNoticeSaysWhatIsMissingAndLinksOnlyToARealPage) {
    // The full notice a helper-less desktop shows.
    const QString notice =
        "Actions that need the helper application (Run Menu Command, Switch To Recent Window, Execute "
        "File, Sleep, Simulate Keystroke, Switch Input Method) are not available on this desktop while "
        "no helper runs.";
    // Gathers label texts first and button texts after, so a link button appears after the notice.
    const auto texts = [](QWidget* section) {
        QStringList shown;
        for (auto* label : section->findChildren<QLabel*>()) shown << label->text();
        for (auto* button : section->findChildren<QAbstractButton*>()) shown << button->text();
        return shown;
    };
    // The test build names no download page, so the first window must show the notice alone.
    ASSERT_TRUE(HelperStatusSection::downloadPageURL().empty()) << "a build without a page";
    EXPECT_EQ(texts(open().helperSection()), QStringList{notice});
    // Destroyed before the workspace is switched, so the next open() reads the new workspace.
    window_.reset();

    // The real workspace, with an xdg-open of our own on the PATH.
    const auto bin = std::filesystem::path(std::getenv("HOME")) / "bin";
    const auto opened = std::filesystem::path(std::getenv("HOME")) / "opened";
    std::filesystem::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".part' && mv '" << opened.string() << ".part' '"
               << opened.string() << "'\n";
    }
    // owner_all includes the execute bit, so the script can be run.
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // PATH is saved here and restored at the end of this scope.
    test::SavedEnvironment path({"PATH"});
    ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    // A real XDG workspace, queued on the Qt main loop, replaces the fake one for this part.
    QtMainQueue queue;
    xdg::XdgWorkspace workspace(queue);
    Workspace::setShared(&workspace);

    // The page is set only while this object lives.
    const PageOfABuild page;
    auto* section = open().helperSection();
    // The real workspace finds no running helper.
    EXPECT_TRUE(section->helperInfos().empty());
    EXPECT_EQ(texts(section), (QStringList{notice, "Visit Website"}));
    QPushButton* visit = section->findChild<QPushButton*>();
    ASSERT_TRUE(visit);
    QTest::mouseClick(visit, Qt::LeftButton);
    // The opener runs as a separate process, so the test waits for the file it writes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(opened); }, 20000));
    EXPECT_EQ(test::fileContents(opened), PageOfABuild::url);
    window_.reset();
    // The fixture's workspace is shared again before the local one is destroyed at the end of the
    // test.
    Workspace::setShared(&workspace_);
}

TEST_F(PreferencesWindowTest, RunningHelpersAreListedInOrderOnlyWhileTheWindowIsActive) {
    QDBusConnection probe = QDBusConnection::sessionBus();
    // The helper is found through the session bus, so the test is skipped without one.
    if (!probe.isConnected()) TAVLIN_SKIP_WITHOUT_DESKTOP("no session bus");
    // This process stands in for a helper without windows: it owns the helper's bus name.
    const QString name = QString::fromLatin1(helperBundleIdentifier.data(),
                                             static_cast<qsizetype>(helperBundleIdentifier.size()));
    // A second, named connection lets this process own the helper's bus name as a helper would.
    QDBusConnection helper = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                           QStringLiteral("preferences-test-helper"));
    ASSERT_TRUE(helper.registerService(name));
    // The bus owner is expected to be shown with this executable's path.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Three workspace entries: one with its own process id, one sharing this process's id with a
    // path holding markup, and one without a path.
    RunningApplication windowed{4242, "/apps/helper.desktop", {}, {}, {}};
    RunningApplication sameProcess{::getpid(), "/apps/<b>other</b>.desktop", {}, {}, {}};
    RunningApplication withoutPath{77, {}, {}, {}, {}};
    workspace_.helpers = {windowed, sameProcess, withoutPath};

    const PageOfABuild page;
    auto& view = open();
    auto* section = view.helperSection();
    // While the window is active a one-second timer polls for helpers.
    EXPECT_TRUE(section->timer().isActive());
    EXPECT_EQ(section->timer().interval(), 1000);
    section->refreshHelperInfos();
    // A refresh asks asynchronously; the list is only checked once asking has finished.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !section->isAsking(); }, 20000));
    // The bus owner comes first with its executable path; the workspace entry with the same
    // process id is not listed a second time, and the entry without a path is left out.
    EXPECT_EQ(section->helperInfos(), (std::vector<HelperAppInfo>{{::getpid(), self}, {4242, "/apps/helper.desktop"}}));
    std::vector<QString> texts;
    for (auto* label : section->findChildren<QLabel*>()) texts.push_back(label->text());
    EXPECT_EQ(texts, (std::vector<QString>{"The helper is running.", QString::fromStdString(self), "/apps/helper.desktop"}));
    // The third label holds the windowed helper's path; clicking it asks the workspace to reveal
    // that path.
    QTest::mouseClick(section->findChildren<QLabel*>()[2], Qt::LeftButton);
    EXPECT_EQ(workspace_.revealed, std::vector<std::string>{"/apps/helper.desktop"});
    // The help button's tooltip is the page URL, and a click opens that URL through the workspace.
    auto* help = section->findChild<QToolButton*>();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->toolTip(), PageOfABuild::url);
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(workspace_.openedURLs, std::vector<std::string>{PageOfABuild::url});

    // Another window in front: ticks ask nothing, and the list stays.
    helper.unregisterService(name);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 20000));
    section->refreshHelperInfos();
    // With another window active a refresh starts no query and keeps the two entries.
    EXPECT_FALSE(section->isAsking());
    EXPECT_EQ(section->helperInfos().size(), 2u);

    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), 20000));
    section->refreshHelperInfos();
    // Once the settings window is active again a refresh starts a query.
    EXPECT_TRUE(section->isAsking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !section->isAsking(); }, 20000));
    // Without the bus owner the workspace order holds: the windowed helper, then this process with
    // its markup path; the entry without a path is still left out.
    EXPECT_EQ(section->helperInfos(),
              (std::vector<HelperAppInfo>{{4242, "/apps/helper.desktop"}, {::getpid(), "/apps/<b>other</b>.desktop"}}));
    // A path is shown as it is, markup and all.
    const auto labels = section->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[2]->text(), "/apps/<b>other</b>.desktop");
    // Plain-text format keeps the markup in a path from being rendered.
    EXPECT_EQ(labels[2]->textFormat(), Qt::PlainText);

    window_->hide();
    // Hiding the window stops the polling timer.
    EXPECT_FALSE(section->timer().isActive());
    // Closes the named connection so its bus name does not outlive the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("preferences-test-helper"));
}

TEST(HelperInstancesTest, AProcessThatHasGoneIsLeftOut) {
    // A child that has exited and been reaped: its process id names nothing in /proc.
    const pid_t child = ::fork();
    // The child leaves with _exit so it runs none of the parent's exit handlers or test teardown.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    // Reaping the child frees its process id, so /proc has no entry for it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(helperBusOwnerApplication(child));
    // For a live process the lookup gives the path of its executable.
    const auto self = helperBusOwnerApplication(::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->bundlePath, std::filesystem::read_symlink("/proc/self/exe").string());
}

} // namespace
} // namespace tavlin::flateditor
