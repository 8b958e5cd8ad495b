#pragma once

// Watching the folders whose files make the catalog, and handing a reading made on a thread
// of its own back to the GLib main context that asked for it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <glib.h>

namespace tavlin::xdg::catalog {

// The watches of the applications folders with their subfolders, and the folders of the
// mimeapps lists. One inotify descriptor of our own, read by the GLib main context that
// delivers the readings: GIO's file monitors kept a thread of their own, woke it every four
// seconds while a folder was not there, and held their machinery in the idle launcher's
// memory (bench/IdleFootprint.cpp). A folder that is not there (yet) is waited for through its
// nearest existing ancestor, and told as a change once it appears.
class CatalogWatch {
public:
    // `changed` is called from `context` on every change that counts.
    CatalogWatch(GMainContext* context, std::function<void()> changed);
    ~CatalogWatch();
    CatalogWatch(const CatalogWatch&) = delete;
    CatalogWatch& operator=(const CatalogWatch&) = delete;

    // Watched whether they are there or not, for good. In folders of lists only the mimeapps
    // lists count.
    void watchFixed(const std::filesystem::path& folder, bool listsOnly);
    // A subfolder walked: watched while it is walked (keepOnly).
    void watch(const std::filesystem::path& folder, bool listsOnly);
    // Drops the watches of subfolders no longer walked.
    void keepOnly(const std::vector<std::filesystem::path>& walked);

private:
    struct Watch {
        int descriptor = -1;
        bool listsOnly = false;
    };

    int add(const std::filesystem::path& folder, std::uint32_t events);
    void drop(int descriptor);
    void waitFor(const std::filesystem::path& folder, bool listsOnly);
    bool rewatchMissing();
    void readEvents();

    std::function<void()> changed_;
    int fd_ = -1;
    GSource* source_ = nullptr;
    std::map<std::filesystem::path, Watch> folders_; // folders watched themselves
    std::map<std::filesystem::path, bool> missing_;  // fixed folders not there now → lists only
    std::map<std::filesystem::path, int> ancestors_; // watched for the missing ones
    std::map<int, int> uses_;                        // descriptor → how many of the above share it
    std::set<std::filesystem::path> fixed_;          // watched whether they are there or not, for good
};

// Runs `work` on a thread of its own, then what it answers in `context`, at the priority of Qt's
// own events: a chain of posted events (a long list made a share per turn) would hold an idle
// delivery back until it ends. What `work` answers is never run when the context goes first.
void runThenDeliver(GMainContext* context, std::function<std::function<void()>()> work);

} // namespace tavlin::xdg::catalog
