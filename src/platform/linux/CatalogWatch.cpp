/*
 * Watches the catalog's folders with one inotify descriptor, read on a GLib main context, and
 * calls changed_ once per batch of events that matter. Fixed folders that do not exist yet are
 * waited for by watching their nearest existing ancestor. When something appears there, every
 * missing folder is tried again. Because inotify gives one descriptor per inode, uses_ counts how
 * many entries share each descriptor, and a watch is removed only when its last user drops it.
 * keepOnly prunes subfolders no longer walked. runThenDeliver runs work on a detached thread and
 * hands its result back to a context.
 */
#include "platform/linux/CatalogWatch.h"

#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/inotify.h>
#include <unistd.h>

#include <glib-unix.h>

#include "platform/linux/FolderWatch.h"

namespace tavlin::xdg::catalog {

namespace fs = std::filesystem;

namespace {

// No IN_MODIFY: a file is taken in once closed after writing, moved in, linked or removed.
constexpr std::uint32_t folderEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// An ancestor only needs to notice a path component being created or moved in, or itself going
// away.
constexpr std::uint32_t ancestorEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

CatalogWatch::CatalogWatch(GMainContext* context, std::function<void()> changed) : changed_(std::move(changed)) {
    // Non-blocking, so reading an empty queue returns rather than stalling the main context.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without a descriptor there is no source, and watch() returns at once, so the catalog simply
    // gets no notifications.
    if (fd_ < 0) return;
    source_ = g_unix_fd_source_new(fd_, G_IO_IN);
    // GLib calls a descriptor's source with the descriptor and its condition too; the cast
    // is GLib's own (G_SOURCE_FUNC).
    const auto ready = +[](gint, GIOCondition, gpointer watch) {
        static_cast<CatalogWatch*>(watch)->readEvents();
        return gboolean(G_SOURCE_CONTINUE);
    };
    // The callback's data is this object, so the destructor destroys the source before the object
    // goes.
    g_source_set_callback(source_, G_SOURCE_FUNC(ready), this, nullptr);
    g_source_attach(source_, context);
}

CatalogWatch::~CatalogWatch() {
    if (source_) {
        g_source_destroy(source_);
        g_source_unref(source_);
    }
    if (fd_ >= 0) ::close(fd_);
}

int CatalogWatch::add(const fs::path& folder, std::uint32_t events) {
    // IN_MASK_ADD merges masks when the same inode is already watched, for example as both folder
    // and ancestor. The same descriptor comes back, hence the count.
    const int descriptor = ::inotify_add_watch(fd_, folder.c_str(), events | IN_MASK_ADD);
    if (descriptor >= 0) ++uses_[descriptor];
    return descriptor;
}

void CatalogWatch::drop(int descriptor) {
    const auto found = uses_.find(descriptor);
    // An unknown descriptor, or one still used by another entry, is left in place.
    if (found == uses_.end() || --found->second > 0) return;
    uses_.erase(found);
    ::inotify_rm_watch(fd_, descriptor);
}

void CatalogWatch::watchFixed(const fs::path& folder, bool listsOnly) {
    fixed_.insert(folder);
    watch(folder, listsOnly);
}

void CatalogWatch::watch(const fs::path& folder, bool listsOnly) {
    // A folder already watched or already waited for is not touched; rewatchMissing empties
    // missing_ first so its folders pass this check.
    if (fd_ < 0 || folders_.contains(folder) || missing_.contains(folder)) return;
    const int descriptor = add(folder, folderEvents);
    // A non-fixed folder that cannot be watched is simply skipped.
    if (descriptor >= 0) folders_.emplace(folder, Watch{descriptor, listsOnly});
    else if (fixed_.contains(folder)) waitFor(folder, listsOnly);
}

void CatalogWatch::waitFor(const fs::path& folder, bool listsOnly) {
    missing_.emplace(folder, listsOnly);
    fs::path ancestor = folder;
    std::error_code error;
    while (ancestor.has_relative_path() && !fs::is_directory(ancestor, error)) ancestor = ancestor.parent_path();
    // Several missing folders may share one ancestor watch; if it cannot be added, they wait until
    // some other event triggers a rewatch.
    if (!ancestors_.contains(ancestor)) {
        if (const int descriptor = add(ancestor, ancestorEvents); descriptor >= 0) ancestors_.emplace(ancestor, descriptor);
    }
}

// Something was made on the way to a missing folder, or a watched one went: watches anew.
// Answers whether a folder appeared.
bool CatalogWatch::rewatchMissing() {
    // Both maps are emptied before retrying, so folders still absent are put back by waitFor,
    // possibly under a deeper ancestor.
    const auto waiting = std::exchange(missing_, {});
    for (const auto& [ancestor, descriptor] : std::exchange(ancestors_, {})) drop(descriptor);
    bool appeared = false;
    for (const auto& [folder, listsOnly] : waiting) {
        watch(folder, listsOnly);
        appeared = appeared || folders_.contains(folder);
    }
    return appeared;
}

void CatalogWatch::readEvents() {
    bool changed = false;
    bool rewatch = false;
    forEachPendingEvent(fd_, [&](const inotify_event& event) {
        // Events were lost, so a change is assumed and every missing folder is tried again.
        if (event.mask & IN_Q_OVERFLOW) {
            changed = rewatch = true;
            return;
        }
        // Every folder is checked, since two paths to one inode share a descriptor.
        for (auto it = folders_.begin(); it != folders_.end();) {
            auto& [folder, watch] = *it;
            if (watch.descriptor != event.wd) {
                ++it;
                continue;
            }
            const std::string_view name = event.len > 0 ? std::string_view(event.name) : std::string_view();
            // A lists-only folder counts only names ending in "mimeapps.list"; elsewhere any event
            // counts, including one on the folder itself, which has no name.
            if (!watch.listsOnly || name.ends_with("mimeapps.list")) changed = true;
            if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // Gone: a fixed folder is waited for again, a subfolder no longer read.
                changed = rewatch = true;
                drop(watch.descriptor);
                // A fixed folder goes back to missing_ and is retried in rewatchMissing, which
                // runs because rewatch is now set.
                if (fixed_.contains(folder)) missing_.emplace(folder, watch.listsOnly);
                it = folders_.erase(it);
                continue;
            }
            ++it;
        }
        for (const auto& [ancestor, descriptor] : ancestors_) rewatch = rewatch || descriptor == event.wd;
    });
    // A missing folder that appeared counts as a change even when no watched folder reported one.
    if (rewatch && rewatchMissing()) changed = true;
    if (changed) changed_();
}

void CatalogWatch::keepOnly(const std::vector<fs::path>& walked) {
    const std::set<fs::path> keep(walked.begin(), walked.end());
    for (auto it = folders_.begin(); it != folders_.end();) {
        // Fixed folders are kept whether walked or not.
        if (keep.contains(it->first) || fixed_.contains(it->first)) {
            ++it;
            continue;
        }
        drop(it->second.descriptor);
        it = folders_.erase(it);
    }
}

void runThenDeliver(GMainContext* context, std::function<std::function<void()>()> work) {
    // Keeps the context alive until the thread has attached its source.
    g_main_context_ref(context);
    std::thread([context, work = std::move(work)] {
        // The work runs off the context's thread; the function it returns is what later runs on
        // the context, kept on the heap until the destroy notify frees it.
        auto* delivery = new std::function<void()>(work());
        // Attached, never invoked: the main context may be free for this thread to acquire.
        GSource* source = g_idle_source_new();
        // Idle sources default to a lower priority; default priority keeps the delivery from
        // waiting behind ordinary events.
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(
            source,
            +[](gpointer data) {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            delivery, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, context);
        // Once attached, the context holds its own reference to the source.
        g_source_unref(source);
        g_main_context_unref(context);
    }).detach();
}

} // namespace tavlin::xdg::catalog
