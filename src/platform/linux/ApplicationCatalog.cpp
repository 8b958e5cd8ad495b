/*
 * Keeps an in-memory catalog of desktop entries, their executables and URL-scheme handlers, and
 * refreshes it off the main thread. A query calls `load`, which starts one reading through
 * `Worker::start` when the catalog is stale and none is running. `Reading::read` walks the folders
 * on another thread. The result is delivered on the catalog's GLib context to `adopt`, which
 * replaces every table and index, updates the folder watches, and either restarts the reading or
 * runs the waiting callbacks. A change notice calls `invalidate`. The shared Worker lets a late
 * delivery find its catalog gone, through a null `owner`, and do nothing.
 */
#include "platform/linux/ApplicationCatalog.h"

#include <algorithm>
#include <utility>

#include <glib.h>

#include "platform/base/Diagnostics.h"
#include "platform/linux/CatalogFiles.h"
#include "platform/linux/CatalogWatch.h"
#include "platform/linux/DefaultHandlers.h"
#include "platform/linux/DesktopEntries.h"
#include "platform/linux/XdgPaths.h"
#include "platform/text/PeopleWords.h"

// The façade: one reading is the desktop entries walked and the default handlers resolved from
// the lists beside them; the watch reads again on a change; the answers come from memory.
namespace tavlin::xdg {

namespace fs = std::filesystem;
using namespace catalog;

namespace {

// Only A to Z are folded; other bytes, including UTF-8, must match exactly.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

struct ApplicationCatalog::Reading {
    std::vector<Entry> entries;
    // Maps a resolved executable path to the positions in `entries` of the entries that run it.
    std::map<fs::path, std::vector<std::size_t>> byExecutable;
    std::map<std::string, std::optional<std::string>> schemeHandlers;
    std::vector<fs::path> folders;      // every applications folder walked, subfolders too
    std::optional<std::string> refusal; // the first file left out for being no regular file

    // On the reading thread. Each applications folder's lists and cache are read before its
    // entries, in the folders' order of precedence, as the handlers' order follows it.
    static std::unique_ptr<Reading> read(const Folders& folders, const std::vector<std::string>& schemesAsked, bool purposes) {
        auto reading = std::make_unique<Reading>();
        DefaultHandlers handlers;
        EntryWalk walk(folders.desktopNames, purposes, reading->refusal);
        std::map<std::string, std::string> installed; // id → path
        // The lists folders are read before any applications folder, all at index 0.
        for (const auto& folder : folders.lists) handlers.readLists(folder, 0, folders.desktops, &reading->refusal);
        for (std::size_t index = 0; index < folders.applications.size(); ++index) {
            const auto& folder = folders.applications[index];
            handlers.readLists(folder, index, folders.desktops, &reading->refusal);
            handlers.readDefaultsList(folder, index, &reading->refusal);
            handlers.readCache(folder, index, &reading->refusal);
            for (auto& [entry, schemes] : walk.walk(folder, index)) {
                for (const auto& scheme : schemes) handlers.declare(scheme, entry.id, index);
                if (!entry.executable.empty()) {
                    // The position is taken before the push, so it is the entry's index once
                    // pushed. An executable that does not resolve is not indexed.
                    if (const auto resolved = resolveExecutable(entry.executable))
                        reading->byExecutable[*resolved].push_back(reading->entries.size());
                }
                // `emplace` keeps the first path seen for an id and does not overwrite it.
                installed.emplace(entry.id, entry.path.string());
                reading->entries.push_back(std::move(entry));
            }
        }
        reading->folders = walk.folders();
        reading->schemeHandlers = handlers.resolve(schemesAsked, walk.given(), installed);
        return reading;
    }
};

std::optional<ApplicationCatalog::Entry> ApplicationCatalog::readFile(const std::filesystem::path& path) {
    // Read on the calling thread; only the desktop names are taken from the current folders.
    return entryAt(path, Folders::current().desktopNames);
}

ApplicationCatalog::Found ApplicationCatalog::readNow(const std::vector<std::string>& schemes) {
    // Synchronous and always with purposes. Nothing here touches the shared catalog.
    const auto reading = Reading::read(Folders::current(), schemes, true);
    return {std::move(reading->entries), std::move(reading->schemeHandlers)};
}

// Shared with the reading thread, which may outlive the catalog.
struct ApplicationCatalog::Worker {
    // Captured from the constructing thread, with a reference of its own dropped by the
    // destructor; finished readings are delivered to it.
    GMainContext* context = g_main_context_ref_thread_default();
    // Main thread only, as the rest.
    ApplicationCatalog* owner = nullptr;
    bool running = false;
    bool again = false; // a change came while the reading ran

