/*
 * Helpers shared by the catalog's readers. They turn GLib-owned strings and string lists into
 * standard types and free the originals, and strip the ".desktop" suffix from ids. They build the
 * Folders set from the XDG environment, parse bytes into a key file, and read a file only up to a
 * size limit. Nothing here keeps state: every call reads the environment or the file system anew.
 */
#include "platform/linux/CatalogFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

#include "platform/files/Files.h"
#include "platform/linux/XdgPaths.h"

namespace tavlin::xdg::catalog {

namespace fs = std::filesystem;

// A null value gives an empty string, so a missing GLib string and an empty one read the same.
std::string taken(char* value) {
    std::string result = value ? value : "";
    g_free(value);
    return result;
}

std::vector<std::string> takenList(char** values) {
    std::vector<std::string> result;
    // A null list yields an empty vector; reading stops at the list's terminating null.
    for (char** value = values; value && *value; ++value) result.emplace_back(*value);
    g_strfreev(values);
    return result;
}

std::string_view withoutDesktopSuffix(std::string_view id) {
    constexpr std::string_view suffix = ".desktop";
    // The id must be longer than the suffix: "firefox.desktop" becomes "firefox", while ".desktop"
    // alone is returned unchanged.
    if (id.size() > suffix.size() && id.ends_with(suffix)) id.remove_suffix(suffix.size());
    return id;
}

Folders Folders::current() {
    const auto home = [] {
        const char* value = std::getenv("HOME");
        return fs::path(value ? value : "");
    }();
    const auto one = [](const char* name, const fs::path& fallback) {
        const char* value = std::getenv(name);
        // A relative or unset variable falls back, as with XDG_DATA_HOME unset giving
        // $HOME/.local/share.
        return value && fs::path(value).is_absolute() ? fs::path(value) : fallback;
    };
    const auto words = [](const char* name) {
        std::vector<std::string> words;
        const char* value = std::getenv(name);
        std::string_view rest(value ? value : "");
        // Splits on ':' and skips empty pieces: "GNOME::ubuntu" gives "GNOME" then "ubuntu", and
        // the final remove_prefix is clamped so the last piece empties the rest.
        while (!rest.empty()) {
            const auto end = std::min(rest.find(':'), rest.size());
            if (end > 0) words.emplace_back(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        return words;
    };
    // The user's data folder comes first, ahead of the system ones, and the user's config folder
    // likewise heads the lists.
    std::vector<fs::path> data{one("XDG_DATA_HOME", home / ".local/share")};
    for (auto& folder : dataDirectories()) data.push_back(std::move(folder));
    Folders folders;
    folders.lists.push_back(one("XDG_CONFIG_HOME", home / ".config"));
    for (auto& folder : configDirectories()) folders.lists.push_back(std::move(folder));
    for (const auto& folder : data) folders.applications.push_back(folder / "applications");
    folders.desktopNames = words("XDG_CURRENT_DESKTOP");
    for (auto desktop : folders.desktopNames) {
        // Only ASCII letters are lowered, so "GNOME" becomes "gnome" for "gnome-mimeapps.list",
        // while desktopNames keeps "GNOME".
        std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        folders.desktops.push_back(std::move(desktop));
    }
    return folders;
}

KeyFile keyFileOf(const std::string& bytes, const char* group) {
    KeyFile file(g_key_file_new());
    // Translations are kept so localized keys such as Name[de] stay readable; a parse failure or a
    // missing requested group gives null, and a null group skips that check.
    if (!g_key_file_load_from_data(file.get(), bytes.data(), bytes.size(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr) ||
        (group && !g_key_file_has_group(file.get(), group)))
        return nullptr;
    return file;
}

std::optional<std::string> bytesAt(const fs::path& path, std::uint64_t limit, std::optional<std::string>* refusal) {
    // Most of the lists looked for are not there: said without an exception, whose unwinding
    // would bring the tables of every frame into the idle launcher's memory.
    struct stat info {};
    // Only absence (ENOENT, ENOTDIR) is answered here; any other stat failure still goes to
    // readFile, whose FileError is caught below.
    if (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
    try {
        return files::readFile(path, limit);
    } catch (const FileError& error) {
        // Only a not-a-file refusal is reported, and only the first one, since an already set
        // refusal is left alone; every other read error just gives nothing.
        if (refusal && !*refusal && error.kind() == FileError::Kind::notAFile) *refusal = error.localizedDescription();
        return std::nullopt;
    }
}

} // namespace tavlin::xdg::catalog
