/*
 * Tests how actions open URLs, applications, files, folders and scripts through perform, checking
 * the effects on the fake workspace, the panel provider, the helper's requests, alerts and
 * notifications. The fixture installs its own panel provider for each test and puts the previous
 * one back afterwards, and gives the fake workspace the executable of each of the two running
 * applications. Its perform helper runs one action in a decision holding only that action, then
 * drains the queue, so work the action posts to the main queue is done before the checks. While
 * the helper runs, files and folders are sent to it as file URLs; otherwise access is asked for
 * through a panel once and the stored grant is reused.
 */
#include "engine/Opening.h"
#include "engine/ActionRunner.h"
#include "engine/EngineHarness.h"
#include "platform/compat/SecurityScope.h"
#include "sandbox/SandboxTestSupport.h"

namespace tavlin::test {
namespace {

using K = Action::Kind;

// Two running applications used by the activation tests; SetUp registers their bundle and
// executable paths with the workspace.
const RunningApplication editor{1, "/usr/share/applications/editor.desktop", "editor", "Editor", "/usr/bin/editor"};
const RunningApplication terminal{2, "/usr/share/applications/term.desktop", "term", "Terminal", "/usr/bin/term"};

class OpeningTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The provider that was in place is kept so TearDown can restore it.
        previousPanels_ = setOpenPanelProvider(panels);
        workspace.executables[*editor.bundlePath] = *editor.executablePath;
        workspace.executables[*terminal.bundlePath] = *terminal.executablePath;
    }
    void TearDown() override {
        setOpenPanelProvider(std::move(previousPanels_));
        EngineTest::TearDown();
    }

    void perform(const Action& action) {
        tavlin::perform(action, Decision::make({action}), {});
        queue.runUntilIdle();
    }

    // Reports an activation to the frontmost tracker, which remembers the application that was in
    // front before; the switch-to-previous tests depend on the order of these calls.
    void bringToFront(const RunningApplication& application) { engine.frontmost.applicationDidActivate(application, false); }

    // A file or folder under the temporary HOME, made on disk.
    std::string makeFile(const std::string& relative) {
        // Paths lie under the temporary home, so an action's path starting with '~/' names the
        // same file.
        const auto path = home.home() / relative;
        writeFile(path, "x");
        return path.string();
    }
    std::string makeFolder(const std::string& relative) {
        const auto path = home.home() / relative;
        // Creates any missing parent folders and does not fail when the folder already exists.
        std::filesystem::create_directories(path);
        return path.string();
    }

    std::shared_ptr<FakePanelProvider> panels = std::make_shared<FakePanelProvider>();

private:
    std::shared_ptr<OpenPanelProvider> previousPanels_;
};

TEST_F(OpeningTest, UrlIsOpenedWithTheDefaultApplication) {
    // With no application, a web URL and a mail URL both go to the default handler; the empty
    // application string below is treated like none.
    perform(act(K::openURL{"https://example.com/a?b=c", std::nullopt}));
    perform(act(K::openURL{"mailto:someone@example.com", ""}));
    EXPECT_EQ(workspace.openedURLs, (std::vector<std::string>{"https://example.com/a?b=c", "mailto:someone@example.com"}));
    EXPECT_TRUE(workspace.openedWithApplication.empty());
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(panels->shown.empty()) << "URLs need no file access";
}

TEST_F(OpeningTest, TextThatIsNoUrlIsRefused) {
    // The texts cover an empty text, no scheme, an empty scheme, a scheme starting with a digit,
    // and a space in the host or in the scheme.
    for (const std::string text : {"", "no scheme", "://x", "1http://x", "https://exa mple.com", "ht tp://x"}) {
        // Cleared each round so the assertion counts only this text's alert.
        alerts.clear();
        perform(act(K::openURL{text, std::nullopt}));
        ASSERT_EQ(alerts.size(), 1u) << text;
        EXPECT_EQ(alerts[0].messageText, "Invalid URL");
        EXPECT_EQ(alerts[0].informativeText, text);
    }
    EXPECT_TRUE(workspace.openedURLs.empty());
}

