/*
 * Runs the application under test in isolation, using three cooperating pieces. PrivateBus starts
 * a dbus-daemon listening on a socket in its own temporary folder. AppHome builds a throwaway home
 * with XDG folders and a recording `xdg-open`. AppProcess launches the executable with that home's
 * environment and that bus's address, sends its output to numbered files under the home, and reaps
 * it through a cached wait status. Every child goes through `spawn`, which asks the kernel to kill
 * the child when this process dies, and every wait is a `pollUntil` loop. Further helpers post
 * signals, hold bus names, walk an AT-SPI tree and read a process's resident memory.
 */
#include "e2e/AppDriver.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dbus/dbus.h>

#include "model/Settings.h"
#include "platform/files/UserDefaults.h"

// The process environment, copied into each child's environment list so children see what the test
// program sees.
extern char** environ;

namespace tavlin::e2e {
namespace {

// mkdtemp replaces the trailing XXXXXX in the string's own buffer, so `pattern` ends up holding
// the created folder's name, for example /tmp/tavlin-e2e- followed by six random characters.
std::filesystem::path makeTemporaryFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

// Parent folders are created first, so a path such as data/applications/x.desktop works in a fresh
// home; a failed write shows up when the flush fails and becomes an exception.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// fork and exec rather than posix_spawn: the child must ask for a signal when we die, so that a
// test killed by its time limit leaves no instance holding the keyboard or the bus name.
pid_t spawn(const std::string& executable, const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::filesystem::path& out, const std::filesystem::path& err,
            std::optional<int> standardOutput = std::nullopt) {
    // exec takes `char* const[]`, hence the const_cast; the pointers point into the caller's
    // strings, which live until the child has exec'd or the call returns.
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // All three descriptors are opened close-on-exec, so other children started meanwhile do not
    // inherit them; the dup2 calls below give the child copies at 0, 1 and 2 without that flag.
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // A given output descriptor is duplicated rather than used directly, so the close loop below
    // closes only the duplicate and never the caller's descriptor.
    const int output = standardOutput ? ::fcntl(*standardOutput, F_DUPFD_CLOEXEC, 0)
                                      : ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int error = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Read before fork so the child can tell whether its parent died before the death signal was
    // armed.
    const pid_t parent = ::getpid();
    // No fork when any open failed; pid -1 then falls through to the cleanup and the throw below.
    const pid_t pid = (input < 0 || output < 0 || error < 0) ? -1 : ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent exited between fork and prctl, the child has already been reparented and
        // no death signal would ever come, so it leaves at once.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(input, 0);
        ::dup2(output, 1);
        ::dup2(error, 2);
        // Our X connection and anything else open here is none of the child's business.
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        ::signal(SIGPIPE, SIG_DFL);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent closes its copies whether or not the fork succeeded, so a failed start leaks no
    // descriptor.
    for (const int fd : {input, output, error})
        if (fd >= 0) ::close(fd);
    if (pid < 0) throw std::runtime_error("cannot start " + executable);
    return pid;
}

} // namespace

// A file that is missing or cannot be opened inserts nothing, so the answer is an empty string
// rather than an error.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// --- PrivateBus -------------------------------------------------------------------------------

PrivateBus::PrivateBus() : folder_(makeTemporaryFolder("tavlin-e2e-bus")) { start(); }

// The config has no service folders and a policy that allows owning, sending and eavesdropping on
// anything, so tests can claim any name on this bus.
void PrivateBus::start() {
    const auto config = folder_ / "session.conf";
    const auto socket = folder_ / "bus";
    writeFile(config,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n"
              "  <type>session</type>\n"
              "  <listen>unix:path=" +
                  socket.string() +
                  "</listen>\n"
                  "  <auth>EXTERNAL</auth>\n"
                  "  <policy context=\"default\">\n"
                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n"
                  "    <allow own=\"*\"/>\n"
                  "  </policy>\n"
                  "</busconfig>\n");
    // The daemon runs with this process's environment unchanged.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    // Not forked away: as our child it goes down with us, like the application.
    const auto info = folder_ / "info";
    // `info` is opened in append mode, so a line left by the previous daemon would make the wait
    // below succeed at once; both leftovers are removed before a restart.
    std::error_code ignored;
    std::filesystem::remove(info, ignored);
    std::filesystem::remove(socket, ignored);
    // --nofork keeps the daemon as our direct child, so `stop` can waitpid it; --print-address=1
    // writes its address to standard output, which `spawn` sends to `info`.
    pid_ = spawn("dbus-daemon", {"--config-file=" + config.string(), "--nofork", "--print-address=1"}, environment, info,
                 folder_ / "log");
    // The daemon counts as listening once its printed address line is complete, up to the default
    // 5 s.
    const bool listening = pollUntil([&] {
        const std::string text = fileText(info);
        return text.find('\n') != std::string::npos;
    });
    // The address as a session's own: without the daemon's guid, which a restarted daemon
    // does not keep.
    address_ = "unix:path=" + socket.string();
    // On failure the daemon is killed and reaped before throwing; the message carries its standard
    // error from `log`.
    if (!listening) {
        stop();
        throw std::runtime_error("dbus-daemon did not start: " + fileText(folder_ / "log"));
    }
}

// The first line of `info`; when no newline was printed, find gives npos and substr returns the
// whole text.
std::string PrivateBus::addressWithGuid() const {
    const std::string printed = fileText(folder_ / "info");
    return printed.substr(0, printed.find('\n'));
}

// The same folder gives the same socket path, so `address_` is unchanged across a restart.
void PrivateBus::restart() {
    stop();
    start();
}

// pid_ is -1 after a stop, so calling stop twice (after a failed start, then in the destructor)
// does nothing the second time. SIGTERM gets 2 s before SIGKILL and a blocking wait.
void PrivateBus::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    if (!pollUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(2))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

// The daemon is stopped before its folder, including its socket and log, is removed.
PrivateBus::~PrivateBus() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// --- AppHome ----------------------------------------------------------------------------------

AppHome::AppHome() : root_(makeTemporaryFolder("tavlin-e2e")) {
    // These are the folders `environment` points HOME and the XDG variables at; `bin` is put first
    // on PATH.
    for (const char* name : {"home", "data", "config", "cache", "bin"}) std::filesystem::create_directories(root_ / name);
    // The runtime folder gets mode 0700, as the XDG base directory rules ask of $XDG_RUNTIME_DIR.
    std::filesystem::create_directories(root_ / "runtime");
    ::chmod((root_ / "runtime").c_str(), 0700);
    const auto opener = root_ / "bin" / "xdg-open";
    writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + (root_ / "opened.txt").string() + "'\n");
    ::chmod(opener.c_str(), 0755);
}

