/*
 * Carries out workspace requests on a freedesktop desktop: URLs go to xdg-open, desktop entries to
 * ApplicationCatalog's launch, other programs to startDetached, and scripts start only after their
 * real path is checked against the scripts folder. openURLs and openApplication both go through
 * prepare, which turns a path and its items into an error, a desktop entry to launch, or commands
 * to start, and then through launch, which carries that out. Completions reach the caller on
 * queue_, either posted by complete or called from pollUntilDone timers that reap a child or wait
 * for GIO's launch to decide. Window questions go to windowSystem_ when one is set, and get empty
 * answers otherwise.
 */
#include "platform/linux/XdgWorkspace.h"

#include "platform/files/FileUrl.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <system_error>

#include <sys/stat.h>

#include "platform/base/Diagnostics.h"
#include "platform/files/Files.h"
#include "platform/linux/ApplicationCatalog.h"
#include "platform/linux/Processes.h"
#include "platform/linux/XdgPaths.h"

namespace tavlin::xdg {
namespace {

namespace fs = std::filesystem;

bool isDesktopEntryPath(const std::string& path) { return path.ends_with(".desktop"); }

std::string displayNameOfPath(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    // "/usr/share/applications/editor.desktop" gives "editor"; a file name that is just
    // ".desktop", or a path ending in "/", leaves nothing, so the whole path is shown instead.
    if (name.ends_with(".desktop")) name.resize(name.size() - std::string_view(".desktop").size());
    return name.empty() ? path : name;
}

// A bare name is a file in the current folder here, never a PATH search.
std::optional<fs::path> executableAtPath(const std::string& path) {
    // "tool" becomes "./tool": the slash keeps resolveExecutable from searching PATH.
    return resolveExecutable(path.find('/') == std::string::npos ? "./" + path : path);
}

std::string systemMessage(int error) { return std::error_code(error, std::generic_category()).message(); }

// Runs `step` from timers on the queue, often at first and then less often, until it answers
// true. It holds nothing of the workspace, so the workspace may go away meanwhile.
void pollUntilDone(MainQueue& queue, std::function<bool()> step, double delay = 0.005) {
    // The delays run 0.005, 0.01, 0.02 … 0.16 and then 0.25 seconds for every later try. Only the
    // queue is held, by reference, so it must outlive the polling; each step is copied into the
    // next timer.
    queue.postAfter(delay, [&queue, step = std::move(step), delay] {
        if (step()) return;
        pollUntilDone(queue, step, std::min(delay * 2, 0.25));
    });
}

} // namespace

void XdgWorkspace::openURL(const std::string& url, Completion completion) {
    // xdg-open would read a leading "-" as an option of its own.
    if (url.empty() || url.front() == '-') {
        complete(std::move(completion), "xdg-open cannot open “" + url + "”");
        return;
    }
    const Spawned opener = spawnChild({"xdg-open", url});
    // A negative pid means the child never started; `opener.error` holds the errno value.
    if (opener.pid < 0) {
        const std::string error = "xdg-open could not be started: " + systemMessage(opener.error);
        diag::printLine(diag::Category::actions, error);
        complete(std::move(completion), error);
        return;
    }
    // While reapIfEnded has no status the child still runs and the timer tries again; once it has
    // one, the completion gets an error only when describeFailure has text for that status.
    pollUntilDone(queue_, [pid = opener.pid, url, completion = std::move(completion)] {
        const auto status = reapIfEnded(pid);
        if (!status) return false;
        std::optional<std::string> error;
        if (const auto failure = describeFailure(*status)) error = "xdg-open " + *failure + " for " + url;
        if (completion) completion(error);
        return true;
    });
}

void XdgWorkspace::activateFileViewerSelecting(const std::string& path) {
    if (!showItems_) {
        Workspace::activateFileViewerSelecting(path);
        return;
    }
    // The weak pointer expires with the workspace, so a late answer never falls back through a
    // destroyed `this`.
    showItems_(FileUrl(path, false).absoluteString(), [this, alive = std::weak_ptr(alive_), path](bool shown) {
        if (!shown && !alive.expired()) Workspace::activateFileViewerSelecting(path);
    });
}

void XdgWorkspace::openURLs(const std::vector<std::string>& urls, const std::string& applicationPath, Completion completion) {
    launch(prepare(applicationPath, urls), std::move(completion));
}

void XdgWorkspace::openApplication(const std::string& path, Completion completion) {
    // An entry that cannot be read, or that is not running, is launched as usual, and launch
    // reports what goes wrong.
    if (windowSystem_ && isDesktopEntryPath(path)) {
        if (const auto entry = ApplicationCatalog::readFile(path)) {
            const auto running = windowSystem_->runningApplications(entry->id);
            if (!running.empty()) {
                windowSystem_->activate(running.front());
                complete(std::move(completion), std::nullopt);
                return;
            }
        }
    }
    launch(prepare(path, {}), std::move(completion));
}

std::optional<std::string> XdgWorkspace::executablePathOfApplication(const std::string& path) {
    std::optional<fs::path> executable;
    // A desktop entry's program is looked up in PATH; any other path is taken as a file, a bare
    // name meaning the current folder.
    if (isDesktopEntryPath(path)) {
        if (const auto entry = ApplicationCatalog::readFile(path)) executable = resolveExecutable(entry->executable);
    } else {
        executable = executableAtPath(path);
    }
    if (!executable) return std::nullopt;
    return executable->string();
}

std::optional<RunningApplication> XdgWorkspace::frontmostApplication() {
    return windowSystem_ ? windowSystem_->frontmostApplication() : std::nullopt;
}

std::vector<RunningApplication> XdgWorkspace::runningApplications(const std::string& bundleIdentifier) {
    return windowSystem_ ? windowSystem_->runningApplications(bundleIdentifier) : std::vector<RunningApplication>{};
}

void XdgWorkspace::activate(const RunningApplication& application) {
    if (windowSystem_) windowSystem_->activate(application);
}

void XdgWorkspace::hide(const RunningApplication& application) {
    if (windowSystem_) windowSystem_->hide(application);
}

bool XdgWorkspace::isThisApplicationActive() { return windowSystem_ && windowSystem_->isThisApplicationActive(); }

std::optional<std::string> XdgWorkspace::runScript(const std::string& path, Completion completion) {
    const std::string script = "The script “" + fs::path(path).filename().string() + "”";
    const auto folder = files::applicationScriptsDirectory();
    std::error_code ec;
    // Every failure before the child starts is returned as text and `completion` is never called;
    // after a start the result is nullopt and the completion gets the exit result.
    const fs::path realFolder = folder ? fs::canonical(*folder, ec) : fs::path();
    if (!folder || ec) return script + " could not be run because the scripts folder is not available.";

    // Links and ".." are resolved first, so neither leads out of the folder.
    const fs::path realScript = fs::canonical(path, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory) return script + " could not be run because it does not exist.";
        return script + " could not be run: " + ec.message() + ".";
    }
    // The added "/" keeps a sibling such as "/scripts-old/x" from passing as inside "/scripts",
    // and the folder itself from passing as a script.
    if (!realScript.string().starts_with(realFolder.string() + "/")) {
        return script + " could not be run because it is not in the scripts folder “" + realFolder.string() + "”.";
    }
    struct stat info {};
    if (::stat(realScript.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return script + " could not be run because it is not a file.";
    }
    // Any one of the owner, group or other execute bits will do.
    if ((info.st_mode & 0111) == 0) return script + " could not be run because it is not executable.";

    // The canonical path runs, so the file that was checked is the file that starts.
    const Spawned child = spawnChild({realScript.string()});
    if (child.pid < 0) return script + " could not be run: " + systemMessage(child.error) + ".";
    pollUntilDone(queue_, [pid = child.pid, script, completion = std::move(completion)] {
        const auto status = reapIfEnded(pid);
        if (!status) return false;
        std::optional<std::string> error;
        if (const auto failure = describeFailure(*status)) error = script + " " + *failure + ".";
        if (completion) completion(error);
        return true;
    });
    return std::nullopt;
}

XdgWorkspace::Prepared XdgWorkspace::prepare(const std::string& applicationPath, const std::vector<std::string>& items) const {
    Prepared prepared;
    prepared.name = displayNameOfPath(applicationPath);
    const auto application = [&] { return "The application “" + prepared.name + "”"; };
    std::error_code ec;
    // With an error_code, a folder that cannot be examined also counts as not found.
    if (!fs::exists(applicationPath, ec)) {
        prepared.error = application() + " could not be launched because it was not found.";
        return prepared;
    }

    if (isDesktopEntryPath(applicationPath)) {
        // The items of a desktop entry are not checked here; GIO gets them as given.
        prepared.desktopLaunch = applicationPath;
        prepared.items = items;
        return prepared;
    }
    const auto program = executableAtPath(applicationPath);
    if (!program) {
        prepared.error = application() + " could not be launched because it is not an application.";
        return prepared;
    }
    // The items follow the program's name, local files as paths.
    std::vector<std::string> argv{applicationPath};
    for (const auto& item : items) {
        // Only absolute paths and URLs pass: "notes.txt" is refused. A NUL byte would cut the
        // argument short once it becomes a C string.
        if (item.find('\0') != std::string::npos || (!item.starts_with("/") && !isUrl(item))) {
            prepared.error = application() + " cannot open “" + item + "” because it is not a URL.";
            return prepared;
        }
        // A file URL that localPathOfFileUrl can turn into a path is passed as that path; any
        // other item is passed as given.
        argv.push_back(localPathOfFileUrl(item).value_or(item));
    }
    // argv[0] stays the path as given while the resolved program is started; the empty working
    // directory is passed on unchanged.
    prepared.commands.push_back({*program, std::move(argv), {}});
    return prepared;
}

void XdgWorkspace::launch(Prepared prepared, Completion completion) {
    if (prepared.error) {
        complete(std::move(completion), std::move(prepared.error));
        return;
    }
    if (prepared.desktopLaunch) {
        pollUntilDone(queue_,
                      [&queue = queue_, launch = ApplicationCatalog::launch(*prepared.desktopLaunch, prepared.items),
                       deadline = queue_.now() + ApplicationCatalog::launchTimeLimit, completion = std::move(completion)] {
                          // Once the deadline passes, giveUp settles the launch, and whatever
                          // error it then holds goes to the completion.
                          if (!launch->decided()) {
                              if (queue.now() < deadline) return false;
                              launch->giveUp();
                          }
                          if (completion) completion(launch->error());
                          return true;
                      });
        return;
    }
    const std::string application = "The application “" + prepared.name + "”";
    const auto startError = [application](int error) {
        return application + " could not be launched: " + systemMessage(error) + ".";
    };

    std::optional<std::string> error;
    // Every command is started even after one fails, and only the first failure's message is kept.
    for (const auto& command : prepared.commands) {
        const int startFailure = startDetached(command.program, command.argv, command.workingDirectory);
        if (startFailure != 0 && !error) error = startError(startFailure);
    }
    complete(std::move(completion), std::move(error));
}

void XdgWorkspace::complete(Completion completion, std::optional<std::string> error) {
    // Posting makes every completion run later on the queue, including failures known at once, so
    // callers see one order either way.
    queue_.post([completion = std::move(completion), error = std::move(error)] {
        if (completion) completion(error);
    });
}

} // namespace tavlin::xdg