TEST_F(OpeningTest, RefusedUrlIsReported) {
    // The workspace refuses the URL, and the alert names the URL rather than an error text.
    workspace.openURLSucceeds = false;
    perform(act(K::openURL{"unknown-scheme:thing", std::nullopt}));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Failed to open the URL");
    EXPECT_EQ(alerts[0].informativeText, "unknown-scheme:thing");
}

TEST_F(OpeningTest, UrlWithAnApplication) {
    perform(act(K::openURL{"https://example.com", "/usr/share/applications/browser.desktop"}));
    ASSERT_EQ(workspace.openedWithApplication.size(), 1u);
    EXPECT_EQ(workspace.openedWithApplication[0].first, std::vector<std::string>{"https://example.com"});
    EXPECT_EQ(workspace.openedWithApplication[0].second, "/usr/share/applications/browser.desktop");
    EXPECT_TRUE(workspace.openedURLs.empty());
    EXPECT_TRUE(alerts.empty());

    // When opening with an application fails, the alert carries the workspace's error text instead
    // of the URL.
    workspace.openWithApplicationError = "The application cannot be found.";
    perform(act(K::openURL{"https://example.com", "/nowhere.desktop"}));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Failed to open url with application");
    EXPECT_EQ(alerts[0].informativeText, "The application cannot be found.");
}

TEST_F(OpeningTest, AppIsLaunchedWhenNothingElseApplies) {
    // Neither hiding nor switching back applies here, so the workspace launches the application.
    perform(act(K::openApp{*editor.bundlePath, false, std::nullopt, std::nullopt}));
    EXPECT_EQ(workspace.launchedApplications, std::vector<std::string>{*editor.bundlePath});
    // The launch error becomes the informative text of the alert.
    workspace.launchError = "No such application.";
    perform(act(K::openApp{"/missing.desktop", false, std::nullopt, std::nullopt}));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Failed to open app");
    EXPECT_EQ(alerts[0].informativeText, "No such application.");
}

