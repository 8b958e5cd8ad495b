/*
 * Drives XdgWorkspace end to end against fake programs. Scripts written into bin_ or the scripts
 * folder record their arguments, working folder, standard input and process status under records_.
 * Completions are awaited by pumping a VirtualMainQueue. The groups cover openURL through
 * xdg-open, launching entries and executables with openURLs and openApplication, the window
 * system's part, and runScript limited to the scripts folder. Each test gets a fresh workspace
 * built on the queue in SetUp. Many also check that no zombie children or extra threads are left
 * once the work ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <dbus/dbus.h>
#include <unistd.h>

#include "LinuxTestSupport.h"
#include "platform/base/Diagnostics.h"
#include "platform/files/FileUrl.h"
#include "platform/files/Files.h"
#include "platform/linux/ApplicationCatalog.h"
#include "platform/linux/XdgPaths.h"
#include "platform/linux/XdgWorkspace.h"

namespace tavlin::xdg {
namespace {

using namespace test;
using Runs = std::vector<std::vector<std::string>>;

// What a completion received, and how often it was called.
struct Completions {
    // Counted so that a completion called twice shows up as a failure.
    int calls = 0;
    std::optional<std::string> error;

    // The lambda captures this, so the Completions object must outlive every call the workspace
    // makes to it.
    Workspace::Completion handler() {
        return [this](std::optional<std::string> received) {
            ++calls;
            // nullopt means success; any string is the error the workspace reported.
            error = std::move(received);
        };
    }
};

// The threads of this process that are not GLib's: those GLib starts for itself (gmain, gdbus,
// pool), and bounds itself, carry names of their own.
std::size_t threadCount() {
    // Threads whose comm equals the process's own name are counted; GLib's helper threads carry
    // other names and are left out of the count.
    const auto ours = fileContents("/proc/self/comm");
    const auto tasks = tavlin::test::folderEntries("/proc/self/task");
    return std::count_if(tasks.begin(), tasks.end(),
                         [&](const auto& task) { return fileContents(fs::path("/proc/self/task") / task / "comm") == ours; });
}

// Runs of detached children arrive in any order, so they are compared sorted.
Runs sorted(Runs runs) {
    std::sort(runs.begin(), runs.end());
    return runs;
}

class XdgWorkspaceTest : public LinuxWorkspaceTest {
protected:
    void SetUp() override {
        LinuxWorkspaceTest::SetUp();
        // Emplaced after the base SetUp so the queue and test folders exist first; queue_ is
        // declared before workspace_, so the workspace is destroyed before its queue.
        workspace_.emplace(queue_);
    }

    // Prepends the group header and Type=Application, so callers pass only the keys that vary.
    fs::path writeEntry(const std::string& fileName, const std::string& body) {
        const fs::path path = userApplications() / fileName;
        writeFile(path, "[Desktop Entry]\nType=Application\n" + body);
        return path;
    }

    // Runs the queue until the completion came, then a little more to show it comes once.
    void awaitCompletion(const Completions& completions) {
        // Fails the test if the queue stops before the completion comes.
        ASSERT_TRUE(pumpUntil(queue_, [&] { return completions.calls > 0; }));
        // One more turn, so that a second call on a later turn would be seen in the count.
        queue_.advance(1);
        EXPECT_EQ(completions.calls, 1);
    }

    // The runs the recorder made, once `count` of them are there.
    Runs awaitRuns(std::size_t count) {
        // Polled rather than pumped, because launched programs run apart from the queue.
        EXPECT_TRUE(eventually([&] { return recordedRuns(records_).size() >= count; }));
        return sorted(recordedRuns(records_));
    }

    VirtualMainQueue queue_;
    std::optional<XdgWorkspace> workspace_;
};

// ---------------------------------------------------------------------------------------------
// openURL

using XdgWorkspaceOpenURL = XdgWorkspaceTest;

TEST_F(XdgWorkspaceOpenURL, AnswersByTheExitStatusOfXdgOpen) {
    // The recorder script exits with 0, and with 4 further on, so the completion mirrors
    // xdg-open's exit status.
    writeExecutable(bin_ / "xdg-open", recorderScript(records_, 0));
    Completions first;
    workspace_->openURL("https://example.org/a?b=c", first.handler());
    awaitCompletion(first);
    EXPECT_EQ(first.error, std::nullopt);
    EXPECT_EQ(recordedRuns(records_), (Runs{{"https://example.org/a?b=c"}}));

    // xdg-open is rewritten between calls; the second run's status 4 must appear in the message
    // with its URL.
    writeExecutable(bin_ / "xdg-open", recorderScript(records_, 4));
    Completions second;
    workspace_->openURL("https://example.org/other", second.handler());
    awaitCompletion(second);
    EXPECT_EQ(second.error, "xdg-open exited with status 4 for https://example.org/other");
    EXPECT_EQ(recordedRuns(records_).size(), 2u);
    // The finished xdg-open child must have been reaped.
    EXPECT_TRUE(zombieChildren().empty());
}

// The file manager may take seconds to be started by the bus: its answer is awaited on the
// queue, and only a failed request opens the folder.
TEST_F(XdgWorkspaceOpenURL, RevealingAFileAsksTheFileManagerElseOpensItsFolderNeverTheFile) {
    writeExecutable(bin_ / "xdg-open", recorderScript(records_, 0));
    std::vector<std::string> asked;
    std::vector<std::function<void(bool)>> answers;
    // Replaces the file manager request; each callback is kept so the test answers it later, in
    // its own order.
    workspace_->setShowItems([&](const std::string& uri, std::function<void(bool)> done) {
        asked.push_back(uri);
        answers.push_back(std::move(done));
    });
    // Called twice with the same path, so each call is seen to ask on its own. The space is sent
    // percent-encoded.
    workspace_->activateFileViewerSelecting("/tmp/a b/configuration.json");
    workspace_->activateFileViewerSelecting("/tmp/a b/configuration.json");
    EXPECT_EQ(asked, (std::vector<std::string>(2, "file:///tmp/a%20b/configuration.json")));
    ASSERT_EQ(answers.size(), 2u);
    // A positive answer means the file manager showed the file, so nothing runs.
    answers[0](true);
    queue_.advance(1);
    EXPECT_TRUE(recordedRuns(records_).empty());

    // No file manager answered: the folder that holds the file.
    answers[1](false);
    // xdg-open runs on its own; nothing waits for it.
    EXPECT_EQ(awaitRuns(1), (Runs{{"file:///tmp/a%20b/"}}));
    // The xdg-open started for the folder must be reaped by the queue.
    EXPECT_TRUE(pumpUntil(queue_, [] { return zombieChildren().empty(); }));

    // An answer after the workspace went opens nothing.
    workspace_->activateFileViewerSelecting("/tmp/other/file");
    ASSERT_EQ(answers.size(), 3u);
    // The workspace is destroyed while a request is still pending; its late negative answer must
    // start nothing.
    workspace_.reset();
    answers[2](false);
    EXPECT_EQ(recordedRuns(records_).size(), 1u);
}

TEST_F(XdgWorkspaceOpenURL, HandsTheUrlOverLiterallyWithNoShell) {
    writeExecutable(bin_ / "xdg-open", recorderScript(records_, 0));
    const fs::path marker = root_ / "marker";
    // The URL carries quotes, command substitutions, a pipe, a redirection and a newline; any
    // shell would run touch and create the marker.
    const std::string url = "https://example.org/a b'c\"d$(touch " + marker.string() + ");e`touch " + marker.string() +
                            "`|f&g>h\nnext line \\ %20";
    Completions completions;
    workspace_->openURL(url, completions.handler());
    awaitCompletion(completions);
    EXPECT_EQ(completions.error, std::nullopt);
    // The recorder must receive the whole URL as one argument, byte for byte.
    EXPECT_EQ(recordedRuns(records_), (Runs{{url}}));
    EXPECT_FALSE(fs::exists(marker));
    // Its standard input is not ours.
    const auto names = tavlin::test::folderEntries(records_);
    const auto stdinRecord = std::find_if(names.begin(), names.end(), [](auto& n) { return n.ends_with(".stdin"); });
    ASSERT_NE(stdinRecord, names.end());
    // The recorder writes what its standard input points at into a file ending in .stdin.
    EXPECT_EQ(fileContents(records_ / *stdinRecord), "/dev/null\n");
}

TEST_F(XdgWorkspaceOpenURL, FailsWhenXdgOpenCannotRunOrWouldTakeTheUrlForAnOption) {
    writeExecutable(bin_ / "xdg-open", recorderScript(records_, 0));
    // "--manual" would be read as an option and "" names nothing; both fail without xdg-open
    // running.
    for (const std::string url : {"--manual", ""}) {
        Completions completions;
        workspace_->openURL(url, completions.handler());
        awaitCompletion(completions);
        EXPECT_TRUE(completions.error.has_value()) << url;
    }
    EXPECT_TRUE(recordedRuns(records_).empty());

    const fs::path emptyFolder = root_ / "empty";
    fs::create_directories(emptyFolder);
    ::setenv("PATH", emptyFolder.c_str(), 1);
    diag::Capture capture;
    Completions completions;
    workspace_->openURL("https://example.org", completions.handler());
    awaitCompletion(completions);
    EXPECT_EQ(completions.error, "xdg-open could not be started: No such file or directory");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"xdg-open could not be started: No such file or directory"}));
}

// An opener that stays in the foreground (on a bare desktop it may be the handler itself) must
// never hold up the main thread: the call returns at once and the end is reported when it comes.
TEST_F(XdgWorkspaceOpenURL, ReturnsAtOnceAndReportsTheEndOfASlowXdgOpenWhenItComes) {
    const fs::path pidFile = records_ / "pid";
    // The script writes its pid and then execs sleep, so that pid is the process the test kills.
    writeExecutable(bin_ / "xdg-open", "#!/bin/sh\necho $$ > " + shellQuoted(pidFile.string()) + "\nexec sleep 30\n");
    Completions completions;
    const auto start = std::chrono::steady_clock::now();
    workspace_->openURL("https://example.org/slow", completions.handler());
    // The call must return well before the 30-second sleep ends.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ASSERT_TRUE(eventually([&] { return fileContents(pidFile).ends_with("\n"); }));
    queue_.advance(1);
    // The opener is still running after a turn of the queue, so no completion may have come yet.
    EXPECT_EQ(completions.calls, 0) << "reported before xdg-open ended";

    const pid_t opener = std::stoi(fileContents(pidFile));
    ASSERT_EQ(::kill(opener, SIGKILL), 0);
    awaitCompletion(completions);
    // A signal ending is reported with the signal's name rather than a status.
    EXPECT_EQ(completions.error, "xdg-open was ended by the signal “Killed” for https://example.org/slow");
    EXPECT_TRUE(zombieChildren().empty());
}

// ---------------------------------------------------------------------------------------------
// openURLs and openApplication

using XdgWorkspaceLaunch = XdgWorkspaceTest;

TEST_F(XdgWorkspaceLaunch, StartsTheEntryWithItsItemsDetachedFromUs) {
    const fs::path work = root_ / "work folder";
    fs::create_directories(work);
    // The recorder also writes its working folder, to check the entry's Path key.
    writeExecutable(bin_ / "fake-app", recorderScript(records_, 0, "pwd > " + shellQuoted(records_.string()) + "/$$.cwd\n"));
    const fs::path entry = writeEntry("org.example.Fake.desktop",
                                      "Name=Fake App\nExec=fake-app --open \"two words\" %F\n"
                                      "Path=" +
                                          work.string() + "\n");
    const fs::path marker = root_ / "marker";
    const std::string first = (root_ / "docs" / "a b.txt").string();
    const std::string second = (root_ / "docs" / ("$(touch " + marker.string() + ");'x'.txt")).string();

    Completions completions;
    // %F takes file paths, so the file URLs are expected to arrive as plain paths.
    workspace_->openURLs({FileUrl(first, false).absoluteString(), FileUrl(second, false).absoluteString()}, entry.string(),
                         completions.handler());
    // Asserted right after the call: the completion never runs inside openURLs.
    EXPECT_EQ(completions.calls, 0) << "completions come on a later turn of the main queue";
    awaitCompletion(completions);
    EXPECT_EQ(completions.error, std::nullopt);

    // One run gets both items; the quoted "two words" stays a single argument.
    EXPECT_EQ(awaitRuns(1), (Runs{{"--open", "two words", first, second}}));
    EXPECT_FALSE(fs::exists(marker));
    const std::string pid = recordedRunNames(records_).front();
    // The child runs in the folder named by Path.
    EXPECT_EQ(fileContents(records_ / (pid + ".cwd")), work.string() + "\n");
    EXPECT_EQ(fileContents(records_ / (pid + ".stdin")), "/dev/null\n");
    // Not our child, and in a session of its own: it outlives us and is never our zombie.
    const ProcessPlace place = placeFromStat(fileContents(records_ / (pid + ".stat")));
    // The recorded parent and session differ from the test's, so the child is neither its child
    // nor in its session.
    EXPECT_NE(place.parent, ::getpid());
    EXPECT_NE(place.session, ::getsid(0));
    EXPECT_TRUE(zombieChildren().empty());
}

TEST_F(XdgWorkspaceLaunch, StartsOnceForEachItemWhenTheEntryTakesOne) {
    writeExecutable(bin_ / "fake-app", recorderScript(records_, 0));
    // %u takes one URL, so two items give two runs.
    const fs::path entry = writeEntry("single.desktop", "Exec=fake-app --url %u\n");
    Completions completions;
    workspace_->openURLs({"https://a.example/", "https://b.example/"}, entry.string(), completions.handler());
    awaitCompletion(completions);
    EXPECT_EQ(completions.error, std::nullopt);
    EXPECT_EQ(awaitRuns(2), (Runs{{"--url", "https://a.example/"}, {"--url", "https://b.example/"}}));
}

TEST_F(XdgWorkspaceLaunch, ReportsWhatKeepsTheApplicationFromStarting) {
    writeExecutable(bin_ / "fake-app", recorderScript(records_, 0));
    // Starts with no items unless some are given, and answers with the completion's error or "(no
    // error)".
    const auto errorFor = [&](const fs::path& application, std::vector<std::string> items = {}) {
        Completions completions;
        workspace_->openURLs(items, application.string(), completions.handler());
        awaitCompletion(completions);
        return completions.error.value_or("(no error)");
    };

    // The entry file does not exist, so the id taken from its name is used in the message.
    EXPECT_EQ(errorFor(userApplications() / "org.example.Missing.desktop"),
              "The application “org.example.Missing” could not be launched because it was not found.");
    // The message names the program from Exec when it is not on PATH.
    EXPECT_EQ(errorFor(writeEntry("broken.desktop", "Name=Broken\nExec=no-such-program %U\n")),
              "The application “Broken” could not be launched because its program “no-such-program” was not found.");
    // A Path folder that does not exist is refused before launch.
    EXPECT_EQ(errorFor(writeEntry("nowhere.desktop", "Name=Nowhere\nExec=fake-app\nPath=/no/such/folder\n")),
              "The application “Nowhere” could not be launched because its working folder “/no/such/folder” does "
              "not exist.");
    // TryExec names a missing program, so the entry is refused although its Exec program exists.
    EXPECT_EQ(errorFor(writeEntry("uninstalled.desktop", "Name=Gone\nTryExec=gone-program\nExec=fake-app\n")),
              "The application “Gone” could not be launched because its program “gone-program” was not found.");
    // An item that is not a URL is refused, so "-rf" never reaches the program as an option.
    EXPECT_EQ(errorFor(writeEntry("fake.desktop", "Name=Fake\nExec=fake-app %U\n"), {"-rf"}),
              "The application “Fake” cannot open “-rf” because it is not a URL.");
    // A file with no group at all is not a valid entry.
    writeFile(userApplications() / "damaged.desktop", "no group here\n");
    EXPECT_EQ(errorFor(userApplications() / "damaged.desktop"),
              "The application “damaged” could not be launched because it is not a valid desktop entry.");
    // None of the refused launches started the program.
    EXPECT_TRUE(recordedRuns(records_).empty());
}

// GIO reads the mimeapps lists with a blocking open() when it is handed an entry: a FIFO there
// is told, and neither the queue nor a thread waits for it.
TEST_F(XdgWorkspaceLaunch, AListGioWouldWaitForIsToldInsteadOfStarting) {
    writeExecutable(bin_ / "fake-app", recorderScript(records_, 0));
    const auto list = tempHome().configHome() / "mimeapps.list";
    fs::create_directories(list.parent_path());
    // A FIFO in place of the user's mimeapps.list would block a reader until a writer opens it.
    ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
    Completions completions;
    workspace_->openApplication(writeEntry("fake.desktop", "Name=Fake\nExec=fake-app\n").string(), completions.handler());
    awaitCompletion(completions);
    // The launch fails with the list's path in the message instead of waiting.
    EXPECT_EQ(completions.error,
              "The application “Fake” could not be launched because “" + list.string() + "” is not a regular file.");
    EXPECT_TRUE(recordedRuns(records_).empty());
}

// The child learns the entry that started it, from %k and from GIO_LAUNCHED_DESKTOP_FILE.
TEST_F(XdgWorkspaceLaunch, TellsTheChildTheEntryItWasStartedFrom) {
    const fs::path told = records_ / "told";
    // The script writes to a temporary name and then moves it into place, so the test never reads
    // a half-written file.
    writeExecutable(bin_ / "fake-app", "#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$GIO_LAUNCHED_DESKTOP_FILE\" > " +
                                           shellQuoted(told.string() + ".tmp") + " && mv " + shellQuoted(told.string() + ".tmp") +
                                           " " + shellQuoted(told.string()) + "\n");
    const fs::path entry = writeEntry("org.example.Where.desktop", "Name=Where\nExec=fake-app %k\n");
    Completions completions;
    workspace_->openApplication(entry.string(), completions.handler());
    awaitCompletion(completions);
    EXPECT_EQ(completions.error, std::nullopt);
    ASSERT_TRUE(eventually([&] { return fs::exists(told); }));
    // The first line comes from %k and the second from the environment; both must be the entry's
    // path.
    EXPECT_EQ(fileContents(told), entry.string() + "\n" + entry.string() + "\n");
}

// A FIFO as a list in relative data and config folders: GLib takes the folders as they are, and
// GIO would wait in its open() for good. Ignored from the start, as the application does, every
// launch runs and leaves no thread behind.
TEST_F(XdgWorkspaceLaunch, ListsInRelativeFoldersAreNeitherReadNorWaitedFor) {
    tavlin::test::SavedEnvironment saved{"XDG_CONFIG_DIRS"};
    // Restores the working folder on leaving the test, even after a failed assertion.
    const struct Back {
        fs::path folder = fs::current_path();
        ~Back() { fs::current_path(folder); }
    } back;
    fs::create_directories(root_ / "here" / "config");
    fs::create_directories(root_ / "here" / "data" / "applications");
    fs::current_path(root_ / "here");
    // FIFOs stand where a reader of these relative folders would block for good.
    ASSERT_EQ(::mkfifo("config/mimeapps.list", 0600), 0);
    ASSERT_EQ(::mkfifo("data/applications/mimeapps.list", 0600), 0);
    ::setenv("XDG_CONFIG_DIRS", "config", 1);
    ::setenv("XDG_DATA_DIRS", ("data:" + systemData_.string()).c_str(), 1);
    // Relative values are removed from the environment first, then GLib is made to follow it, as
    // the application does at start.
    ignoreRelativeFolders();
    tavlin::test::followEnvironmentInGLib();
    // Only the defaults and the absolute system data folder remain.
    EXPECT_EQ(configDirectories(), (std::vector<fs::path>{"/etc/xdg"}));
    EXPECT_EQ(dataDirectories(), (std::vector<fs::path>{systemData_}));

    writeExecutable(bin_ / "fake-app", recorderScript(records_, 0));
    const fs::path entry = writeEntry("fake.desktop", "Name=Fake\nExec=fake-app\n");
    const auto threads = threadCount();
    // Many launches at once, so a thread left behind by each would show in the count.
    constexpr int launches = 13;
    std::vector<Completions> completions(launches);
    for (auto& completion : completions) workspace_->openApplication(entry.string(), completion.handler());
    EXPECT_TRUE(pumpUntil(
        queue_, [&] { return std::all_of(completions.begin(), completions.end(), [](const auto& c) { return c.calls > 0; }); }));
    for (const auto& completion : completions) EXPECT_EQ(completion.error, std::nullopt);
    EXPECT_EQ(awaitRuns(launches).size(), std::size_t(launches));
    // Threads return to their number from before the launches.
    EXPECT_TRUE(eventually([&] { return threadCount() <= threads; })) << threadCount() << " threads, " << threads << " before";
}

// A DBusActivatable entry whose name is owned by one who never answers: each launch is told as
// failed after the time limit, and the launches never hold more than their few threads.
TEST_F(XdgWorkspaceLaunch, ALaunchThatHangsIsToldAfterTheTimeLimitAndHoldsNoThreadOfItsOwn) {
    DBusError error;
    dbus_error_init(&error);
    // A private session bus connection owns the name and never answers, so any activation call
    // waits.
    DBusConnection* silent = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    ASSERT_NE(silent, nullptr) << error.message;
    // Without this, closing the connection would end the test process.
    dbus_connection_set_exit_on_disconnect(silent, false);
    ASSERT_EQ(dbus_bus_request_name(silent, "org.example.Silent", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error),
              DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
    writeExecutable(bin_ / "fake-app", recorderScript(records_, 0));
    // DBusActivatable makes the launch go through the bus name instead of Exec.
    const fs::path entry = writeEntry("org.example.Silent.desktop", "Name=Silent\nDBusActivatable=true\nExec=fake-app\n");

    const auto threads = threadCount();
    constexpr int launches = 13;
    std::vector<Completions> completions(launches);
    for (auto& completion : completions) workspace_->openApplication(entry.string(), completion.handler());
    // No more than maximumLaunchThreads threads may be added while launches hang.
    const auto bounded = [&] { return threadCount() <= threads + ApplicationCatalog::maximumLaunchThreads; };
    EXPECT_TRUE(bounded()) << threadCount() << " threads, " << threads << " before";
    // One second short of the limit, not one launch may have failed yet.
    queue_.advance(ApplicationCatalog::launchTimeLimit - 1);
    EXPECT_EQ(completions.front().calls, 0);
    EXPECT_TRUE(pumpUntil(
        queue_, [&] { return std::all_of(completions.begin(), completions.end(), [](const auto& c) { return c.calls > 0; }); }));
    for (const auto& completion : completions) {
        // Every launch fails with the time limit, in seconds, in its message.
        EXPECT_EQ(completion.error, "The application “Silent” could not be launched because it did not start within " +
                                        std::to_string(ApplicationCatalog::launchTimeLimit) + " seconds.");
    }
    EXPECT_TRUE(bounded()) << threadCount() << " threads, " << threads << " before";

    // Once the name's owner goes the waiting calls fail; the launches given up are never begun.
    dbus_connection_close(silent);
    dbus_connection_unref(silent);
    EXPECT_TRUE(eventually([&] { return threadCount() <= threads; })) << threadCount() << " threads, " << threads << " before";
    // Exec never ran for any of the launches.
    EXPECT_TRUE(recordedRuns(records_).empty());
}

TEST_F(XdgWorkspaceLaunch, OpensApplicationsWithoutItems) {
    writeExecutable(bin_ / "fake-app", recorderScript(records_, 0));
    Completions fromEntry;
    // %U with no items is dropped, and the fixed --window argument is kept.
    workspace_->openApplication(writeEntry("fake.desktop", "Exec=fake-app %U --window\n").string(), fromEntry.handler());
    awaitCompletion(fromEntry);
    EXPECT_EQ(fromEntry.error, std::nullopt);
    EXPECT_EQ(awaitRuns(1), (Runs{{"--window"}}));

    Completions fromExecutable;
    // An executable path runs the program with no arguments.
    workspace_->openApplication((bin_ / "fake-app").string(), fromExecutable.handler());
    awaitCompletion(fromExecutable);
    EXPECT_EQ(fromExecutable.error, std::nullopt);
    // Sorted runs put the empty argument list first.
    EXPECT_EQ(awaitRuns(2), (Runs{{}, {"--window"}}));
}

TEST_F(XdgWorkspaceLaunch, RefusesWhatIsNotAnApplication) {
    writeFile(root_ / "notes.txt", "#!/bin/sh\n");
    fs::create_directories(root_ / "Some.app");
    // Starts with no items and answers with the error or "(no error)".
    const auto errorFor = [&](const fs::path& path) {
        Completions completions;
        workspace_->openApplication(path.string(), completions.handler());
        awaitCompletion(completions);
        return completions.error.value_or("(no error)");
    };
    // A path that does not exist is "not found"; a folder, and a file that is not executable, are
    // "not an application", whatever their names.
    EXPECT_EQ(errorFor(root_ / "Missing.app"), "The application “Missing.app” could not be launched because it was not found.");
    EXPECT_EQ(errorFor(root_ / "Some.app"), "The application “Some.app” could not be launched because it is not an application.");
    EXPECT_EQ(errorFor(root_ / "notes.txt"),
              "The application “notes.txt” could not be launched because it is not an application.");
}

TEST_F(XdgWorkspaceLaunch, KnowsTheExecutableOfAnApplication) {
    writeExecutable(root_ / "opt" / "real-tool", "#!/bin/sh\n");
    fs::create_symlink(root_ / "opt" / "real-tool", bin_ / "tool");
    writeFile(bin_ / "plain-file", "data\n");
    const std::string realTool = fs::canonical(root_ / "opt" / "real-tool").string();

    // Exec's program is found through PATH and followed to the real file.
    EXPECT_EQ(workspace_->executablePathOfApplication(writeEntry("tool.desktop", "Exec=tool --x %F\n").string()), realTool);
    writeExecutable(root_ / "dir with space" / "run", "#!/bin/sh\n");
    EXPECT_EQ(workspace_->executablePathOfApplication(
                  writeEntry("spaced.desktop", "Exec=\"" + (root_ / "dir with space" / "run").string() + "\" %u\n").string()),
              fs::canonical(root_ / "dir with space" / "run").string());
    // An executable given by path is followed through its link too.
    EXPECT_EQ(workspace_->executablePathOfApplication((bin_ / "tool").string()), realTool);
    // A missing Exec program, a missing entry file and a file without execute permission each give
    // nullopt.
    EXPECT_EQ(workspace_->executablePathOfApplication(writeEntry("gone.desktop", "Exec=gone\n").string()), std::nullopt);
    EXPECT_EQ(workspace_->executablePathOfApplication((userApplications() / "missing.desktop").string()), std::nullopt);
    EXPECT_EQ(workspace_->executablePathOfApplication((bin_ / "plain-file").string()), std::nullopt);
    // A bare name is a path, not a PATH search.
    EXPECT_EQ(workspace_->executablePathOfApplication("tool"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The window system's part

class RecordingWindowSystem : public WindowSystemApplications {
public:
    std::optional<RunningApplication> frontmostApplication() override { return frontmost; }
    // Filters the running list by bundleIdentifier, as the workspace receives it.
    std::vector<RunningApplication> runningApplications(const std::string& bundleIdentifier) override {
        std::vector<RunningApplication> found;
        for (const auto& application : running) {
            if (application.bundleIdentifier == bundleIdentifier) found.push_back(application);
        }
        return found;
    }
    // activate and hide only record their argument, so the test can check what the workspace
    // passed on.
    void activate(const RunningApplication& application) override { activated.push_back(application); }
    void hide(const RunningApplication& application) override { hidden.push_back(application); }
    bool isThisApplicationActive() override { return active; }

    // Set by each test before use; active answers isThisApplicationActive.
    std::optional<RunningApplication> frontmost;
    std::vector<RunningApplication> running;
    std::vector<RunningApplication> activated;
    std::vector<RunningApplication> hidden;
    bool active = false;
};

using XdgWorkspaceWindowSystem = XdgWorkspaceTest;

// With no window system set, every query is empty or false, and activate and hide must simply
// return.
TEST_F(XdgWorkspaceWindowSystem, KnowsNothingWithoutOne) {
    RunningApplication someone;
    someone.processIdentifier = 42;
    EXPECT_EQ(workspace_->frontmostApplication(), std::nullopt);
    EXPECT_TRUE(workspace_->runningApplications("org.example.Fake").empty());
    EXPECT_FALSE(workspace_->isThisApplicationActive());
    workspace_->activate(someone);
    workspace_->hide(someone);
}

TEST_F(XdgWorkspaceWindowSystem, BringsARunningEntryForwardInsteadOfStartingItAgain) {
    writeExecutable(bin_ / "fake-app", recorderScript(records_, 0));
    const fs::path entry = writeEntry("org.example.Fake.desktop", "Exec=fake-app\n");
    RecordingWindowSystem windowSystem;
    RunningApplication fake;
    fake.processIdentifier = 7;
    fake.bundlePath = entry.string();
    fake.bundleIdentifier = "org.example.Fake";
    windowSystem.running = {fake};
    windowSystem.frontmost = fake;
    windowSystem.active = true;
    // The workspace asks this recorder from here on.
    workspace_->setWindowSystem(&windowSystem);

    // frontmostApplication and isThisApplicationActive are answered by the recorder.
    EXPECT_EQ(workspace_->frontmostApplication(), fake);
    EXPECT_TRUE(workspace_->isThisApplicationActive());
    workspace_->hide(fake);
    EXPECT_EQ(windowSystem.hidden, (std::vector<RunningApplication>{fake}));

    Completions completions;
    // An entry already running under its bundle path and id is activated, not started again.
    workspace_->openApplication(entry.string(), completions.handler());
    awaitCompletion(completions);
    EXPECT_EQ(completions.error, std::nullopt);
    EXPECT_EQ(windowSystem.activated, (std::vector<RunningApplication>{fake}));
    EXPECT_TRUE(recordedRuns(records_).empty());

    // Once nothing is running, the same entry starts the program.
    windowSystem.running.clear();
    Completions again;
    workspace_->openApplication(entry.string(), again.handler());
    awaitCompletion(again);
    EXPECT_EQ(awaitRuns(1), (Runs{{}}));
}

// ---------------------------------------------------------------------------------------------
// runScript

class XdgWorkspaceScripts : public XdgWorkspaceTest {
protected:
    void SetUp() override {
        XdgWorkspaceTest::SetUp();
        // value() throws when no scripts folder can be given, which fails SetUp.
        scripts_ = files::applicationScriptsDirectory().value();
    }

    fs::path scripts_;
};

TEST_F(XdgWorkspaceScripts, RunsAScriptOfTheScriptsFolder) {
    writeExecutable(scripts_ / "hello.sh", recorderScript(records_, 0));
    Completions completions;
    // nullopt means the run was created; its end comes later through the completion.
    EXPECT_EQ(workspace_->runScript((scripts_ / "hello.sh").string(), completions.handler()), std::nullopt);
    awaitCompletion(completions);
    EXPECT_EQ(completions.error, std::nullopt);
    EXPECT_EQ(awaitRuns(1), (Runs{{}}));
    EXPECT_EQ(fileContents(records_ / (recordedRunNames(records_).front() + ".stdin")), "/dev/null\n");
    EXPECT_TRUE(zombieChildren().empty());
}

TEST_F(XdgWorkspaceScripts, ReportsAFailedRun) {
    writeExecutable(scripts_ / "fails.sh", "#!/bin/sh\nexit 3\n");
    // The script signals itself, so the end is reported by signal name.
    writeExecutable(scripts_ / "killed.sh", "#!/bin/sh\nkill -TERM $$\n");
    writeExecutable(scripts_ / "bad-interpreter.sh", "#!/no/such/interpreter\n");
    const auto errorOfRun = [&](const std::string& name) {
        Completions completions;
        const auto creationError = workspace_->runScript((scripts_ / name).string(), completions.handler());
        EXPECT_EQ(creationError, std::nullopt);
        awaitCompletion(completions);
        return completions.error.value_or("(no error)");
    };
    EXPECT_EQ(errorOfRun("fails.sh"), "The script “fails.sh” exited with status 3.");
    EXPECT_EQ(errorOfRun("killed.sh"), "The script “killed.sh” was ended by the signal “Terminated”.");
    // A missing interpreter fails at creation, so the error is returned at once and no completion
    // is needed.
    const auto creationError = workspace_->runScript((scripts_ / "bad-interpreter.sh").string(), nullptr);
    EXPECT_EQ(creationError, "The script “bad-interpreter.sh” could not be run: No such file or directory.");
    // Even runs ending in failure leave no zombie behind.
    EXPECT_TRUE(pumpUntil(queue_, [] { return zombieChildren().empty(); }));
}

TEST_F(XdgWorkspaceScripts, RunsNothingFromOutsideTheFolder) {
    // Canonical, so the folder in the message matches the resolved path that is compared.
    const std::string folder = fs::canonical(scripts_).string();
    const std::string outsideSentence = "” could not be run because it is not in the scripts folder “" + folder + "”.";
    writeExecutable(root_ / "outside.sh", recorderScript(records_, 0));
    writeExecutable(scripts_.parent_path() / "beside.sh", recorderScript(records_, 0));
    fs::create_symlink(root_ / "outside.sh", scripts_ / "link-out.sh");
    writeExecutable(scripts_ / "inside.sh", recorderScript(records_, 0));
    fs::create_symlink(scripts_ / "inside.sh", scripts_ / "link-in.sh");
    writeFile(scripts_ / "plain.sh", "#!/bin/sh\n");
    fs::create_directories(scripts_ / "folder");

    Completions completions;
    const auto refusal = [&](const fs::path& path) {
        return workspace_->runScript(path.string(), completions.handler()).value_or("(ran)");
    };
    EXPECT_EQ(refusal(root_ / "outside.sh"), "The script “outside.sh" + outsideSentence);
    // ".." is resolved before the check, so the sibling of the scripts folder is outside.
    EXPECT_EQ(refusal(scripts_ / ".." / "beside.sh"), "The script “beside.sh" + outsideSentence);
    // A link is judged by its target, which here lies outside the folder.
    EXPECT_EQ(refusal(scripts_ / "link-out.sh"), "The script “link-out.sh" + outsideSentence);
    EXPECT_EQ(refusal(scripts_ / "plain.sh"), "The script “plain.sh” could not be run because it is not executable.");
    EXPECT_EQ(refusal(scripts_ / "folder"), "The script “folder” could not be run because it is not a file.");
    EXPECT_EQ(refusal(scripts_ / "missing.sh"), "The script “missing.sh” could not be run because it does not exist.");
    // Refusals are returned at once; the completion is never called for them.
    queue_.advance(1);
    EXPECT_EQ(completions.calls, 0);
    EXPECT_TRUE(recordedRuns(records_).empty());

    // A link that stays inside is followed.
    EXPECT_EQ(workspace_->runScript((scripts_ / "link-in.sh").string(), completions.handler()), std::nullopt);
    // The link whose target stays inside runs the script once.
    awaitCompletion(completions);
    EXPECT_EQ(awaitRuns(1), (Runs{{}}));
}

} // namespace
} // namespace tavlin::xdg
