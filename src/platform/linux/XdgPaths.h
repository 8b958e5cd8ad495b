#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/DesktopFolders.h"

// Paths on the Linux desktop that GIO does not answer as we need them. Desktop entries
// themselves are GIO's (ApplicationCatalog). g_find_program_in_path neither resolves links
// (a window's process is known by /proc/<pid>/exe, the real file) nor skips the empty PATH
// entries that mean the current folder; and the choosers start in the applications folders,
// which GIO does not name.
namespace tavlin::xdg {

// Whether the text starts with a URL scheme and a colon (a letter, then letters, digits, "+",
// "-", "."): never a path, nor an "-option".
bool isUrl(std::string_view text);

// `program` as the system would run it: a name without "/" is looked up in PATH (empty entries,
// which would mean the current folder, are skipped); the result must be an executable regular
// file. Symbolic links are resolved, so it compares with /proc/<pid>/exe.
std::optional<std::filesystem::path> resolveExecutable(const std::string& program);

// The folders a list variable of the XDG Base Directory Specification names, in its order:
// its absolute entries ("If an implementation encounters a relative path in any of these
// variables it should consider the path invalid and ignore it"); `fallback` when it names none.
std::vector<std::filesystem::path> folderList(const char* variable, const std::vector<std::filesystem::path>& fallback);
// $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
std::vector<std::filesystem::path> dataDirectories();
// $XDG_CONFIG_DIRS, else /etc/xdg.
std::vector<std::filesystem::path> configDirectories();

// The applications folders in order of precedence: $XDG_DATA_HOME (else ~/.local/share), then
// each of dataDirectories().
std::vector<std::filesystem::path> applicationDirectories();

// Both lists, for the core code that is handed them.
DesktopFolders desktopFolders();

// Drops the relative folders from this process's XDG base-directory variables (a variable left
// with none is unset, so its default applies). GLib takes them as they are, once per process, and
// GIO would read lists in folders relative to wherever we are that our own checks never see. Call
// before any thread runs and before GLib is asked for a folder: the children we start inherit it.
void ignoreRelativeFolders();

} // namespace tavlin::xdg
