#include "platform/linux/ApplicationCatalog.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/linux/CatalogFiles.h"
#include "platform/linux/DesktopEntries.h"
#include "platform/linux/XdgPaths.h"

// Launching an entry: checked here without blocking, started by GIO on a thread of the launches.
namespace tavlin::xdg {

namespace fs = std::filesystem;
using namespace catalog;

namespace {

std::string text(const char* value) { return value ? value : ""; }

// GIO, loaded when an application is first launched through it: the launcher needs it for
// nothing else, and linked, it and the libraries it brings stayed resident in the idle
// launcher (1.1 MiB, bench/IdleFootprint.cpp).
struct Gio {
    decltype(&g_desktop_app_info_new_from_filename) newFromFilename = nullptr;
    decltype(&g_desktop_app_info_launch_uris_as_manager) launchUrisAsManager = nullptr;
    decltype(&g_bus_get_sync) busGetSync = nullptr;
    decltype(&g_dbus_connection_call_sync) connectionCallSync = nullptr;
    decltype(&g_dbus_is_name) isName = nullptr;
    decltype(&g_dbus_is_unique_name) isUniqueName = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;

    // Null when it cannot be loaded.
    static const Gio* get() {
        static const std::optional<Gio> gio = load();
        return gio ? &*gio : nullptr;
    }

private:
    static std::optional<Gio> load() {
        void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return std::nullopt;
        Gio gio;
        const auto bind = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            return function != nullptr;
        };
        if (!bind(gio.newFromFilename, "g_desktop_app_info_new_from_filename") ||
            !bind(gio.launchUrisAsManager, "g_desktop_app_info_launch_uris_as_manager") ||
            !bind(gio.busGetSync, "g_bus_get_sync") || !bind(gio.connectionCallSync, "g_dbus_connection_call_sync") ||
            !bind(gio.isName, "g_dbus_is_name") || !bind(gio.isUniqueName, "g_dbus_is_unique_name") ||
            !bind(gio.objectUnref, "g_object_unref"))
            return std::nullopt;
        return gio;
    }
};

struct Unref {
    void operator()(gpointer object) const { Gio::get()->objectUnref(object); }
};
using AppInfo = std::unique_ptr<GDesktopAppInfo, Unref>;

std::string applicationNamed(const std::string& name) { return "The application “" + name + "”"; }

// GIO starts a DBusActivatable entry through the session bus, by the name of its file, which
// it is not handed: the bus call is ours. Nothing when there is no bus or the name is none.
std::optional<std::optional<std::string>> activateOverBus(const Gio& gio, const std::string& id, GList* uris,
                                                          const std::string& name) {
    if (!gio.isName(id.c_str()) || gio.isUniqueName(id.c_str())) return std::nullopt;
    GDBusConnection* bus = gio.busGetSync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return std::nullopt;
    std::string object = "/" + id;
    std::replace(object.begin(), object.end(), '.', '/');
    std::replace(object.begin(), object.end(), '-', '_');
    GVariantBuilder platform;
    g_variant_builder_init(&platform, G_VARIANT_TYPE_VARDICT);
    GVariant* parameters = nullptr;
    if (!uris) {
        parameters = g_variant_new("(@a{sv})", g_variant_builder_end(&platform));
    } else {
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE_STRING_ARRAY);
        for (GList* uri = uris; uri; uri = uri->next) g_variant_builder_add(&list, "s", static_cast<const char*>(uri->data));
        parameters = g_variant_new("(@as@a{sv})", g_variant_builder_end(&list), g_variant_builder_end(&platform));
    }
    GError* error = nullptr;
    GVariant* reply = gio.connectionCallSync(bus, id.c_str(), object.c_str(), "org.freedesktop.Application",
                                             uris ? "Open" : "Activate", parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                             &error);
    gio.objectUnref(bus);
    if (reply) g_variant_unref(reply);
    if (!error) return std::optional<std::string>();
    std::string sentence = applicationNamed(name) + " could not be launched: " + text(error->message) + ".";
    g_error_free(error);
    return sentence;
}

