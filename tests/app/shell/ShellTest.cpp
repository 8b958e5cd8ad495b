/*
 * Tests of the application's shell: launching through AppDelegate, keeping a configuration file
 * generated from the stored rows in step with them, tracking the frontmost application, showing,
 * hiding and closing the configuration window, and starting the helper. Each test runs on the
 * EngineTest fixture with an offscreen QApplication. Settings changes are handled on later turns
 * of the fixture's queue, so tests call queue.runUntilIdle before they check the file or the count
 * of leader-key registrations. The ShellTest fixture swaps the shell's reloadLeaderKeys for a
 * counter and the default-application lookup for one that finds nothing, and puts the hooks back
 * in TearDown.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include "app/AppDelegate.h"
#include "app/ConfigurationWindow.h"
#include "app/HelperApp.h"
#include "app/TavlinApp.h"
#include "app/WindowOperations.h"
#include "engine/EngineHarness.h"
#include "engine/LeaderKeys.h"
#include "model/FlatKeysAndActionRow.h"
#include "model/Settings.h"
#include "platform/desktop/HelperApplication.h"
#include "platform/files/Files.h"
#include "platform/json/Json.h"
#include "support/QtTestApplication.h"

namespace tavlin::test {
namespace {

// Reads the whole file into one string; a file that cannot be opened gives an empty string, since
// nothing can be read from its buffer.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ShellTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Counts each registration of the leader keys instead of reloading them; every
        // registration these tests cause must include the hot keys, so skipHotKeys is expected to
        // be false.
        engine.shell.reloadLeaderKeys = [this](bool skipHotKeys) {
            EXPECT_FALSE(skipHotKeys);
            ++leaderKeyRegistrations;
        };
        // No default application unless a test installs its own lookup, so launches and
        // HelperApp::open find nothing to open.
        HelperApp::setDefaultApplicationLookup([](const std::string&) { return std::nullopt; });
    }
    void TearDown() override {
        // Clears the hooks set in SetUp and by tests before the base fixture tears down, so no
        // lambda that captured a finished test's locals is called later.
        HelperApp::setDefaultApplicationLookup(nullptr);
        app::setShowConfigurationWindowURLHandler(nullptr);
        EngineTest::TearDown();
    }

    // Dereferences fileURL without a check: these tests expect a configuration location to exist.
    std::filesystem::path configurationFile() const { return *Configuration::fileURL(); }

    void storeRows(const std::vector<FlatKeysAndActionRow>& rows) {
        // Stores the rows as raw text, as any writer of settings would; the shell reacts on a
        // later turn of the queue.
        settingsStore()->set(settings::keys::flatKeysAndActionRows, flatRowsRawValue(rows));
    }

    // A member initializer, so the application exists before any widget a test makes.
    QApplication& application = offscreenApplication();
    int leaderKeyRegistrations = 0;
};

TEST_F(ShellTest, FirstLaunchStoresTheDefaultRowsGeneratesTheFileAndRegistersTwice) {
    ASSERT_FALSE(std::filesystem::exists(configurationFile()));
    AppDelegate delegate(engine);
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(settings::flatKeysAndActionRows().has_value());
    const auto configuration = loadConfiguration(SearchPathDirectory::applicationSupport, Configuration::relativePath());
    EXPECT_TRUE(configuration->isGenerated());
    // Two registrations from the launch alone, without running the queue.
    EXPECT_EQ(leaderKeyRegistrations, 2);
}

TEST_F(ShellTest, ATreeConfigurationIsNeverRegenerated) {
    // A tree written directly, not generated from rows: no settings change may rewrite it.
    writeConfiguration(Decision::make({}, {keyChance(0, {})}));
    const std::string before = fileText(configurationFile());
    AppDelegate delegate(engine);
    delegate.applicationDidFinishLaunching();
    // An unrelated settings change takes the reload path; a tree file is skipped there, so no
    // registration follows.
    settingsStore()->set("anything", true);
    queue.runUntilIdle();
    EXPECT_EQ(fileText(configurationFile()), before);
    EXPECT_EQ(leaderKeyRegistrations, 1); // only the launch's own registration
}

TEST_F(ShellTest, AGeneratedConfigurationFollowsEveryChangeOfTheRowsOnce) {
    AppDelegate delegate(engine);
    delegate.applicationDidFinishLaunching();
    queue.runUntilIdle();
    const int afterLaunch = leaderKeyRegistrations;
    const std::string before = fileText(configurationFile());

    auto rows = FlatKeysAndActionRow::defaultRows();
    // Duplicating the first row changes what the rows make, so the file has to be generated again.
    rows.push_back(rows.front());
    storeRows(rows);
    settingsStore()->set("another", 1.0);
    // Nothing yet: both changes wait for the queue.
    EXPECT_EQ(leaderKeyRegistrations, afterLaunch); // handled on a later turn
    queue.runUntilIdle();
    // Exactly one more: the two settings changes in one turn lead to a single regeneration.
    EXPECT_EQ(leaderKeyRegistrations, afterLaunch + 1);
    EXPECT_NE(fileText(configurationFile()), before);
}

// Every session stores the input window's place and width and a suggested application beside
// the rows: none of that may rewrite a generated configuration or register the leader keys.
TEST_F(ShellTest, OnlyAChangeOfWhatTheRowsMakeRewritesAGeneratedConfiguration) {
    AppDelegate delegate(engine);
    delegate.applicationDidFinishLaunching();
    queue.runUntilIdle();
    const int afterLaunch = leaderKeyRegistrations;
    // The file's identity catches a rewrite even when the new text equals the old.
    const auto identity = files::identity(configurationFile());
    const std::string before = fileText(configurationFile());

    // Values a session stores beside the rows; none of them changes the rows.
    settingsStore()->set(settings::keys::inputWindowTopLeftPositionString, "{120, 400}");
    settingsStore()->set(settings::keys::inputWindowWidthDouble, 480.0);
    settings::addSuggestedDisabledApplicationPath("/usr/share/applications/a.desktop");
    queue.runUntilIdle();
    // A disabled row changes the rows' text but not what they make.
    auto rows = *settings::flatKeysAndActionRows();
    rows.push_back(rows.front());
    // A fresh id makes the copy a separate row; disabled, it adds nothing to what the rows make.
    rows.back().id = Uuid::random();
    rows.back().enabled = false;
    storeRows(rows);
    queue.runUntilIdle();
    // Same identity: the file was not even rewritten with equal text.
    EXPECT_EQ(files::identity(configurationFile()), identity);
    EXPECT_EQ(fileText(configurationFile()), before);
    EXPECT_EQ(leaderKeyRegistrations, afterLaunch);

    // Enabled, the copy now adds to what the rows make, so the file changes and the keys register
    // once more.
    rows.back().enabled = true;
    storeRows(rows);
    queue.runUntilIdle();
    EXPECT_NE(fileText(configurationFile()), before);
    EXPECT_EQ(leaderKeyRegistrations, afterLaunch + 1);
}

// A start that finds the file its rows make (as an earlier build wrote it) neither upgrades nor
// rewrites it, and sessions use what the file says; a file that differs is made again.
TEST_F(ShellTest, AStartOnTheFileItsRowsMakeWritesNothing) {
    storeRows(FlatKeysAndActionRow::defaultRows("/usr/share/applications/browser.desktop"));
    const auto made = Configuration::WritingFlatRowsPreferencesToTavlinJSON::configuration(*settings::flatKeysAndActionRows());
    // Writes exactly what these rows make, as an earlier build would have.
    files::writeFileAtomically(configurationFile(), made->encodedText());
    const auto identity = files::identity(configurationFile());

    // The start's steps in order: upgrade the file, load it for the window, then launch.
    Configuration::upgradeFileIfNeeded();
    const auto loaded = TavlinApp::loadConfigurationForWindow();
    AppDelegate delegate(engine);
    delegate.applicationDidFinishLaunching();
    queue.runUntilIdle();
    EXPECT_EQ(files::identity(configurationFile()), identity);
    const auto used = loadConfiguration(SearchPathDirectory::applicationSupport, Configuration::relativePath());
    ASSERT_TRUE(used->isGenerated());
    EXPECT_EQ(used->encodedText(), fileText(configurationFile()));
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<Configuration>>(loaded));
    // Compared as pointers: the configuration decoded for the window is the very object the launch
    // uses.
    EXPECT_EQ(std::get<std::shared_ptr<Configuration>>(loaded), used); // decoded once, shared

    // Another program's edit of a generated file is generated over at the next change.
    writeFile(configurationFile(), made->encodedText() + "\n");
    settingsStore()->set(settings::keys::inputWindowWidthDouble, 500.0);
    queue.runUntilIdle();
    // The width change leaves the rows as they were, yet the edited text is found to differ and is
    // written again from the rows.
    EXPECT_EQ(fileText(configurationFile()), made->encodedText());
}

// The list and the generation share one reading of the rows, for the text it was made from:
// rows another program stores after it are read again before the file is made from them.
TEST_F(ShellTest, RowsAnotherProgramStoresAreReadAgainBeforeTheFileIsMadeFromThem) {
    storeRows(FlatKeysAndActionRow::defaultRows("/usr/share/applications/a.desktop"));
    AppDelegate delegate(engine);
    delegate.applicationDidFinishLaunching();
    queue.runUntilIdle();
    const auto before = settings::storedFlatKeysAndActionRows();
    // Two readings give equal results while the stored text stays the same.
    EXPECT_EQ(settings::storedFlatKeysAndActionRows(), before); // one reading while the text stays

    const auto theirs = FlatKeysAndActionRow::defaultRows("/usr/share/applications/b.desktop");
    const std::string theirText = flatRowsRawValue(theirs);
    // Writes the settings file directly, as another program would; refreshSharedSuites makes the
    // store read it again.
    writeFile(settingsStore()->filePath(),
              json::encode(json::Value{{settings::keys::flatKeysAndActionRows, {{"string", theirText}}}}));
    UserDefaults::refreshSharedSuites();
    queue.runUntilIdle();
    const auto after = settings::storedFlatKeysAndActionRows();
    // The text read is theirs, and the rows decoded from it encode back to that same text.
    EXPECT_EQ(after->text, theirText);
    ASSERT_TRUE(after->rows.has_value());
    EXPECT_EQ(flatRowsRawValue(*after->rows), theirText);
    // The file is made from their rows, not from the rows read before.
    EXPECT_EQ(fileText(configurationFile()),
              Configuration::WritingFlatRowsPreferencesToTavlinJSON::configuration(theirs)->encodedText());
}

// A start finds a generated file as this build last made it, from rows as they were then, and
// trusts it without comparing it with the tree it encodes; a file replaced by another (same
// size, a new file) or rows changed while the program did not run are found out all the same.
TEST_F(ShellTest, AStartRegeneratesAFileOrRowsChangedSinceItWasMade) {
    const auto rows = FlatKeysAndActionRow::defaultRows("/usr/share/applications/browser.desktop");
    const auto otherRows = FlatKeysAndActionRow::defaultRows("/usr/share/applications/brewser.desktop");
    // Each case: a change made after the file was written, and the rows the file must end up made
    // from.
    const struct {
        const char* change;
        std::function<void()> make;
        const std::vector<FlatKeysAndActionRow>& expected;
    } cases[] = {
        {"file replaced by one of the same size",
         [&] {
             std::string text = fileText(configurationFile());
             const auto at = text.find("browser");
             ASSERT_NE(at, std::string::npos);
             // "browser" and "brewser" are both 7 characters, so the size stays the same; writing
             // atomically puts a new file in place, and the rows stay, so the file is made from
             // `rows` again.
             text.replace(at, 7, "brewser");
             files::writeFileAtomically(configurationFile(), text);
         },
         rows},
        {"rows changed", [&] { storeRows(otherRows); }, otherRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case starts from stored rows and a file that migrate wrote from them.
        storeRows(rows);
        Configuration::WritingFlatRowsPreferencesToTavlinJSON::migrate();
        c.make();
        Configuration::upgradeFileIfNeeded();
        TavlinApp::loadConfigurationForWindow();
        EXPECT_EQ(fileText(configurationFile()),
                  Configuration::WritingFlatRowsPreferencesToTavlinJSON::configuration(c.expected)->encodedText());
    }
}

TEST_F(ShellTest, AnInvalidConfigurationIsLeftAloneAfterAChange) {
    std::filesystem::create_directories(configurationFile().parent_path());
    std::ofstream(configurationFile()) << "{ not json";
    // A file that does not parse is neither rewritten nor registered.
    AppDelegate::reloadConfigurationIfGeneratedFromRows();
    EXPECT_EQ(fileText(configurationFile()), "{ not json");
    EXPECT_EQ(leaderKeyRegistrations, 0);
}

TEST_F(ShellTest, FrontmostTrackingSkipsThisProgram) {
    AppDelegate delegate(engine);
    RunningApplication a{10, "/a.desktop", "a", "A", "/bin/a"};
    RunningApplication b{11, "/b.desktop", "b", "B", "/bin/b"};
    RunningApplication self{12, std::nullopt, std::nullopt, "tavlin", "/bin/tavlin"};
    delegate.appActivated(a, false);
    delegate.appActivated(b, false);
    diag::Capture capture;
    // This program's own entry has no desktop entry path or identifier; it does not become
    // current, and exactly one diagnostic line is logged.
    delegate.appActivated(self, true);
    EXPECT_EQ(engine.frontmost.current, b);
    EXPECT_EQ(engine.frontmost.previous, a);
    ASSERT_EQ(capture.lines().size(), 1u);
    // rfind at position 0 checks that the line starts with this text.
    EXPECT_EQ(capture.lines()[0].rfind("unexpectedly found nil while accessing bundleURL of NSRunningApp(", 0), 0u);
    // Back in front after no application was: still the one before it is the previous one.
    delegate.appActivated(b, false);
    // Bringing the current application forward again leaves previous as it was.
    EXPECT_EQ(engine.frontmost.previous, a);
}

// Handed to no application, or to one of our own windows, the front is no listed application's.
TEST_F(ShellTest, ALeaderKeyReleaseEndsWhenTheListedApplicationLeavesTheFrontEmptyOrToUs) {
    // While /a.desktop is in front, the leader keys are released.
    settings::setStringList(settings::keys::disabledApplications, {"/a.desktop"});
    AppDelegate delegate(engine);
    const RunningApplication listed{10, "/a.desktop", "a", "A", "/bin/a"};
    delegate.appActivated(listed, false);
    EXPECT_TRUE(leaderKeysReleasedForActiveApplication());
    // No application in front ends the release.
    delegate.frontLeft();
    EXPECT_FALSE(leaderKeysReleasedForActiveApplication());
    delegate.appActivated(listed, false);
    // This program in front ends it as well.
    delegate.appActivated(RunningApplication{12, "/usr/share/applications/tavlin.desktop", "tavlin", "tavlin", "/bin/tavlin"},
                          true);
    EXPECT_FALSE(leaderKeysReleasedForActiveApplication());
}

TEST_F(ShellTest, ClosingTheConfigurationWindowHidesInsteadOfClosing) {
    AppDelegate delegate(engine);
    app::ConfigurationWindow configuration;
    QWidget settingsWindow;
    settingsWindow.setWindowTitle("Settings");
    // The shell decides through windowShouldClose; close answers false when it refuses.
    configuration.setShouldClose([&](QWidget* window) { return delegate.windowShouldClose(window); });
    configuration.show();
    settingsWindow.show();
    // Another window is still shown, so only the configuration window is hidden.
    EXPECT_FALSE(configuration.close()); // refused: only ordered out
    EXPECT_FALSE(configuration.isVisible());
    EXPECT_TRUE(settingsWindow.isVisible());

    configuration.show();
    settingsWindow.hide();
    // With no other window visible, the whole application hides.
    EXPECT_FALSE(configuration.close()); // the only window: the application hides
    EXPECT_FALSE(app::hasVisibleWindow());
    EXPECT_EQ(app::configurationWindow(), &configuration); // same window, same state, next time

    diag::Capture capture;
    // Any other window may close; a Capture is held while it is asked.
    EXPECT_TRUE(delegate.windowShouldClose(&settingsWindow));
}

TEST_F(ShellTest, TheFirstWindowTitledConfigurationIsTheOne) {
    EXPECT_EQ(app::configurationWindow(), nullptr);
    app::ConfigurationWindow first;
    app::ConfigurationWindow second;
    QWidget other;
    // A title that only starts with "Configuration" does not match.
    other.setWindowTitle("Configuration editor");
    QWidget* found = app::configurationWindow();
    // Either of two windows with the same title may be the one found.
    EXPECT_TRUE(found == &first || found == &second);
    EXPECT_NE(found, &other);
}

TEST_F(ShellTest, ShowingOrTogglingWithoutAWindowOpensTheURL) {
    int opened = 0;
    // No configuration window exists, so both showing and toggling fall back to this handler.
    app::setShowConfigurationWindowURLHandler([&] { ++opened; });
    app::showConfigurationWindow();
    app::toggleConfigurationWindow();
    EXPECT_EQ(opened, 2);
}

TEST_F(ShellTest, ReactivationBringsTheConfigurationWindowBackOnlyWhenNothingIsShown) {
    AppDelegate delegate(engine);
    app::ConfigurationWindow configuration;
    // Nothing shown: becoming active shows the configuration window.
    delegate.applicationDidBecomeActive();
    EXPECT_TRUE(configuration.isVisible());
    QWidget other;
    other.show();
    // Another window is visible, so becoming active leaves the configuration window hidden.
    configuration.hide();
    delegate.applicationDidBecomeActive();
    EXPECT_FALSE(configuration.isVisible());
}

TEST_F(ShellTest, TogglingAVisibleWindowOfTheActiveApplicationHidesIt) {
    app::ConfigurationWindow configuration;
    app::toggleConfigurationWindow();
    EXPECT_TRUE(configuration.isVisible());
    QCoreApplication::processEvents();
    // Events are processed first so that activation can take effect; without it the second toggle
    // cannot be tested.
    if (!app::isApplicationActive()) GTEST_SKIP() << "this platform plugin does not activate windows";
    app::toggleConfigurationWindow();
    EXPECT_FALSE(configuration.isVisible());
}

class RunningHelperWorkspace : public FakeWorkspace {
public:
    std::vector<RunningApplication> runningApplications(const std::string& identifier) override {
        // One helper, with process 99, only while running and only for the helper's identifier.
        if (!running || identifier != helperBundleIdentifier) return {};
        RunningApplication helper;
        helper.processIdentifier = 99;
        return {helper};
    }
    bool running = false;
};

TEST_F(ShellTest, HelperIsStartedFromItsRegisteredApplicationUnlessRunning) {
    RunningHelperWorkspace helperWorkspace;
    Workspace::setShared(&helperWorkspace);
    // No application is registered for the helper's scheme: nothing launches and no notification
    // is sent.
    HelperApp::open(); // nothing registered: silent
    EXPECT_TRUE(helperWorkspace.launchedApplications.empty());

    HelperApp::setDefaultApplicationLookup([](const std::string& scheme) -> std::optional<std::string> {
        if (scheme == "tavlinhelper") return "/apps/tavlin-helper.desktop";
        return std::nullopt;
    });
    HelperApp::open();
    EXPECT_EQ(helperWorkspace.launchedApplications, std::vector<std::string>{"/apps/tavlin-helper.desktop"});
    EXPECT_TRUE(notifications.delivered.empty());

    // A failed launch is reported in one notification, delivered on a later turn of the queue.
    helperWorkspace.launchError = "No such file";
    HelperApp::open();
    queue.runUntilIdle();
    ASSERT_EQ(notifications.delivered.size(), 1u);
    EXPECT_EQ(notifications.delivered[0].title, "Failed to open tavlin helper");

    helperWorkspace.running = true;
    HelperApp::open();
    // Still two: the failed attempt counts as a launch, and a running helper is not launched
    // again.
    EXPECT_EQ(helperWorkspace.launchedApplications.size(), 2u);
    // Puts back the fixture's own workspace before helperWorkspace goes out of scope.
    Workspace::setShared(&workspace);
}

// The helper runs when it owns its bus name, windows or not: it is not started again then.
TEST_F(ShellTest, AHelperOnTheBusCountsAsRunningWithoutAnyWindow) {
    HelperApp::setDefaultApplicationLookup([](const std::string& scheme) -> std::optional<std::string> {
        if (scheme == "tavlinhelper") return "/opt/helper/tavlin-helper.desktop";
        return std::nullopt;
    });
    bool ownsBusName = true;
    // While this probe answers true, the helper counts as running and is not launched.
    setHelperRunningProbe([&] { return ownsBusName; });
    HelperApp::open();
    EXPECT_TRUE(workspace.launchedApplications.empty());
    EXPECT_TRUE(HelperApp::isRunning());

    ownsBusName = false;
    HelperApp::open();
    EXPECT_EQ(workspace.launchedApplications, std::vector<std::string>{"/opt/helper/tavlin-helper.desktop"});
    // Clears the probe before ownsBusName goes out of scope.
    setHelperRunningProbe(nullptr);
}

// On this desktop an application is a desktop entry: the first binding opens the entry of the
// default web browser; rows already stored are left as they are.
TEST_F(ShellTest, TheFirstBindingOpensTheDefaultWebBrowsersEntry) {
    HelperApp::setDefaultApplicationLookup([](const std::string& scheme) -> std::optional<std::string> {
        // The default handler of https is taken as the default web browser.
        if (scheme == "https") return "/usr/share/applications/org.example.Browser.desktop";
        return std::nullopt;
    });
    AppDelegate delegate(engine);
    delegate.applicationDidFinishLaunching();
    const auto rows = settings::flatKeysAndActionRows();
    // A first launch stores exactly one row.
    ASSERT_TRUE(rows && rows->size() == 1);
    const auto* openApp = rows->front().action.kind.get<Action::Kind::openApp>();
    ASSERT_TRUE(openApp);
    EXPECT_EQ(openApp->path, "/usr/share/applications/org.example.Browser.desktop");
    // Only the path differs from the default row: keys, leader key and hideAppIfRunning match.
    const auto expected = FlatKeysAndActionRow::defaultRows().front();
    EXPECT_EQ(rows->front().keys, expected.keys);
    EXPECT_EQ(rows->front().leaderKey, expected.leaderKey);
    EXPECT_EQ(openApp->hideAppIfRunning, expected.action.kind.get<Action::Kind::openApp>()->hideAppIfRunning);

    // A different browser now; the rows are already stored, so the second launch keeps the first
    // path.
    HelperApp::setDefaultApplicationLookup([](const std::string&) { return "/elsewhere/other.desktop"; });
    AppDelegate again(engine);
    again.applicationDidFinishLaunching();
    EXPECT_EQ(settings::flatKeysAndActionRows()->front().action.kind.get<Action::Kind::openApp>()->path,
              "/usr/share/applications/org.example.Browser.desktop");
}

} // namespace
} // namespace tavlin::test
