/*
 * Reads desktop entry files into the catalog's entries. The key helpers read the [Desktop Entry]
 * group, applicationOf builds an Entry from one parsed file, and entryAt does the same for a
 * single path, taking its id from applicationDirectories. EntryWalk walks an applications folder
 * and its subfolders in sorted name order and walks each folder once. Through given_, the first
 * file met for an id keeps it, so walk must be called for the folders in their order of
 * precedence. A reason a file is not read goes to the shared refusal.
 */
#include "platform/linux/DesktopEntries.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

#include <gio/gdesktopappinfo.h>

#include "platform/linux/XdgPaths.h"

namespace tavlin::xdg::catalog {

namespace fs = std::filesystem;

std::string stringOf(GKeyFile* file, const char* key) {
    return taken(g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr));
}
bool flagOf(GKeyFile* file, const char* key) { return g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr); }

namespace {

// The icon as GIO names it: an absolute path as it is, else a theme icon, without the file
// extension entries often give it by mistake.
std::string iconOf(GKeyFile* file) {
    // A relative name loses a trailing extension from the list, so "firefox.png" gives "firefox",
    // while a name that is only ".png" is kept as it is.
    std::string icon = taken(
        g_key_file_get_locale_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ICON, nullptr, nullptr));
    if (icon.empty() || icon.front() == '/') return icon;
    for (std::string_view extension : {".png", ".xpm", ".svg"}) {
        if (icon.size() > extension.size() && icon.ends_with(extension)) icon.resize(icon.size() - extension.size());
    }
    return icon;
}

} // namespace

bool shownOn(GKeyFile* file, const std::vector<std::string>& desktops) {
    const auto only = takenList(
        g_key_file_get_string_list(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ONLY_SHOW_IN, nullptr, nullptr));
    const auto except = takenList(
        g_key_file_get_string_list(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NOT_SHOW_IN, nullptr, nullptr));
    const auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // The desktops are tried in order, and the first one named in either list decides. With
    // desktops {"KDE", "GNOME"}, OnlyShowIn=GNOME and NotShowIn=KDE, KDE is met first in
    // NotShowIn, so the entry is hidden.
    for (const auto& desktop : desktops) {
        if (has(only, desktop)) return true;
        if (has(except, desktop)) return false;
    }
    // The key being there is enough to hide the entry, even when its list is empty.
    return !g_key_file_has_key(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ONLY_SHOW_IN, nullptr);
}

std::optional<std::string> programOf(GKeyFile* file) {
    const auto exec = stringOf(file, G_KEY_FILE_DESKTOP_KEY_EXEC);
    gchar** words = nullptr;
    // When the parse succeeds it gives at least one word, so words[0] exists.
    if (exec.empty() || !g_shell_parse_argv(exec.c_str(), nullptr, &words, nullptr)) return std::nullopt;
    std::string program = words[0];
    g_strfreev(words);
    return program;
}

bool programsInstalled(GKeyFile* file) {
    // TryExec is checked first. An entry without Exec then counts as installed, and an Exec whose
    // quoting is broken does not.
    if (const auto tryExec = stringOf(file, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC); !tryExec.empty() && !resolveExecutable(tryExec))
        return false;
    if (stringOf(file, G_KEY_FILE_DESKTOP_KEY_EXEC).empty()) return true;
    const auto program = programOf(file);
    return program && resolveExecutable(*program);
}

std::string purposeOf(GKeyFile* file) {
    std::string purpose;
    const auto add = [&purpose](const std::string& text) {
        if (text.empty()) return;
        if (!purpose.empty()) purpose += '\n';
        purpose += text;
    };
    // Empty texts are skipped. GenericName "Web Browser", an empty Comment and Keywords
    // "web;internet" give "Web Browser\nweb\ninternet".
    for (const char* key : {G_KEY_FILE_DESKTOP_KEY_GENERIC_NAME, G_KEY_FILE_DESKTOP_KEY_COMMENT})
        add(taken(g_key_file_get_locale_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr, nullptr)));
    for (const auto& keyword :
         takenList(g_key_file_get_locale_string_list(file, G_KEY_FILE_DESKTOP_GROUP, "Keywords", nullptr, nullptr, nullptr)))
        add(keyword);
    return purpose;
}

