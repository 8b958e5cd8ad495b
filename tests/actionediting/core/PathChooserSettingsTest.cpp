/*
 * Checks the settings functions behind the path choosers. pathChooserSettings gives each kind its
 * panel texts, flags and start folder, and applicationsFolder picks where application entries are
 * looked for. pathChooserOffers says which paths the panel lists, pathChooserRefusal which chosen
 * paths are turned back, and chooserFolder turns a stored URL into a start folder. Both fixtures
 * derive from TempHomeTest, so HOME and the scripts folder lie in a throwaway home.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

#include "actionediting/core/PathChooserSettings.h"
#include "model/FileHelper.h"
#include "support/TempHome.h"

namespace tavlin {
namespace {

using namespace test;

// Adds nothing to TempHomeTest; the name only groups these tests.
class PathChooserSettingsTest : public TempHomeTest {};

TEST_F(PathChooserSettingsTest, EachKindHasItsPanel) {
    // A file panel's startFolder is whatever HOME holds when the settings are made.
    const auto home = std::filesystem::path(std::getenv("HOME"));
    const auto file = pathChooserSettings(PathChooserKind::file, {});
    EXPECT_EQ(file.title, "Choose File");
    EXPECT_EQ(file.startFolder, home);
    EXPECT_TRUE(file.canChooseFiles && !file.canChooseDirectories);
    EXPECT_EQ(file.prompt, "Choose");
    EXPECT_EQ(file.nameFieldLabel, "Choose:");
    EXPECT_TRUE(file.showsHiddenFiles && file.canCreateDirectories && file.extensionHidden);
    const auto folder = pathChooserSettings(PathChooserKind::folder, {});
    EXPECT_EQ(folder.title, "Choose Folder");
    EXPECT_TRUE(!folder.canChooseFiles && folder.canChooseDirectories);
    // The executable panel starts at the root instead of the home.
    EXPECT_EQ(pathChooserSettings(PathChooserKind::executable, {}).startFolder, std::filesystem::path("/"));
    EXPECT_EQ(pathChooserSettings(PathChooserKind::executable, {}).title, "Choose Executable File");
    const auto script = pathChooserSettings(PathChooserKind::appleScript, {});
    EXPECT_EQ(script.title, "Choose Script");
    EXPECT_EQ(script.startFolder, FileHelper::applicationScriptsDirectory());
    EXPECT_EQ(script.message, "Your scripts live in " + FileHelper::applicationScriptsDirectory()->string());
    // Only the script panel carries a message; the file panel's is empty.
    EXPECT_FALSE(file.message);

    // The first shared data folder that holds applications, else the user's own folder of them.
    const auto data = home / "data";
    std::filesystem::create_directories(data / "none");
    std::filesystem::create_directories(data / "second" / "applications");
    const auto own = home / "own" / "applications";
    // data/none has no applications folder, so data/second, the first data folder that has one,
    // wins over own.
    const auto application = pathChooserSettings(PathChooserKind::application,
                                                 {.data = {data / "none", data / "second"}, .applications = {own}});
    EXPECT_EQ(application.title, "Choose Application");
    EXPECT_EQ(application.startFolder, data / "second" / "applications");
    // When no data folder has one, the first .applications entry is returned even though own was
    // never created. With nothing given, there is no folder.
    EXPECT_EQ(applicationsFolder({.data = {data / "none"}, .applications = {own, data / "second" / "applications"}}), own);
    EXPECT_EQ(applicationsFolder({}), std::nullopt);
}

// Offers decide what the panel lets the user pick; refusal checks the chosen path again after the
// panel closes.
TEST_F(PathChooserSettingsTest, ContentTypesAreOfferedAndCheckedAgain) {
    const auto home = std::filesystem::path(std::getenv("HOME"));
    writeFile(home / "tool", "#!/bin/sh\n");
    ::chmod((home / "tool").c_str(), 0755);
    writeFile(home / "editor.desktop", "[Desktop Entry]\n");
    writeFile(home / "notes.txt", "x");
    // For application, an executable script and a .desktop file are offered and plain text is not;
    // the home folder itself is offered so it can be opened.
    EXPECT_TRUE(pathChooserOffers(PathChooserKind::application, home / "tool"));
    EXPECT_TRUE(pathChooserOffers(PathChooserKind::application, home / "editor.desktop"));
    EXPECT_FALSE(pathChooserOffers(PathChooserKind::application, home / "notes.txt"));
    EXPECT_TRUE(pathChooserOffers(PathChooserKind::application, home));
    // For appleScript it goes the other way for entries: the executable tool is offered, the
    // .desktop file is not.
    EXPECT_FALSE(pathChooserOffers(PathChooserKind::appleScript, home / "editor.desktop"));
    EXPECT_TRUE(pathChooserOffers(PathChooserKind::appleScript, home / "tool"));
    EXPECT_TRUE(pathChooserOffers(PathChooserKind::file, home / "notes.txt"));

    // pathChooserRefusal is empty for an acceptable path and holds a value when it refuses;
    // notes.txt is not executable.
    EXPECT_FALSE(pathChooserRefusal(PathChooserKind::appleScript, home / "tool"));
    EXPECT_TRUE(pathChooserRefusal(PathChooserKind::appleScript, home / "notes.txt"));
    // A name with a byte that is not UTF-8 is refused even for the file kind. A name with a blank
    // and a newline is not refused, and that path is never written.
    const auto broken = home / std::string("bad\xff name");
    writeFile(broken, "x");
    EXPECT_TRUE(pathChooserRefusal(PathChooserKind::file, broken));
    EXPECT_FALSE(pathChooserRefusal(PathChooserKind::file, home / "with blank\nand newline"));
}

} // namespace
} // namespace tavlin

namespace tavlin::flateditor {
namespace {

using Kind = PathChooserKind;

class ChooserSettingsTest : public test::TempHomeTest {};

// The same settings, with the start folder compared to tempHome().home().
TEST_F(ChooserSettingsTest, eachKindHasItsTextsAndFolder) {
    const auto file = pathChooserSettings(Kind::file, {});
    EXPECT_EQ(file.title, "Choose File");
    EXPECT_TRUE(file.canChooseFiles);
    EXPECT_FALSE(file.canChooseDirectories);
    EXPECT_EQ(file.startFolder, tempHome().home());
    EXPECT_EQ(file.prompt, "Choose");
    EXPECT_TRUE(file.showsHiddenFiles && file.extensionHidden && file.canCreateDirectories);

    const auto folder = pathChooserSettings(Kind::folder, {});
    EXPECT_EQ(folder.title, "Choose Folder");
    EXPECT_FALSE(folder.canChooseFiles);
    EXPECT_TRUE(folder.canChooseDirectories);

    const auto executable = pathChooserSettings(Kind::executable, {});
    EXPECT_EQ(executable.title, "Choose Executable File");
    EXPECT_EQ(executable.startFolder, "/");
    EXPECT_FALSE(executable.message);

    const auto script = pathChooserSettings(Kind::appleScript, {});
    const auto scripts = FileHelper::applicationScriptsDirectory();
    ASSERT_TRUE(scripts);
    EXPECT_EQ(script.title, "Choose Script");
    EXPECT_EQ(script.startFolder, *scripts);
    EXPECT_EQ(script.message, "Your scripts live in " + scripts->string());
}

// Only file URLs give a start folder: %20 is decoded to a blank and the trailing slash goes. An
// https URL or no URL gives nothing.
TEST_F(ChooserSettingsTest, onlyFileUrlsChooseTheStartingFolder) {
    EXPECT_EQ(chooserFolder(std::string("file:///tmp/some%20folder/")), std::filesystem::path("/tmp/some folder"));
    EXPECT_FALSE(chooserFolder(std::string("https://example.com/folder/")));
    EXPECT_FALSE(chooserFolder(std::nullopt));
}

TEST_F(ChooserSettingsTest, theDelegateOffersWhatTheKindChooses) {
    const auto folder = root_ / "f";
    std::filesystem::create_directories(folder);
    test::writeFile(folder / "tool", "#!/bin/sh\n");
    // owner_all replaces the mode with 0700, which makes the script executable by its owner.
    std::filesystem::permissions(folder / "tool", std::filesystem::perms::owner_all);
    test::writeFile(folder / "notes.txt", "x");
    test::writeFile(folder / "app.desktop", "[Desktop Entry]\n");
    EXPECT_TRUE(pathChooserOffers(Kind::appleScript, folder / "tool"));
    EXPECT_FALSE(pathChooserOffers(Kind::appleScript, folder / "notes.txt"));
    // A folder is offered for the script kind too, so the panel can be navigated.
    EXPECT_TRUE(pathChooserOffers(Kind::appleScript, folder));
    EXPECT_TRUE(pathChooserOffers(Kind::application, folder / "app.desktop"));
    EXPECT_FALSE(pathChooserOffers(Kind::application, folder / "notes.txt"));
}

} // namespace
} // namespace tavlin::flateditor
