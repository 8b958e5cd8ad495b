/*
 * Checks the XDG folder functions. applicationDirectories, dataDirectories and configDirectories
 * drop relative and empty entries and fall back to the standard defaults when nothing absolute is
 * left. ignoreRelativeFolders rewrites or unsets the variables themselves, so that GLib and
 * started programs see the same folders. resolveExecutable searches only absolute PATH entries and
 * answers with the canonical file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "LinuxTestSupport.h"
#include "platform/files/Files.h"
#include "platform/linux/XdgPaths.h"

namespace tavlin::xdg {
namespace {

using namespace test;

class XdgPaths : public LinuxWorkspaceTest {};

TEST_F(XdgPaths, ListsTheApplicationsFoldersIgnoringRelativeDataDirs) {
    ::setenv("XDG_DATA_DIRS", ("relative/share::" + systemData_.string()).c_str(), 1);
    EXPECT_EQ(applicationDirectories(), (std::vector<fs::path>{userApplications(), systemApplications()}));
    // With no absolute entry left, the result is the same as with the variable unset:
    // /usr/local/share and /usr/share.
    for (const char* none : {"", "relative/share:other"}) {
        ::setenv("XDG_DATA_DIRS", none, 1);
        EXPECT_EQ(applicationDirectories(),
                  (std::vector<fs::path>{userApplications(), "/usr/local/share/applications", "/usr/share/applications"}))
            << none;
    }
    ::unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(applicationDirectories(),
              (std::vector<fs::path>{userApplications(), "/usr/local/share/applications", "/usr/share/applications"}));
}

// GLib, GIO and the programs we start see what we see: a relative folder is dropped, and a
// variable left with none is unset, so that its default applies everywhere.
TEST_F(XdgPaths, RelativeFoldersAreIgnoredInEveryVariable) {
    tavlin::test::SavedEnvironment saved{"XDG_DATA_HOME",  "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                         "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS"};
    const struct {
        const char* name;
        const char* value;
        std::optional<std::string> kept;
    } cases[] = {
        {"XDG_DATA_HOME", "data", std::nullopt},
        {"XDG_CONFIG_HOME", "./config", std::nullopt},
        {"XDG_STATE_HOME", "/state", "/state"},
        {"XDG_CACHE_HOME", "~/.cache", std::nullopt},
        {"XDG_RUNTIME_DIR", "run", std::nullopt},
        {"XDG_DATA_DIRS", "share::/usr/share/:../x:/opt/share", "/usr/share/:/opt/share"},
        {"XDG_CONFIG_DIRS", "xdg", std::nullopt},
    };
    // The values are read right away, before ignoreRelativeFolders runs, to show the functions
    // skip relative entries on their own.
    for (const auto& c : cases) ::setenv(c.name, c.value, 1);
    // A trailing slash is kept exactly as given; share, the empty entry and ../x are dropped.
    EXPECT_EQ(dataDirectories(), (std::vector<fs::path>{"/usr/share/", "/opt/share"}));
    // A config list with no absolute folder falls back to /etc/xdg.
    EXPECT_EQ(configDirectories(), (std::vector<fs::path>{"/etc/xdg"}));
    // The relative ./config is ignored, so the default under home applies.
    EXPECT_EQ(files::configDirectory(), tempHome().home() / ".config");
    // After this call, each relative value is unset, and XDG_DATA_DIRS keeps only its absolute
    // entries, joined by colons.
    ignoreRelativeFolders();
    for (const auto& c : cases) {
        const char* value = std::getenv(c.name);
        EXPECT_EQ(value ? std::optional<std::string>(value) : std::nullopt, c.kept) << c.name;
    }
}

TEST_F(XdgPaths, ResolvesProgramsThroughPathToTheirRealFile) {
    writeExecutable(root_ / "opt" / "real-tool", "#!/bin/sh\n");
    fs::create_symlink(root_ / "opt" / "real-tool", bin_ / "tool");
    writeFile(bin_ / "not-executable", "#!/bin/sh\n");
    fs::create_directories(bin_ / "a-folder");

    // A bare name is found through PATH, and the link in bin_ is followed to the real file.
    EXPECT_EQ(resolveExecutable("tool"), fs::canonical(root_ / "opt" / "real-tool"));
    EXPECT_EQ(resolveExecutable((bin_ / "tool").string()), fs::canonical(root_ / "opt" / "real-tool"));
    // A file without execute permission, a folder, an unknown name and an empty name each give no
    // result.
    EXPECT_FALSE(resolveExecutable("not-executable"));
    EXPECT_FALSE(resolveExecutable("a-folder"));
    EXPECT_FALSE(resolveExecutable("no-such-tool"));
    EXPECT_FALSE(resolveExecutable(""));

    // Empty and relative PATH entries would search the current folder: they are skipped.
    const fs::path previous = fs::current_path();
    fs::current_path(root_ / "opt");
    ::setenv("PATH", (":.:" + bin_.string()).c_str(), 1);
    // real-tool lies only in the current folder, which the empty and "." entries would name, so it
    // is not found.
    EXPECT_FALSE(resolveExecutable("real-tool"));
    EXPECT_TRUE(resolveExecutable("tool"));
    // The working folder is restored so later tests do not run from root_/opt.
    fs::current_path(previous);
}

} // namespace
} // namespace tavlin::xdg