// The first of the lists GIO reads when it takes its lock of the folders (after each change)
// that is there but no regular file: GIO would wait in its open() for good. The folders are
// GLib's, which GIO reads: relative ones too, had GLib read the environment before
// ignoreRelativeFolders() did its work.
std::optional<fs::path> listGioWouldWaitFor(const std::vector<std::string>& desktops) {
    std::vector<fs::path> lists;
    const auto mimeapps = [&](const fs::path& folder) {
        for (const auto& desktop : desktops) lists.push_back(folder / (desktop + "-mimeapps.list"));
        lists.push_back(folder / "mimeapps.list");
    };
    mimeapps(g_get_user_config_dir());
    for (const char* const* folder = g_get_system_config_dirs(); *folder; ++folder) mimeapps(*folder);
    std::vector<fs::path> applications{fs::path(g_get_user_data_dir()) / "applications"};
    for (const char* const* folder = g_get_system_data_dirs(); *folder; ++folder)
        applications.push_back(fs::path(*folder) / "applications");
    for (const auto& folder : applications) {
        mimeapps(folder);
        lists.push_back(folder / "defaults.list");
        lists.push_back(folder / "mimeinfo.cache");
    }
    for (const auto& list : lists) {
        struct stat info {};
        if (::stat(list.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return list;
    }
    return std::nullopt;
}

// On a thread of the launches: GIO takes its lock of the applications folders here, and may
// wait for it as long as another holds it. We make no reading of GIO's, but only this thread
// would wait.
std::optional<std::string> launchThroughGio(const fs::path& path, bool activatable, GList* uris, const std::string& id,
                                            const std::string& name, const std::vector<std::string>& desktops) {
    const Gio* gio = Gio::get();
    if (!gio) return applicationNamed(name) + " could not be launched: libgio-2.0.so.0 could not be loaded.";
    if (activatable) {
        if (auto activated = activateOverBus(*gio, id, uris, name)) return *activated;
    }
    if (const auto list = listGioWouldWaitFor(desktops))
        return applicationNamed(name) + " could not be launched because “" + list->string() + "” is not a regular file.";
    // GIO reads the entry again, by its name, which it passes on (%k, GIO_LAUNCHED_DESKTOP_FILE):
    // it must still be a regular file, or GIO's open() could wait.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return applicationNamed(name) + " could not be launched because it was not found.";
    const AppInfo info(S_ISREG(status.st_mode) ? gio->newFromFilename(path.c_str()) : nullptr);
    if (!info) return applicationNamed(name) + " could not be launched because it is not a valid desktop entry.";
    GError* error = nullptr;
    const auto newSession = +[](gpointer) { ::setsid(); };
    std::optional<std::string> sentence;
    if (!gio->launchUrisAsManager(info.get(), uris, nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL),
                                  newSession, nullptr, nullptr, nullptr, &error))
        sentence = applicationNamed(name) + " could not be launched: " + text(error ? error->message : "unknown error") + ".";
    if (error) g_error_free(error);
    return sentence;
}

// The threads that launch: a few at most, however many launches wait (one may wait for good in
// GIO's lock or on a bus name that never answers), each ending once nothing is left to do.
class LaunchThreads {
public:
    static constexpr int maximum = ApplicationCatalog::maximumLaunchThreads;

    // Never destroyed: a thread may still wait when the process exits.
    static LaunchThreads& shared() {
        static auto* threads = new LaunchThreads;
        return *threads;
    }

    void post(std::function<void()> job) {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (running_ == maximum) return;
        try {
            std::thread([this] { run(); }).detach();
            ++running_;
        } catch (const std::system_error&) {
            // None to be had now: the job waits for a running thread, or is told at the time limit.
        }
    }

private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                const std::lock_guard lock(mutex_);
                if (jobs_.empty()) {
                    --running_;
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    int running_ = 0;
};

} // namespace

bool ApplicationCatalog::Launch::decided() const {
    const std::lock_guard lock(mutex_);
    return decided_;
}

std::optional<std::string> ApplicationCatalog::Launch::error() const {
    const std::lock_guard lock(mutex_);
    return error_;
}

void ApplicationCatalog::Launch::decide(std::optional<std::string> error) {
    const std::lock_guard lock(mutex_);
    if (std::exchange(decided_, true)) return;
    error_ = std::move(error);
}

void ApplicationCatalog::Launch::giveUp() {
    decide(applicationNamed(name_) + " could not be launched because it did not start within " + std::to_string(launchTimeLimit) +
           " seconds.");
}

bool ApplicationCatalog::Launch::begin() const { return !decided(); }

std::shared_ptr<ApplicationCatalog::Launch> ApplicationCatalog::launch(const std::filesystem::path& path,
                                                                       const std::vector<std::string>& items) {
    std::string name = std::string(withoutDesktopSuffix(path.filename().string()));
    if (name.empty()) name = path.string();
    const auto refused = [&](std::string sentence) {
        auto launch = std::make_shared<Launch>(name);
        launch->decide(std::move(sentence));
        return launch;
    };
    const auto application = [&] { return applicationNamed(name); };
    std::error_code ec;
    if (!fs::exists(path, ec)) return refused(application() + " could not be launched because it was not found.");
    const auto bytes = bytesAt(path, maximumEntrySize);
    const KeyFile file = bytes ? keyFileOf(*bytes, G_KEY_FILE_DESKTOP_GROUP) : nullptr;
    if (!file) return refused(application() + " could not be launched because it is not a valid desktop entry.");
    const auto string = [&](const char* key) { return stringOf(file.get(), key); };
    if (auto localized = taken(
            g_key_file_get_locale_string(file.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr, nullptr));
        !localized.empty())
        name = std::move(localized);
    const auto notFound = [&](const std::string& program) {
        return application() + " could not be launched because its program “" + program + "” was not found.";
    };
    // What the terminal or the session bus starts is theirs to check.
    const auto flag = [&](const char* key) { return flagOf(file.get(), key); };
    const bool activatable = flag("DBusActivatable");
    const bool startedByOthers = flag(G_KEY_FILE_DESKTOP_KEY_TERMINAL) || activatable;
    if (!startedByOthers) {
        if (const auto tryExec = string(G_KEY_FILE_DESKTOP_KEY_TRY_EXEC); !tryExec.empty() && !resolveExecutable(tryExec))
            return refused(notFound(tryExec));
        if (const auto folder = string(G_KEY_FILE_DESKTOP_KEY_PATH); !folder.empty() && !fs::is_directory(folder, ec))
            return refused(application() + " could not be launched because its working folder “" + folder + "” does not exist.");
        // GIO takes an entry whose program is missing for no entry at all.
        if (const auto program = programOf(file.get()); program && !resolveExecutable(*program))
            return refused(notFound(*program));
    }
    GList* uris = nullptr;
    for (const auto& item : items) {
        gchar* uri = item.find('\0') != std::string::npos ? nullptr
                     : item.starts_with("/")              ? g_filename_to_uri(item.c_str(), nullptr, nullptr)
                     : isUrl(item)                        ? g_strdup(item.c_str())
                                                          : nullptr;
        if (!uri) {
            g_list_free_full(uris, g_free);
            return refused(application() + " cannot open “" + item + "” because it is not a URL.");
        }
        uris = g_list_append(uris, uri);
    }
    auto launch = std::make_shared<Launch>(name);
    // GIO is handed the file's name there, never here: it opens the file blocking.
    LaunchThreads::shared().post([launch, path, activatable, uris,
                                  id = std::string(withoutDesktopSuffix(path.filename().string())), name,
                                  desktops = Folders::current().desktops] {
        if (launch->begin()) launch->decide(launchThroughGio(path, activatable, uris, id, name, desktops));
        g_list_free_full(uris, g_free);
    });
    return launch;
}

} // namespace tavlin::xdg