std::optional<Entry> applicationOf(GKeyFile* file, std::string id, const fs::path& path,
                                   const std::vector<std::string>& desktops) {
    // Type must be exactly Application. Hidden drops the entry before anything else is read.
    if (stringOf(file, G_KEY_FILE_DESKTOP_KEY_TYPE) != G_KEY_FILE_DESKTOP_TYPE_APPLICATION ||
        flagOf(file, G_KEY_FILE_DESKTOP_KEY_HIDDEN))
        return std::nullopt;
    Entry entry;
    entry.id = std::move(id);
    entry.path = path;
    entry.name = taken(
        g_key_file_get_locale_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr, nullptr));
    entry.icon = iconOf(file);
    entry.startupWMClass = stringOf(file, G_KEY_FILE_DESKTOP_KEY_STARTUP_WM_CLASS);
    // The entry is listed only when NoDisplay is false and the current desktop shows it.
    entry.listed = !flagOf(file, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY) && shownOn(file, desktops);
    // Otherwise executable stays empty. An installed entry without Exec also gets an empty one.
    if (programsInstalled(file)) entry.executable = programOf(file).value_or("");
    return entry;
}

// Matching is lexical, so links are not resolved. An empty result or one starting with ".." means
// the path lies outside that folder. "/usr/share/applications/kde4/kate.desktop" gives
// "kde4/kate.desktop", then "kde4-kate".
std::string idOfPath(const fs::path& path) {
    for (const auto& folder : applicationDirectories()) {
        const auto relative = path.lexically_relative(folder);
        if (relative.empty() || *relative.begin() == "..") continue;
        std::string id = relative.string();
        std::replace(id.begin(), id.end(), '/', '-');
        return std::string(withoutDesktopSuffix(id));
    }
    return std::string(withoutDesktopSuffix(path.filename().string()));
}

std::optional<Entry> entryAt(const fs::path& path, const std::vector<std::string>& desktops) {
    // No refusal is reported here. An unreadable or unparsable file gives nothing.
    const auto bytes = bytesAt(path, maximumEntrySize);
    const KeyFile file = bytes ? keyFileOf(*bytes, G_KEY_FILE_DESKTOP_GROUP) : nullptr;
    if (!file) return std::nullopt;
    return applicationOf(file.get(), idOfPath(path), path, desktops);
}

std::vector<EntryWalk::Found> EntryWalk::walk(const fs::path& folder, std::size_t index) {
    std::vector<Found> found;
    walk(folder, "", index, found);
    return found;
}

void EntryWalk::walk(const fs::path& folder, const std::string& prefix, std::size_t index, std::vector<Found>& found) {
    // stat follows links, and (device, inode) identifies the folder, so one reached through
    // several links is walked once and appears once in walked_.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !visited_.emplace(info.st_dev, info.st_ino).second)
        return;
    walked_.push_back(folder);
    std::vector<std::string> names;
    std::error_code error;
    // An error stops the listing but keeps the names gathered so far. The error_code form keeps
    // the walk from throwing.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());
    // Sorting fixes which file wins an id inside one folder tree, whatever order the directory
    // lists them in.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const fs::path path = folder / name;
        if (::stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            // The prefix makes "kde4/kate.desktop" give "kde4-kate", as idOfPath does. Subfolders
            // share the folder's index.
            walk(path, prefix + name + "-", index, found);
            continue;
        }
        // A file named only ".desktop" would have an empty id.
        if (!name.ends_with(".desktop") || name.size() == std::string_view(".desktop").size()) continue;
        std::string id = prefix + std::string(withoutDesktopSuffix(name));
        // An id met again in a folder of lower precedence is left out, also when the first
        // is Hidden or its program not installed.
        if (given_.contains(id)) continue;
        // An unreadable file does not claim its id, so a copy of lower precedence can still give
        // it. A readable one claims it even if it fails to parse or is not an application.
        const auto bytes = bytesAt(path, maximumEntrySize, &refusal_);
        if (!bytes) continue;
        given_.emplace(id, index);
        const KeyFile file = keyFileOf(*bytes, G_KEY_FILE_DESKTOP_GROUP);
        if (!file) continue;
        auto entry = applicationOf(file.get(), id, path, desktopNames_);
        // The entry is kept when its programs are installed, even if it has no Exec.
        if (!entry || (entry->executable.empty() && !programsInstalled(file.get()))) continue;
        if (purposes_) entry->purpose = purposeOf(file.get());
        Found each{std::move(*entry), {}};
        // Only types starting with the scheme prefix count, and the prefix is removed from each.
        for (const auto& type : takenList(g_key_file_get_string_list(file.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                                     G_KEY_FILE_DESKTOP_KEY_MIME_TYPE, nullptr, nullptr))) {
            if (type.starts_with(schemeTypePrefix)) each.schemes.push_back(type.substr(schemeTypePrefix.size()));
        }
        found.push_back(std::move(each));
    }
}

} // namespace tavlin::xdg::catalog