AppHome::~AppHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

// The replacement script checks for the gate file every 0.1 s, at most 600 times (about 60 s), and
// records its URL only afterwards.
void AppHome::holdOpener() const {
    const auto opener = root_ / "bin" / "xdg-open";
    const auto gate = root_ / "opener-released";
    writeFile(opener, "#!/bin/sh\ni=0\nwhile [ ! -e '" + gate.string() +
                          "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                          "printf '%s\\n' \"$*\" >> '" +
                          (root_ / "opened.txt").string() + "'\n");
    ::chmod(opener.c_str(), 0755);
}

// The gate file is never removed, so an opener held again later passes straight through.
void AppHome::releaseOpener() const { writeFile(root_ / "opener-released", ""); }

// For example, id "editor" gives data/applications/editor.desktop.
std::filesystem::path AppHome::writeDesktopEntry(const std::string& id, const std::string& text) const {
    const auto path = applicationsFolder() / (id + ".desktop");
    writeFile(path, text);
    return path;
}

void AppHome::writeProgram(const std::string& name, const std::string& script) const {
    const auto path = root_ / "bin" / name;
    writeFile(path, script);
    ::chmod(path.c_str(), 0755);
}

// Under `data`, which the environment exports as XDG_DATA_HOME.
std::filesystem::path AppHome::configurationFile() const { return root_ / "data" / "local.tavlin" / "configuration.json"; }

