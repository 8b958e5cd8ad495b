#pragma once

// Reading desktop entries: one file's keys as the catalog keeps them, and the walk of the
// applications folders that finds them.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "platform/linux/ApplicationCatalog.h"
#include "platform/linux/CatalogFiles.h"

namespace tavlin::xdg::catalog {

using Entry = ApplicationCatalog::Entry;

// A key of the [Desktop Entry] group; empty, or false, without it.
std::string stringOf(GKeyFile* file, const char* key);
bool flagOf(GKeyFile* file, const char* key);

// Whether the entry is for the current desktop (`desktops`, XDG_CURRENT_DESKTOP's names in
// order): the first name found in OnlyShowIn shows it, in NotShowIn hides it; with none found it
// shows unless it has OnlyShowIn (Desktop Entry Specification 1.5).
bool shownOn(GKeyFile* file, const std::vector<std::string>& desktops);

// The program Exec names: its first argument once unquoted, as it is run ("/dir with
// space/run" quoted is one); nothing when Exec is empty or its quoting broken.
std::optional<std::string> programOf(GKeyFile* file);

// Whether the programs the entry names (TryExec, the program of Exec) are installed.
bool programsInstalled(GKeyFile* file);

// What the entry says the application does, in the user's language: GenericName, Comment and
// each of the Keywords, one a line.
std::string purposeOf(GKeyFile* file);

// The application an entry describes; nothing for another Type or one that is Hidden. One
// whose programs are not installed has no executable; one for other desktops than `desktops` is
// not listed.
std::optional<Entry> applicationOf(GKeyFile* file, std::string id, const std::filesystem::path& path,
                                   const std::vector<std::string>& desktops);

// The desktop-file id of a file in an applications folder ("kde4/kate.desktop" gives
// "kde4-kate"); outside them the file name stands in. Without ".desktop".
std::string idOfPath(const std::filesystem::path& path);

// One entry file read as readFile() does, for any desktop names.
std::optional<Entry> entryAt(const std::filesystem::path& path, const std::vector<std::string>& desktops);

// The walk of the applications folders. Nothing is opened that could wait: folders and files
// are opened without blocking and files read only when they are regular, links followed; each
// folder is walked once, however many links lead to it.
class EntryWalk {
public:
    struct Found {
        Entry entry;
        std::vector<std::string> schemes; // the URL schemes its MimeType declares
    };

    EntryWalk(const std::vector<std::string>& desktopNames, bool purposes, std::optional<std::string>& refusal)
        : desktopNames_(desktopNames), purposes_(purposes), refusal_(refusal) {}

    // The applications among the entries of `folder` and its subfolders, `index` in the folders'
    // order of precedence. Called for the folders in that order.
    std::vector<Found> walk(const std::filesystem::path& folder, std::size_t index);

    // Every folder walked, subfolders too.
    const std::vector<std::filesystem::path>& folders() const { return walked_; }
    // Id → the applications folder whose file gives it, application or not.
    const std::map<std::string, std::size_t>& given() const { return given_; }

private:
    void walk(const std::filesystem::path& folder, const std::string& prefix, std::size_t index, std::vector<Found>& found);

    const std::vector<std::string>& desktopNames_;
    const bool purposes_;
    std::optional<std::string>& refusal_;
    std::set<std::pair<dev_t, ino_t>> visited_;
    std::vector<std::filesystem::path> walked_;
    std::map<std::string, std::size_t> given_;
};

} // namespace tavlin::xdg::catalog