// The first-run row where no browser was found says so, and names no program of another desktop.
TEST_F(OpeningTest, TheBrowserStandInSaysNoBrowserWasFound) {
    // The placeholder path is never handed to the workspace; an alert explains instead, even with
    // the hide flag set.
    perform(act(K::openApp{std::string(placeholderBrowserPath), true, std::nullopt, std::nullopt}));
    EXPECT_TRUE(workspace.launchedApplications.empty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Failed to open app");
    EXPECT_EQ(alerts[0].informativeText, "No web browser was found on this system.");
}

TEST_F(OpeningTest, SwitchToPreviousTogglesBetweenTargetAndTheAppBefore) {
    // With switch-to-previous set and the target in front, the application that was in front
    // before it is activated instead.
    const Action toggle = act(K::openApp{*editor.bundlePath, false, std::nullopt, true});
    bringToFront(terminal);
    bringToFront(editor);
    perform(toggle);
    EXPECT_EQ(workspace.activated, std::vector<RunningApplication>{terminal});
    EXPECT_TRUE(workspace.launchedApplications.empty());

    bringToFront(terminal); // what the activation leads to
    // Now the target is not in front, so switching back does not apply and the target is launched;
    // no second activation happens.
    perform(toggle);
    EXPECT_EQ(workspace.launchedApplications, std::vector<std::string>{*editor.bundlePath});
    EXPECT_EQ(workspace.activated.size(), 1u);
}

TEST_F(OpeningTest, SwitchToPreviousWithoutAnAppBeforeFallsThrough) {
    bringToFront(editor);
    // Nothing was in front before the target, so nothing is activated and the hide flag decides.
    perform(act(K::openApp{*editor.bundlePath, true, std::nullopt, true}));
    EXPECT_TRUE(workspace.activated.empty());
    EXPECT_EQ(workspace.hidden, std::vector<RunningApplication>{editor}) << "the hide check comes next";
}

TEST_F(OpeningTest, HideIfRunningHidesOnlyTheTargetInFront) {
    // With hide-if-running, the target is hidden only while it is in front and this program is not
    // active; otherwise it is launched.
    const Action openOrHide = act(K::openApp{*editor.bundlePath, true, std::nullopt, std::nullopt});
    bringToFront(editor);
    perform(openOrHide);
    EXPECT_EQ(workspace.hidden, std::vector<RunningApplication>{editor});
    EXPECT_TRUE(workspace.launchedApplications.empty());

    workspace.thisApplicationActive = true; // e.g. the configuration window has the focus
    // While this program is active the target is launched, not hidden.
    perform(openOrHide);
    EXPECT_EQ(workspace.hidden.size(), 1u);
    EXPECT_EQ(workspace.launchedApplications.size(), 1u);

    workspace.thisApplicationActive = false;
    // With another application in front, the target is launched as well.
    bringToFront(terminal);
    perform(openOrHide);
    EXPECT_EQ(workspace.hidden.size(), 1u);
    EXPECT_EQ(workspace.launchedApplications.size(), 2u);
}

TEST_F(OpeningTest, LaunchArgumentsGoThroughTheRunningHelper) {
    // The helper gets a request whenever launch arguments are given, even empty ones; only with no
    // arguments at all does the workspace launch directly.
    helperRunning = true;
    perform(act(K::openApp{*editor.bundlePath, false, "--new-window ~/notes", std::nullopt}));
    perform(act(K::openApp{*editor.bundlePath, false, "", std::nullopt}));
    perform(act(K::openApp{*editor.bundlePath, false, std::nullopt, std::nullopt}));
    const auto requests = helperRequestsUnordered();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], unorderedJson(R"({"launchApp": {"path": "/usr/share/applications/editor.desktop",
                                                            "launchArgumentsText": "--new-window ~/notes"}})"));
    EXPECT_EQ(requests[1], unorderedJson(R"({"launchApp": {"path": "/usr/share/applications/editor.desktop",
                                                            "launchArgumentsText": ""}})"));
    EXPECT_EQ(workspace.launchedApplications, std::vector<std::string>{*editor.bundlePath}) << "no arguments: launched here";
}

TEST_F(OpeningTest, LaunchArgumentsWithoutTheHelperLaunchHere) {
    perform(act(K::openApp{*editor.bundlePath, false, "--new-window", std::nullopt}));
    EXPECT_TRUE(helperRequests().empty());
    EXPECT_EQ(workspace.launchedApplications, std::vector<std::string>{*editor.bundlePath});
}

TEST_F(OpeningTest, FileAndFolderGoThroughTheRunningHelper) {
    // A leading '~' in the file or folder is expanded under the temporary home, a folder URL ends
    // with a slash, and the application path is passed without expansion.
    helperRunning = true;
    const std::string homePath = home.home().string();
    perform(act(K::openFolder{"~/Projects", std::nullopt}));
    perform(act(K::openFile{"~/notes/today.txt", "~/apps/editor.desktop"}));
    perform(act(K::openFile{"/etc/hosts", std::nullopt}));
    const auto requests = helperRequestsUnordered();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], (nlohmann::json{{"openURL", {{"url", "file://" + homePath + "/Projects/"}}}}));
    EXPECT_EQ(
        requests[1],
        (nlohmann::json{
            {"openURL", {{"url", "file://" + homePath + "/notes/today.txt"}, {"applicationPath", "~/apps/editor.desktop"}}}}))
        << "the application path goes as written";
    EXPECT_EQ(requests[2], unorderedJson(R"({"openURL": {"url": "file:///etc/hosts"}})"));
    // While the helper runs, neither the access panel nor the workspace is used.
    EXPECT_TRUE(panels->shown.empty());
    EXPECT_TRUE(workspace.openedURLs.empty());
}

TEST_F(OpeningTest, PathsAreWrittenAsUrls) {
    helperRunning = true;
    perform(act(K::openFolder{"/Users", std::nullopt}));
    // The space, '#' and '%' are percent-encoded in the URL, so the helper gets the exact path
    // back.
    perform(act(K::openFile{"/tmp/a b#c%.txt", std::nullopt}));
    const auto requests = helperRequestsUnordered();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["openURL"]["url"], "file:///Users/");
    EXPECT_EQ(requests[1]["openURL"]["url"], "file:///tmp/a%20b%23c%25.txt");
}