void AppHome::writeConfiguration(const std::string& json) const { writeFile(configurationFile(), json); }

namespace {

// Runs `work` with the environment pointing at the home, so the program's own store reads and
// writes the suite files there.
template <typename Work>
auto inHome(const std::filesystem::path& root, Work work) {
    // An optional value records whether a variable was set at all, so one that was unset is unset
    // again instead of being set to an empty string.
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    // Shared suites are reset after the environment changes and again before it is restored, so
    // `work` runs between the two resets under this home's variables.
    UserDefaults::resetSharedSuites();
    auto result = work();
    UserDefaults::resetSharedSuites();
    for (const auto& [name, previous] : saved) {
        if (previous) ::setenv(name, previous->c_str(), 1);
        else ::unsetenv(name);
    }
    return result;
}

} // namespace

// `inHome` keeps the result of `work` in a variable, which cannot be void, so the wrapper answers
// a dummy 0.
void AppHome::withStores(const std::function<void()>& work) const {
    inHome(root_, [&] {
        work();
        return 0;
    });
}

// The store's `set` answers an optional error text; any text present becomes the exception
// message.
void AppHome::setSetting(const std::string& key, double value) const {
    const auto failure = inHome(root_, [&] { return settings::appGroupStore()->set(key, value); });
    if (failure) throw std::runtime_error("cannot store the setting " + key + ": " + *failure);
}

void AppHome::setSetting(const std::string& key, const std::string& value) const {
    const auto failure = inHome(root_, [&] { return settings::appGroupStore()->set(key, value); });
    if (failure) throw std::runtime_error("cannot store the setting " + key + ": " + *failure);
}

// Reads through the store under this home's environment; empty when the store has no text for
// `key`.
std::optional<std::string> AppHome::stringSetting(const std::string& key) const {
    return inHome(root_, [&] { return settings::appGroupStore()->string(key); });
}

std::vector<std::string> AppHome::openedURLs() const {
    std::vector<std::string> urls;
    std::istringstream lines(fileText(root_ / "opened.txt"));
    for (std::string line; std::getline(lines, line);) urls.push_back(line);
    return urls;
}

// Our entries are copied minus every replaced name, then the replacements are appended. PATH falls
// back to /usr/bin:/bin when unset.
std::vector<std::string> AppHome::environment(const std::string& busAddress) const {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    const std::vector<std::pair<std::string, std::string>> replaced{
        {"HOME", (root_ / "home").string()},
        {"XDG_DATA_HOME", (root_ / "data").string()},
        {"XDG_CONFIG_HOME", (root_ / "config").string()},
        {"XDG_CACHE_HOME", (root_ / "cache").string()},
        {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
        {"PATH", (root_ / "bin").string() + ":" + path},
        {"DBUS_SESSION_BUS_ADDRESS", busAddress},
        {"QT_QPA_PLATFORM", "xcb"},
    };
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        // An entry without '=' makes find answer npos, so the whole entry is taken as its name.
        const std::string name = text.substr(0, text.find('='));
        bool overridden = false;
        for (const auto& [key, value] : replaced) overridden = overridden || key == name;
        if (!overridden) result.push_back(text);
    }
    // XDG_RUNTIME_DIR is always filtered from the inherited entries, so after
    // `withoutRuntimeFolder` the child has no such variable at all.
    for (const auto& [key, value] : replaced)
        if (key != "XDG_RUNTIME_DIR" || runtimeFolder_) result.push_back(key + "=" + value);
    return result;
}

// --- AppProcess -------------------------------------------------------------------------------

