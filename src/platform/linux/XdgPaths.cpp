/*
 * Finds programs along PATH, tells whether text starts like a URL, and reads the XDG folder lists
 * from the environment. folderList keeps the absolute entries of a colon-separated variable or
 * answers a fallback, and the data, config and applications folders build on it. The user's own
 * applications folder comes first, giving the order of precedence used when entries are walked.
 * ignoreRelativeFolders rewrites the environment so that later readers see only absolute folders.
 */
#include "platform/linux/XdgPaths.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Files.h"

namespace tavlin::xdg {
namespace {

namespace fs = std::filesystem;

bool isExecutableFile(const fs::path& path) {
    struct stat info {};
    // stat follows links, and only regular files pass.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Root passes access(X_OK) for any file with one execute bit; the bits decide for everyone.
    return (info.st_mode & 0111) != 0 && ::access(path.c_str(), X_OK) == 0;
}

// canonical resolves every link and fails when the path is not there.
std::optional<fs::path> realPath(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    return resolved;
}

} // namespace

bool isUrl(std::string_view text) {
    // A scheme is a letter followed by letters, digits, "+", "-" or "." up to the first colon.
    // "mailto:x" and "C:" pass, while ":x" and "1a:b" do not.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(text[0])) return false;
    return std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(colon),
                       [&](char c) { return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; });
}

std::optional<std::filesystem::path> resolveExecutable(const std::string& program) {
    // A name with an embedded NUL would be cut short by c_str().
    if (program.empty() || program.find('\0') != std::string::npos) return std::nullopt;
    // A name with a slash is used as a path, relative ones to the working directory, and is not
    // searched for.
    if (program.find('/') != std::string::npos) {
        if (!isExecutableFile(program)) return std::nullopt;
        return realPath(program);
    }
    const char* variable = std::getenv("PATH");
    // A PATH that is set but empty searches nothing, since its only entry is empty.
    const std::string_view searchPath = variable ? variable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // Using "<=" visits an empty last entry, so "/bin:" yields "/bin" and then "". When end is the
    // size, start moves past it and the loop ends.
    while (start <= searchPath.size()) {
        auto end = searchPath.find(':', start);
        if (end == std::string_view::npos) end = searchPath.size();
        const fs::path folder(searchPath.substr(start, end - start));
        start = end + 1;
        // Empty or relative entries would search wherever we happen to be.
        if (!folder.is_absolute()) continue;
        const fs::path candidate = folder / program;
        // The first executable found decides. If canonical then fails, nothing is answered and the
        // search does not go on.
        if (isExecutableFile(candidate)) return realPath(candidate);
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> folderList(const char* variable, const std::vector<std::filesystem::path>& fallback) {
    std::vector<fs::path> folders;
    const char* value = std::getenv(variable);
    std::string_view rest = value ? value : "";
    while (!rest.empty()) {
        // Taking the minimum turns npos into the end of the rest.
        const auto end = std::min(rest.find(':'), rest.size());
        if (const fs::path folder(rest.substr(0, end)); folder.is_absolute()) folders.push_back(folder);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    // Unset, empty or all-relative values give the fallback, while "/a::rel:/b" gives {/a, /b}.
    return folders.empty() ? fallback : folders;
}

std::vector<std::filesystem::path> dataDirectories() { return folderList("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"}); }

std::vector<std::filesystem::path> configDirectories() { return folderList("XDG_CONFIG_DIRS", {"/etc/xdg"}); }

std::vector<std::filesystem::path> applicationDirectories() {
    std::vector<fs::path> directories;
    if (const auto dataHome = files::applicationSupportDirectory()) directories.push_back(*dataHome / "applications");
    for (const auto& folder : dataDirectories()) directories.push_back(folder / "applications");
    return directories;
}

DesktopFolders desktopFolders() { return {.data = dataDirectories(), .applications = applicationDirectories()}; }

void ignoreRelativeFolders() {
    // A single-folder variable that is relative is removed entirely.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(name);
        if (value && *value && !fs::path(value).is_absolute()) ::unsetenv(name);
    }
    for (const char* name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        const char* value = std::getenv(name);
        if (!value) continue;
        std::string kept;
        // The list keeps its absolute entries only. It is removed when none are left and is set
        // again only when that changes its value.
        for (const auto& folder : folderList(name, {})) kept += (kept.empty() ? "" : ":") + folder.string();
        if (kept.empty()) ::unsetenv(name);
        else if (kept != value) ::setenv(name, kept.c_str(), 1);
    }
}

} // namespace tavlin::xdg