TEST_F(OpeningTest, FileWithoutTheHelperAsksOnceThenOpensDirectly) {
    const auto file = makeFile("notes/today.txt");
    // Queues the item the user picks in the next access panel.
    panels->chooseNext(FileUrl(file, false));
    perform(act(K::openFile{"~/notes/today.txt", std::nullopt}));
    ASSERT_EQ(panels->shown.size(), 1u);
    EXPECT_EQ(panels->shown[0].title, "Allow Access");
    EXPECT_EQ(panels->shown[0].prompt, "Allow");
    // What is opened is the item chosen in the panel, as a file URL.
    EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{FileUrl(file, false).absoluteString()});

    // The same file named by its absolute path, without '~', finds the stored grant.
    perform(act(K::openFile{file, std::nullopt}));
    EXPECT_EQ(panels->shown.size(), 1u) << "the stored grant is used";
    EXPECT_EQ(workspace.openedURLs.size(), 2u);
    EXPECT_TRUE(helperRequests().empty());
    // Every security-scoped access started for the open has been stopped.
    EXPECT_TRUE(securityScope::openAccesses().empty());
}

TEST_F(OpeningTest, FolderGrantCoversWhatLiesInside) {
    const auto folder = makeFolder("Projects");
    const auto inside = makeFile("Projects/plan.txt");
    // Granting the folder also covers the file inside it, which is then opened without another
    // panel.
    panels->chooseNext(FileUrl(folder, true));
    perform(act(K::openFolder{folder, std::nullopt}));
    EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{FileUrl(folder, true).absoluteString()});
    perform(act(K::openFile{inside, std::nullopt}));
    EXPECT_EQ(panels->shown.size(), 1u);
    ASSERT_EQ(workspace.openedURLs.size(), 2u);
    EXPECT_EQ(workspace.openedURLs[1], FileUrl(inside, false).absoluteString()) << "the item itself, not its folder";
}

TEST_F(OpeningTest, RefusedAccessOnlyLogs) {
    const auto file = makeFile("secret.txt");
    // The next panel is cancelled; the refusal is only logged, with no alert and no banner.
    panels->answerNext(modalResponse::cancel);
    diag::Capture capture;
    perform(act(K::openFile{file, std::nullopt}));
    EXPECT_EQ(panels->shown.size(), 1u);
    EXPECT_TRUE(workspace.openedURLs.empty());
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(notifications.delivered.empty());
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"The file could not be accessed (ScopedFileAccess.Fail error 2)."});
    // The cancelled panel has been released too.
    EXPECT_EQ(panels->panelsAlive, 0);

    // Nothing was stored, so the next attempt asks again.
    panels->chooseNext(FileUrl(file, false));
    perform(act(K::openFile{file, std::nullopt}));
    EXPECT_EQ(panels->shown.size(), 2u);
    EXPECT_EQ(workspace.openedURLs.size(), 1u);
}

TEST_F(OpeningTest, FileWithAnApplicationAsksForBothThenOpensWithIt) {
    const auto file = makeFile("notes/today.txt");
    const auto application = makeFile("apps/editor.desktop");
    // Panels are answered in the order they are asked: first the file, then the application.
    panels->chooseNext(FileUrl(file, false));
    panels->chooseNext(FileUrl(application, false));
    perform(act(K::openFile{file, application}));
    EXPECT_EQ(panels->shown.size(), 2u);
    ASSERT_EQ(workspace.openedWithApplication.size(), 1u);
    EXPECT_EQ(workspace.openedWithApplication[0].first, std::vector<std::string>{FileUrl(file, false).absoluteString()});
    EXPECT_EQ(workspace.openedWithApplication[0].second, application);
    EXPECT_TRUE(securityScope::openAccesses().empty()) << "every access started is stopped";

    // Both grants are stored, so a repeat opens without any panel.
    perform(act(K::openFile{file, application}));
    EXPECT_EQ(panels->shown.size(), 2u);
    EXPECT_EQ(workspace.openedWithApplication.size(), 2u);
    EXPECT_TRUE(notifications.delivered.empty());
}

