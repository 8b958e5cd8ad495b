#pragma once

// What the catalog's pieces (desktop entries, default handlers, their watch) share: the folders
// the environment names, and files read without ever waiting on one that is no regular file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

namespace tavlin::xdg::catalog {

// Takes ownership of a GLib string.
std::string taken(char* value);
// Takes ownership of a GLib string list.
std::vector<std::string> takenList(char** values);

struct FreeKeyFile {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, FreeKeyFile>;

// The largest desktop entry we found installed is 5.6 KB (vim.desktop, most of it
// translated names); a file of 1 MB is no entry, and GIO would hold all of it in memory.
constexpr std::uint64_t maximumEntrySize = 1 << 20;
// A mimeinfo.cache lists every type of every entry of its folder.
constexpr std::uint64_t maximumListSize = 16 << 20;

constexpr std::string_view schemeTypePrefix = "x-scheme-handler/";

std::string_view withoutDesktopSuffix(std::string_view id);

// The folders of the desktop's applications and their associations, from the environment.
struct Folders {
    std::vector<std::filesystem::path> applications; // entries in any depth, mimeapps lists, caches
    std::vector<std::filesystem::path> lists;        // mimeapps lists only
    std::vector<std::string> desktops;               // lowercase, for "<desktop>-mimeapps.list"
    std::vector<std::string> desktopNames;           // as set, for OnlyShowIn and NotShowIn

    static Folders current();
};

// The bytes as a key file; nothing without `group` when one is asked for.
KeyFile keyFileOf(const std::string& bytes, const char* group);

// The file's bytes, read without waiting on anything but a regular file; nothing when it is no
// regular file, too large or unreadable. What keeps a file that is there from being read is
// told through `refusal`.
std::optional<std::string> bytesAt(const std::filesystem::path& path, std::uint64_t limit,
                                   std::optional<std::string>* refusal = nullptr);

} // namespace tavlin::xdg::catalog
