#pragma once

#include <filesystem>
#include <vector>

namespace tavlin {

// The folders the desktop shares between programs, as its backend reads them (on Linux the XDG
// base directories: xdg::desktopFolders). Core code is handed them rather than reading the
// environment, so that a test names its own.
struct DesktopFolders {
    // The shared data folders, in order of precedence.
    std::vector<std::filesystem::path> data;
    // The folders of application entries, in order of precedence: the user's own first.
    std::vector<std::filesystem::path> applications;
};

} // namespace tavlin