AppProcess::AppProcess(const std::string& executable, std::vector<std::string> arguments, const AppHome& home,
                       const std::string& busAddress, std::optional<int> standardOutput) {
    // The counter runs across the whole test program, so each process gets its own files, for
    // example app-2.out and app-2.err for the second one started.
    static int instance = 0;
    ++instance;
    out_ = home.root() / ("app-" + std::to_string(instance) + ".out");
    err_ = home.root() / ("app-" + std::to_string(instance) + ".err");
    // Taken before the spawn, so time measured from it includes process creation.
    started_ = Clock::now();
    pid_ = spawn(executable, arguments, home.environment(busAddress), out_, err_, standardOutput);
}

AppProcess::~AppProcess() { stop(); }

// Once reaped, the status is cached and waitpid is never called again for this pid, which may by
// then belong to another process.
bool AppProcess::reap(bool block) {
    if (status_) return true;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    // waitpid answers 0 while the child runs and -1 on an error; both count as not yet ended.
    if (done != pid_) return false;
    status_ = status;
    return true;
}

// Never blocks; an error from waitpid counts as still running.
bool AppProcess::running() { return !reap(false); }

std::string AppProcess::standardError() const { return fileText(err_); }

bool AppProcess::printedReady() const {
    const std::string output = fileText(out_);
    return output.find("tavlin: ready\n") != std::string::npos;
}

// The ready line is checked before exit on every round, so a process that printed it and then
// exited still counts as ready; one that exits silently stops the wait early with false.
bool AppProcess::waitUntilReady(std::chrono::milliseconds limit) {
    bool exited = false;
    const bool ready = pollUntil(
        [&] {
            if (printedReady()) return true;
            exited = !running();
            return exited;
        },
        limit);
    return ready && !exited;
}

// pollUntil succeeds only when running() turned false, and that only happens after reap stored
// `status_`, so the dereference is set. Death by a signal answers nothing.
std::optional<int> AppProcess::waitForExit(std::chrono::milliseconds limit) {
    if (!pollUntil([this] { return !running(); }, limit)) return std::nullopt;
    if (!WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
}

// Answers false without a pid, when SIGKILL was needed, or when the exit was nonzero or by a
// signal. A process that had already ended is not signalled and reports its own status.
bool AppProcess::stop(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return false;
    if (running()) {
        ::kill(pid_, SIGTERM);
        if (!pollUntil([this] { return !running(); }, grace)) {
            ::kill(pid_, SIGKILL);
            reap(true);
            return false;
        }
    }
    // Both paths that reach here have reaped the process, so `status_` holds a value.
    return WIFEXITED(*status_) && WEXITSTATUS(*status_) == 0;
}

std::string AppProcess::standardOutput() const { return fileText(out_); }

// Each stream is cut to its last 3000 bytes, with an ellipsis in front when it was longer.
std::string AppProcess::outputTail() const {
    const auto tail = [](const std::string& text) {
        constexpr std::size_t keep = 3000;
        return text.size() <= keep ? text : "…" + text.substr(text.size() - keep);
    };
    return "--- standard output of " + std::to_string(pid_) + ":\n" + tail(fileText(out_)) + "\n--- standard error:\n" +
           tail(fileText(err_));
}

// Matches do not overlap: searching resumes after each one, so "aa" occurs twice in "aaaa", not
// three times.
std::size_t AppProcess::outputCount(const std::string& text) const {
    const std::string output = fileText(out_);
    std::size_t count = 0;
    for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size())) ++count;
    return count;
}

// --- Helpers ----------------------------------------------------------------------------------

int runClient(const std::string& executable, const std::vector<std::string>& arguments, const AppHome& home,
              const std::string& busAddress, std::chrono::milliseconds limit) {
    // If the client is still running after `limit`, -1 is answered and the destructor's stop sends
    // SIGTERM, then SIGKILL after 5 s.
    AppProcess client(executable, arguments, home, busAddress);
    const auto status = client.waitForExit(limit);
    return status ? *status : -1;
}

