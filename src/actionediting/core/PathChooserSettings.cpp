/*
 * Turns a path chooser kind into the panel's settings and its filters. pathChooserSettings picks
 * the title, the start folder and whether files or folders can be chosen. pathChooserOffers
 * decides which items the panel lists, and pathChooserRefusal checks the item finally chosen. The
 * file-system checks take an error_code, so a missing or unreadable path reads as false instead of
 * throwing.
 */
#include "actionediting/core/PathChooserSettings.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "model/FileHelper.h"
#include "platform/files/FileUrl.h"
#include "platform/text/PeopleWords.h"
#include "platform/text/Utf8.h"

namespace tavlin {

namespace {

namespace fs = std::filesystem;

// Uses HOME when it is set and non-empty, else the user's password-database entry, and falls back
// to "/".
fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    // Requires a regular file that this process may execute, checked with the real user id.
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

bool isDesktopEntry(const fs::path& path) {
    std::error_code error;
    return path.extension() == ".desktop" && fs::is_regular_file(path, error);
}

// The file, folder and executable kinds accept any item. The final return covers a value outside
// the enum.
bool hasContentType(PathChooserKind kind, const fs::path& path) {
    switch (kind) {
    case PathChooserKind::application: return isDesktopEntry(path) || isExecutableFile(path);
    case PathChooserKind::appleScript: return isExecutableFile(path);
    case PathChooserKind::file:
    case PathChooserKind::folder:
    case PathChooserKind::executable: return true;
    }
    return true;
}

} // namespace

// The data folders are tried in order: with {/usr/local/share, /usr/share},
// /usr/local/share/applications wins if it exists. The fallback entry is returned without checking
// that it exists.
std::optional<fs::path> applicationsFolder(const DesktopFolders& folders) {
    for (const auto& folder : folders.data) {
        const auto candidate = folder / "applications";
        if (isDirectory(candidate)) return candidate;
    }
    if (!folders.applications.empty()) return folders.applications.front();
    return std::nullopt;
}

std::optional<fs::path> chooserFolder(const std::optional<std::string>& folderURL) {
    if (!folderURL) return std::nullopt;
    const auto path = localPathOfFileUrl(*folderURL);
    if (!path || path->empty()) return std::nullopt;
    // Trailing slashes are trimmed, but a lone "/" is kept: "/home/u/docs//" becomes
    // "/home/u/docs".
    std::string folder = *path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return fs::path(folder);
}

PathChooserSettings pathChooserSettings(PathChooserKind kind, const DesktopFolders& folders) {
    PathChooserSettings settings;
    switch (kind) {
    case PathChooserKind::file:
        settings.title = "Choose File";
        settings.startFolder = homeFolder();
        break;
    case PathChooserKind::folder:
        settings.title = "Choose Folder";
        settings.startFolder = homeFolder();
        // Only folders can be chosen for this kind.
        settings.canChooseFiles = false;
        settings.canChooseDirectories = true;
        break;
    case PathChooserKind::application:
        settings.title = "Choose Application";
        settings.startFolder = applicationsFolder(folders);
        break;
    case PathChooserKind::appleScript: {
        settings.title = std::string(words::chooseScript);
        settings.startFolder = FileHelper::applicationScriptsDirectory();
        // The message naming the scripts folder appears only when that folder could be found.
        if (settings.startFolder) settings.message = std::string(words::scriptsFolderMessage) + settings.startFolder->string();
        break;
    }
    case PathChooserKind::executable:
        settings.title = "Choose Executable File";
        settings.startFolder = fs::path("/");
        break;
    }
    return settings;
}

bool pathChooserOffers(PathChooserKind kind, const fs::path& path) {
    // Folders are always listed so that the user can open them, whatever the kind.
    if (isDirectory(path)) return true;
    return hasContentType(kind, path);
}

std::optional<std::string> pathChooserRefusal(PathChooserKind kind, const fs::path& path) {
    // The UTF-8 check comes first, so a path that cannot be stored is refused before its type is
    // looked at.
    if (!utf8::isValid(path.native())) return "This path is not valid UTF-8 text and cannot be stored. Please rename the item.";
    if (!hasContentType(kind, path)) {
        return kind == PathChooserKind::application ? "Please choose an application: a desktop entry or an executable file."
                                                    : "Please choose an executable script file.";
    }
    return std::nullopt;
}

} // namespace tavlin
