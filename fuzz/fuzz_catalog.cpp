// Feeds arbitrary bytes to the application catalog as desktop entries, mimeapps lists, a
// defaults.list and a mimeinfo.cache in the user's and the system's folders, reads them as the
// launcher does, and checks that every scheme handler found is one of the entries read.
//
// The input is cut at each line "----"; the pieces go, in turn, to the files of `places`.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/base/Diagnostics.h"
#include "platform/linux/ApplicationCatalog.h"

namespace {

using namespace tavlin;
namespace fs = std::filesystem;

fs::path root;

constexpr std::array<std::string_view, 10> places = {
    "data/applications/a.desktop",
    "system/applications/a.desktop",
    "system/applications/b.desktop",
    "data/applications/sub/c.desktop",
    "config/mimeapps.list",
    "config-dirs/mimeapps.list",
    "system/applications/mimeinfo.cache",
    "data/applications/mimeapps.list",
    "system/applications/defaults.list",
    "config/gnome-mimeapps.list",
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string folder = (base / "tavlin-fuzz-catalog.XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    root = folder;
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "config-dirs").c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    // Programs the entries may name: /bin/sh is everywhere.
    setenv("PATH", "/bin:/usr/bin", 1);
    diag::setSink([](std::string_view) {});
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(root, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    for (const char* folder : {"data", "system", "config", "config-dirs"}) fs::remove_all(root / folder, ec);
    for (const char* folder : {"data/applications/sub", "system/applications", "config", "config-dirs"})
        fs::create_directories(root / folder);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view cut = "\n----\n";
    for (std::size_t place = 0; place < places.size() && !input.empty(); ++place) {
        const auto end = std::min(input.find(cut), input.size());
        std::ofstream out(root / places[place], std::ios::binary);
        out.write(input.data(), static_cast<std::streamsize>(end));
        input.remove_prefix(std::min(end + cut.size(), input.size()));
    }

    const auto found = xdg::ApplicationCatalog::readNow({"https", "s"});
    for (const auto& handled : found.schemeHandlers) {
        const auto& handler = handled.second;
        if (!handler) continue;
        const bool read = std::any_of(found.entries.begin(), found.entries.end(),
                                      [&](const auto& entry) { return entry.path.string() == *handler; });
        if (!read) __builtin_trap(); // a handler that is no entry read
    }
    return 0;
}