// Registering sends the bus's Hello, which gives the connection a unique name before anything is
// sent. Signals go out in order, and the loop stops at the first failure. With no objects, the
// answer is whether registration succeeded.
bool postSignals(const std::string& busAddress, const std::string& name, const std::vector<std::string>& objects) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(busAddress.c_str(), &error);
    if (!connection) {
        dbus_error_free(&error);
        return false;
    }
    // A disconnect then cannot make libdbus end this test program.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    bool sent = dbus_bus_register(connection, &error);
    dbus_error_free(&error);
    for (const auto& object : objects) {
        if (!sent) break;
        DBusMessage* signal = dbus_message_new_signal("/local/tavlin/DistributedNotificationCenter",
                                                      "local.tavlin.DistributedNotificationCenter", "Post");
        // dbus_message_append_args takes the address of each `const char*`, hence the named
        // locals.
        const char* nameText = name.c_str();
        const char* objectText = object.c_str();
        sent = signal &&
               dbus_message_append_args(signal, DBUS_TYPE_STRING, &nameText, DBUS_TYPE_STRING, &objectText, DBUS_TYPE_INVALID) &&
               dbus_connection_send(connection, signal, nullptr);
        if (signal) dbus_message_unref(signal);
    }
    // Flushing before close makes the queued signals leave the connection before this returns.
    dbus_connection_flush(connection);
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return sent;
}

// With DO_NOT_QUEUE the request fails at once when another connection owns the name, instead of
// waiting in line; `owns_` is true only for primary ownership. The connection is kept even then
// and closed in the destructor, which ends any ownership.
BusNameOwner::BusNameOwner(const std::string& busAddress, const std::string& name) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(busAddress.c_str(), &error);
    if (connection) {
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        if (dbus_bus_register(connection, &error)) {
            owns_ = dbus_bus_request_name(connection, name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
                    DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        }
    }
    dbus_error_free(&error);
    connection_ = connection;
}

BusNameOwner::~BusNameOwner() {
    if (!connection_) return;
    auto* connection = static_cast<DBusConnection*>(connection_);
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

namespace {

// A private connection to a bus, closed when it goes.
struct BusConnection {
    // `connection` stays null when opening or registering fails; callers check it before use.
    explicit BusConnection(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        connection = dbus_connection_open_private(address.c_str(), &error);
        if (connection) {
            dbus_connection_set_exit_on_disconnect(connection, FALSE);
            if (!dbus_bus_register(connection, &error)) close();
        }
        dbus_error_free(&error);
    }
    ~BusConnection() { close(); }
    void close() {
        if (!connection) return;
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        connection = nullptr;
    }
    // Calls a method with string arguments; the reply, or none on an error or after 5 s.
    std::shared_ptr<DBusMessage> call(const char* destination, const char* path, const char* interface, const char* method,
                                      std::vector<const char*> arguments = {}) const {
        DBusMessage* message = dbus_message_new_method_call(destination, path, interface, method);
        if (!message) return nullptr;
        // Each argument is appended as a string, taken by reference because append_args needs its
        // address.
        for (const char*& argument : arguments) dbus_message_append_args(message, DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID);
        DBusError error;
        dbus_error_init(&error);
        // Blocks for at most 5000 ms; an error reply or a timeout gives a null reply.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, message, 5000, &error);
        dbus_message_unref(message);
        dbus_error_free(&error);
        // The reply's reference is released with dbus_message_unref when the last shared_ptr copy
        // goes.
        return reply ? std::shared_ptr<DBusMessage>(reply, dbus_message_unref) : nullptr;
    }
    DBusConnection* connection = nullptr;
};

// The string a reply holds first, inside a variant or not.
std::optional<std::string> replyString(const std::shared_ptr<DBusMessage>& reply) {
    // Properties.Get wraps its answer in a variant while a call such as GetAddress answers a bare
    // string; both are unwrapped here.
    DBusMessageIter iter;
    if (!reply || !dbus_message_iter_init(reply.get(), &iter)) return std::nullopt;
    DBusMessageIter inner;
    if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&iter, &inner);
        iter = inner;
    }
    if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRING) return std::nullopt;
    const char* text = nullptr;
    dbus_message_iter_get_basic(&iter, &text);
    return std::string(text);
}

} // namespace