    ~Worker() { g_main_context_unref(context); }

    // `running` is set here on the calling thread, and `Folders::current()` is evaluated in the
    // capture, so the reading uses the folders as they stood at the start. The reading becomes a
    // `shared_ptr` because `std::function` needs a copyable callable. The delivery holds `worker`,
    // so it stays valid after the catalog is gone.
    static void start(const std::shared_ptr<Worker>& worker, std::vector<std::string> schemesAsked, bool purposes) {
        worker->running = true;
        runThenDeliver(worker->context, [worker, folders = Folders::current(), schemesAsked = std::move(schemesAsked), purposes] {
            std::shared_ptr<Reading> reading = Reading::read(folders, schemesAsked, purposes);
            return std::function<void()>([worker, reading] {
                if (ApplicationCatalog* owner = worker->owner) owner->adopt(*reading);
            });
        });
    }
};

struct ApplicationCatalog::Monitor : CatalogWatch {
    using CatalogWatch::CatalogWatch;
};

ApplicationCatalog& ApplicationCatalog::shared() {
    // Built on the first call, whose thread's default context then carries all its notices and
    // deliveries.
    static ApplicationCatalog catalog;
    return catalog;
}

ApplicationCatalog::ApplicationCatalog() : worker_(std::make_shared<Worker>()) {
    worker_->owner = this;
    // Notices come through the GLib main context that is this thread's default now.
    monitor_ = std::make_unique<Monitor>(worker_->context, [this] { invalidate(); });
    const Folders folders = Folders::current();
    // Only the fixed top folders are watched here; subfolders found by a reading are added in
    // `adopt`.
    for (const auto& folder : folders.lists) monitor_->watchFixed(folder, true);
    for (const auto& folder : folders.applications) monitor_->watchFixed(folder, false);
}

// Clearing `owner` turns pending deliveries and later purpose releases into no-ops.
ApplicationCatalog::~ApplicationCatalog() { worker_->owner = nullptr; }

void ApplicationCatalog::dispatchPendingChanges() {
    // Passes FALSE, so it never blocks, and stops once an iteration dispatches nothing.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void ApplicationCatalog::invalidate() {
    loaded_ = false;
    // Before the first reading is taken in, nothing starts here; the next query's `load` starts
    // it.
    if (worker_->running) worker_->again = true;
    else if (loads_ > 0) Worker::start(worker_, schemesAsked_, purposeKeepers_ > 0);
}

void ApplicationCatalog::load() {
    // This check keeps at most one reading running.
    if (loaded_ || worker_->running) return;
    Worker::start(worker_, schemesAsked_, purposeKeepers_ > 0);
}

void ApplicationCatalog::adopt(Reading& reading) {
    worker_->running = false;
    ++loads_;
    // Said once, not at each of the readings that meet the same file.
    if (!reading.refusal) lastRefusal_.clear();
    else if (std::exchange(lastRefusal_, *reading.refusal) != *reading.refusal)
        diag::printLine(diag::Category::actions, *reading.refusal);
    entries_ = std::move(reading.entries);
    // Let go of while the reading ran.
    if (purposeKeepers_ == 0) dropPurposes();
    byExecutable_ = std::move(reading.byExecutable);
    schemeHandlers_ = std::move(reading.schemeHandlers);
    byPath_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) byPath_.emplace(entries_[i].path, i);
    // Each walked folder is watched, then watches of folders no longer walked are dropped.
    for (const auto& folder : reading.folders) monitor_->watch(folder, false);
    monitor_->keepOnly(reading.folders);
    // The new data is already in use, but `loaded_` stays false and the callbacks wait for a
    // reading that no change interrupted.
    if (std::exchange(worker_->again, false)) {
        Worker::start(worker_, schemesAsked_, purposeKeepers_ > 0);
        return;
    }
    loaded_ = true;
    // The queue is emptied before the calls, and the observers are copied, so a callback that
    // queues or registers again does not disturb the loop.
    for (auto& done : std::exchange(whenCurrent_, {})) done();
    for (const auto& observer : std::vector(readingObservers_)) observer();
}

std::shared_ptr<void> ApplicationCatalog::keepPurposes() {
    ++purposeKeepers_;
    // The pointer is null and serves only as a token: the deleter runs when the last copy goes and
    // reaches the catalog through the worker, so it is harmless after the catalog's destruction.
    // Taking a keeper starts no reading by itself.
    return std::shared_ptr<void>(nullptr, [worker = worker_](void*) {
        ApplicationCatalog* owner = worker->owner;
        if (owner && --owner->purposeKeepers_ == 0) owner->dropPurposes();
    });
}

void ApplicationCatalog::dropPurposes() {
    // Swapping with a fresh string releases the storage, unlike `clear`.
    for (auto& entry : entries_) std::string().swap(entry.purpose);
}

void ApplicationCatalog::addReadingObserver(std::function<void()> observer) { readingObservers_.push_back(std::move(observer)); }

void ApplicationCatalog::nameApplicationsForPeople() {
    words::setApplicationNameSource([](const std::string& path) -> std::optional<std::string> {
        const Entry* entry = shared().findByPath(path);
        if (!entry || entry->name.empty()) return std::nullopt;
        return entry->name;
    });
    static bool observing = false;
    // The static flag keeps repeated calls from adding a second observer, while the name source is
    // reset each time.
    if (!std::exchange(observing, true)) shared().addReadingObserver([] { words::applicationNamesChanged(); });
}

bool ApplicationCatalog::isCurrent() const { return loaded_; }

void ApplicationCatalog::whenCurrent(std::function<void()> done) {
    if (loaded_) {
        done();
        return;
    }
    whenCurrent_.push_back(std::move(done));
    load();
}

const std::vector<ApplicationCatalog::Entry>& ApplicationCatalog::entries() {
    load();
    return entries_;
}

const ApplicationCatalog::Entry* ApplicationCatalog::findById(std::string_view id) {
    load();
    // A linear scan over all entries, after the ".desktop" suffix is removed.
    id = withoutDesktopSuffix(id);
    for (const auto& entry : entries_) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

const ApplicationCatalog::Entry* ApplicationCatalog::findByPath(const std::filesystem::path& path) {
    load();
    const auto found = byPath_.find(path);
    return found == byPath_.end() ? nullptr : &entries_[found->second];
}

const ApplicationCatalog::Entry* ApplicationCatalog::entryForWindow(std::string_view wmClass,
                                                                    const std::optional<std::filesystem::path>& executable) {
    load();
    if (!wmClass.empty()) {
        // A settings entry for another desktop often names its program's class: the entry
        // listed here is the one people know the window by.
        for (const bool listedOnly : {true, false}) {
            for (const auto& entry : entries_) {
                if ((entry.listed || !listedOnly) && entry.startupWMClass == wmClass) return &entry;
            }
        }
        for (const bool listedOnly : {true, false}) {
            for (const auto& entry : entries_) {
                if ((entry.listed || !listedOnly) && equalIgnoringAsciiCase(entry.id, wmClass)) return &entry;
            }
        }
    }
    if (!executable) return nullptr;
    const auto found = byExecutable_.find(*executable);
    // The lookup is by exact path.
    if (found == byExecutable_.end() || found->second.size() != 1) return nullptr; // none, or ambiguous
    return &entries_[found->second.front()];
}

std::optional<std::string> ApplicationCatalog::defaultApplicationPathForScheme(const std::string& scheme) {
    const auto known = schemeHandlers_.find(scheme);
    // A scheme neither known nor already asked is added and marks the catalog stale, so the
    // reading that `load` starts includes it; this call still answers nothing. `known` stays valid
    // across `load`, which only starts a thread and leaves the map unchanged.
    if (known == schemeHandlers_.end() && std::find(schemesAsked_.begin(), schemesAsked_.end(), scheme) == schemesAsked_.end()) {
        schemesAsked_.push_back(scheme);
        loaded_ = false;
    }
    load();
    return known != schemeHandlers_.end() ? known->second : std::nullopt;
}

} // namespace tavlin::xdg