TEST_F(OpeningTest, FailedOpeningWithAnApplicationIsABanner) {
    const auto folder = makeFolder("Projects");
    const auto application = makeFile("apps/editor.desktop");
    panels->chooseNext(FileUrl(folder, true));
    panels->chooseNext(FileUrl(application, false));
    // The open fails after both grants; the failure is delivered as a notification, whereas the
    // URL case above shows an alert.
    workspace.openWithApplicationError = "The application does not open folders.";
    perform(act(K::openFolder{folder, application}));
    ASSERT_EQ(notifications.delivered.size(), 1u);
    EXPECT_EQ(notifications.delivered[0].title, "Failed to open url with application");
    EXPECT_EQ(notifications.delivered[0].subtitle, "The application does not open folders.");
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(securityScope::openAccesses().empty());
}

TEST_F(OpeningTest, RefusedApplicationAccessOpensNothing) {
    const auto file = makeFile("notes/today.txt");
    panels->chooseNext(FileUrl(file, false));
    // The second panel, for the application, is cancelled, so nothing opens even though the file
    // was granted.
    panels->answerNext(modalResponse::cancel);
    perform(act(K::openFile{file, makeFile("apps/editor.desktop")}));
    EXPECT_EQ(panels->shown.size(), 2u);
    EXPECT_TRUE(workspace.openedWithApplication.empty());
    EXPECT_TRUE(workspace.openedURLs.empty());
}

TEST_F(OpeningTest, ScriptThatCannotStartIsReported) {
    // The script cannot be created, so it never runs and an alert reports the error.
    workspace.scriptCreationError = "The script is not executable.";
    perform(act(K::runAppleScript{"/scripts/a.sh"}));
    EXPECT_TRUE(workspace.ranScripts.empty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Failed to create script task");
    EXPECT_EQ(alerts[0].informativeText, "The script is not executable.");
}

TEST_F(OpeningTest, ScriptRunErrorIsReportedFromTheMainQueue) {
    workspace.scriptRunError = "exit status 3";
    // Called without the fixture's perform so the queue is not drained: the run error is posted to
    // the main queue and appears only after runUntilIdle.
    tavlin::perform(act(K::runAppleScript{"/scripts/a.sh"}), Decision::make(), {});
    EXPECT_TRUE(alerts.empty());
    queue.runUntilIdle();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Running error of the script at /scripts/a.sh");
    EXPECT_EQ(alerts[0].informativeText, "exit status 3");
}

TEST_F(OpeningTest, ScriptThatRunsIsLogged) {
    diag::Capture capture;
    perform(act(K::runAppleScript{"/scripts/a.sh"}));
    EXPECT_EQ(workspace.ranScripts, std::vector<std::string>{"/scripts/a.sh"});
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"executed"});
    EXPECT_TRUE(alerts.empty());
}

TEST_F(OpeningTest, FileManagerOpensAtHome) {
    // The file manager action opens the home folder as a folder URL.
    perform(act(K::openFinder{}));
    EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{FileUrl(home.home().string(), true).absoluteString()});
}

// Only a '~' standing alone or followed by '/' is replaced; '~other', a tilde inside the path and
// the empty text come back unchanged.
TEST(PathExpansion, OnlyALeadingTildeOfTheUser) {
    TempHome home;
    const std::string h = home.home().string();
    EXPECT_EQ(expandingTildeInPath("~"), h);
    EXPECT_EQ(expandingTildeInPath("~/a/b"), h + "/a/b");
    EXPECT_EQ(expandingTildeInPath("~other/a"), "~other/a");
    EXPECT_EQ(expandingTildeInPath("/a/~/b"), "/a/~/b");
    EXPECT_EQ(expandingTildeInPath(""), "");
}

} // namespace
} // namespace tavlin::test