// Asks the session bus for the accessibility bus address, connects there, finds the connection
// owned by `pid`, then reads names from the tree. Each step that fails answers an empty list.
std::vector<std::string> accessibleNames(const std::string& sessionBus, pid_t pid) {
    const BusConnection session(sessionBus);
    if (!session.connection) return {};
    const auto address = replyString(session.call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    if (!address) return {};
    const BusConnection bus(*address);
    if (!bus.connection) return {};
    // The program's connection to the accessibility bus, found by its process.
    std::string owner;
    DBusMessageIter iter, names;
    const auto listed = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames");
    if (!listed || !dbus_message_iter_init(listed.get(), &iter)) return {};
    // ListNames gives both well-known and unique names; each is asked for its process id, one call
    // per name.
    for (dbus_message_iter_recurse(&iter, &names); dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING;
         dbus_message_iter_next(&names)) {
        const char* name = nullptr;
        dbus_message_iter_get_basic(&names, &name);
        const auto reply = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetConnectionUnixProcessID", {name});
        dbus_uint32_t found = 0;
        // Only unique names (leading ':') are kept; when several belong to `pid`, the last listed
        // wins.
        if (reply && dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &found, DBUS_TYPE_INVALID) &&
            static_cast<pid_t>(found) == pid && name[0] == ':')
            owner = name;
    }
    if (owner.empty()) return {};
    // Walks the objects breadth first from the root, as a screen reader would; a bound keeps a
    // cycle or a huge model from running on.
    std::vector<std::string> result;
    // `paths` is the queue and `next` its head. Paths are never deduplicated, so a cycle is only
    // stopped by the limit of 5000 visited objects.
    std::vector<std::string> paths{"/org/a11y/atspi/accessible/root"};
    for (std::size_t next = 0; next < paths.size() && next < 5000; ++next) {
        const char* path = paths[next].c_str();
        if (const auto name = replyString(
                bus.call(owner.c_str(), path, "org.freedesktop.DBus.Properties", "Get", {"org.a11y.atspi.Accessible", "Name"})))
            result.push_back(*name);
        const auto children = bus.call(owner.c_str(), path, "org.a11y.atspi.Accessible", "GetChildren");
        DBusMessageIter list, entry, field;
        if (!children || !dbus_message_iter_init(children.get(), &list) ||
            dbus_message_iter_get_arg_type(&list) != DBUS_TYPE_ARRAY)
            continue;
        // GetChildren answers an array of (bus name, object path) structs; the first field is
        // skipped to reach the path. "/org/a11y/atspi/null" stands for no object and is not
        // followed.
        for (dbus_message_iter_recurse(&list, &entry); dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRUCT;
             dbus_message_iter_next(&entry)) {
            dbus_message_iter_recurse(&entry, &field);
            dbus_message_iter_next(&field);
            const char* child = nullptr;
            if (dbus_message_iter_get_arg_type(&field) == DBUS_TYPE_OBJECT_PATH) dbus_message_iter_get_basic(&field, &child);
            if (child && std::string_view(child) != "/org/a11y/atspi/null") paths.emplace_back(child);
        }
    }
    return result;
}

// For a line such as "VmRSS:     12345 kB", stol skips the spaces and stops at " kB", giving
// 12345. A vanished process yields empty text and so nothing.
std::optional<long> residentKiB(pid_t pid) {
    std::istringstream lines(fileText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return std::nullopt;
}

} // namespace tavlin::e2e
