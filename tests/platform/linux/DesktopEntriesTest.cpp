/*
 * Checks how desktop entries are read. Through ApplicationCatalog it covers Hidden copies,
 * localized names, Exec programs missing from PATH, quoted Exec lines, symlinked subfolders and
 * files that are not regular. Directly it covers catalog::keyFileOf, shownOn and programOf on key
 * text, and catalog::EntryWalk folder by folder. The catalog tests write entries into the
 * fixture's user and system folders, build a catalog and assert current() before reading it. The
 * walk test feeds EntryWalk the same folders in order, 0 then 1, to show which folder keeps each
 * id.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Diagnostics.h"

#include "CatalogTestSupport.h"
#include "platform/linux/ApplicationCatalog.h"
#include "platform/linux/DesktopEntries.h"

namespace tavlin::xdg {
namespace {

using namespace test;

// With LANGUAGE=fr, the catalog name of Local is expected to come from Name[fr].
TEST_F(ApplicationCatalogTest, FollowsHiddenLanguagesAndInstalledPrograms) {
    ::setenv("LANGUAGE", "fr", 1);
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    writeEntry(systemApplications(), "org.example.Gone", "Name=Gone\nExec=tavlin-test-program\n");
    // The user copy carries Hidden=true and has the same id as the system entry, so the id
    // disappears altogether rather than falling back to the system file.
    writeEntry(userApplications(), "org.example.Gone", "Name=Gone\nExec=tavlin-test-program\nHidden=true\n");
    writeEntry(userApplications(), "org.example.Local", "Name=Files\nName[fr]=Fichiers\nExec=tavlin-test-program\n");
    // An Exec program that is not on PATH keeps the entry out of the catalog.
    writeEntry(userApplications(), "org.example.Missing", "Name=Missing\nExec=tavlin-no-such-program\n");
    ApplicationCatalog catalog;
    ASSERT_TRUE(current(catalog));
    EXPECT_EQ(catalog.findById("org.example.Gone"), nullptr);
    ASSERT_NE(catalog.findById("org.example.Local"), nullptr);
    EXPECT_EQ(catalog.findById("org.example.Local")->name, "Fichiers");
    EXPECT_EQ(catalog.findById("org.example.Missing"), nullptr);
}

// Each row pairs an Exec line with the program expected once quotes are removed. Leading spaces
// and arguments, including quoted ones, are dropped.
TEST_F(ApplicationCatalogTest, TakesTheProgramOfExecOnceUnquoted) {
    const auto spaced = root_ / "dir with space" / "run";
    writeExecutable(spaced, "#!/bin/sh\n");
    const struct {
        std::string exec;
        std::string executable;
    } cases[] = {
        {"\"" + spaced.string() + "\" %u", spaced.string()},
        {"  \"" + spaced.string() + "\"", spaced.string()},
        {"tavlin-test-program --open \"two words\" %F", "tavlin-test-program"},
        {"\"tavlin-test-program\" %U", "tavlin-test-program"},
    };
    // Writes one entry per row, named Case0, Case1 and so on after the row's index.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        writeEntry(userApplications(), "org.example.Case" + std::to_string(i), "Exec=" + cases[i].exec + "\n");
    ApplicationCatalog catalog;
    ASSERT_TRUE(current(catalog));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto* entry = catalog.findById("org.example.Case" + std::to_string(i));
        ASSERT_NE(entry, nullptr) << cases[i].exec;
        EXPECT_EQ(entry->executable, cases[i].executable) << cases[i].exec;
        // readFile on the stored path must agree with the catalog on the program.
        EXPECT_EQ(ApplicationCatalog::readFile(entry->path)->executable, cases[i].executable) << cases[i].exec;
    }
    // Two entries run it: its windows belong to neither alone.
    fs::remove(userApplications() / "org.example.Case1.desktop");
    // afterChangeNotice waits until the catalog has dropped Case1 after its file was removed.
    ASSERT_TRUE(afterChangeNotice([&] { return catalog.findById("org.example.Case1") == nullptr; }));
    // With Case1 gone, Case0 is the only entry running that program. The window is matched to it
    // by the canonical executable, although its first argument names no entry.
    EXPECT_EQ(catalog.entryForWindow("Unknown", fs::canonical(spaced))->id, "org.example.Case0");
}

// elsewhere is linked into the user folder as sub, and elsewhere/up links back to the user folder,
// so the walk must stop at folders already read. The FIFO e.desktop must be left out.
TEST_F(ApplicationCatalogTest, ReadsLinkedSubfoldersOnceAndLeavesOutWhatIsNoRegularFile) {
    const auto elsewhere = root_ / "elsewhere";
    writeEntry(elsewhere, "org.example.Linked", "Name=Linked\nExec=tavlin-test-program\n");
    ASSERT_EQ(::mkfifo((elsewhere / "e.desktop").c_str(), 0600), 0);
    fs::create_directory_symlink(elsewhere, userApplications() / "sub");
    fs::create_directory_symlink(userApplications(), elsewhere / "up");
    diag::Capture lines;
    ApplicationCatalog catalog;
    ASSERT_TRUE(current(catalog));
    // Entries of a subfolder take the subfolder's name and a dash as the prefix of their id.
    ASSERT_NE(catalog.findById("sub-org.example.Linked"), nullptr);
    // Only one entry, although the up link leads back to the user folder a second time.
    EXPECT_EQ(catalog.entries().size(), 1u);
    const auto said = lines.lines();
    // Exactly one diagnostic line is expected, the one for the FIFO.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].find("e.desktop") != std::string::npos && said[0].ends_with("not a regular file.")) << said[0];
}

// An entry's keys read directly, without a catalog: the desktops it is listed on, and its program.
TEST(DesktopEntryKeys, ListedOnTheDesktopsNamedAndRunningTheProgramOfExec) {
    using Desktops = std::vector<std::string>;
    // Each row gives the entry's keys, the desktops in XDG_CURRENT_DESKTOP order, and whether the
    // entry is shown. Matching is case-sensitive (gnome is not GNOME). An empty OnlyShowIn hides
    // everywhere. The first desktop named by either key decides, so ubuntu hides the entry in one
    // row and shows it in the other.
    const struct {
        const char* keys;
        Desktops desktops;
        bool shown;
    } desktops[] = {
        {"", {}, true},
        {"OnlyShowIn=GNOME;\n", {"GNOME"}, true},
        {"OnlyShowIn=KDE;GNOME;\n", {"GNOME"}, true},
        {"OnlyShowIn=gnome;\n", {"GNOME"}, false},
        {"OnlyShowIn=\n", {"GNOME"}, false},
        {"OnlyShowIn=\n", {}, false},
        {"OnlyShowIn=XFCE;\n", {}, false},
        {"NotShowIn=GNOME;\n", {"GNOME"}, false},
        {"NotShowIn=gnome;\n", {"GNOME"}, true},
        {"NotShowIn=XFCE;\n", {}, true},
        {"NotShowIn=ubuntu;\nOnlyShowIn=GNOME;\n", {"ubuntu", "GNOME"}, false},
        {"OnlyShowIn=ubuntu;\nNotShowIn=GNOME;\n", {"ubuntu", "GNOME"}, true},
    };
    for (const auto& [keys, names, shown] : desktops) {
        // Parses the text as a key file and requires the Desktop Entry group; a null result fails
        // the row.
        const auto file = catalog::keyFileOf(std::string("[Desktop Entry]\n") + keys, "Desktop Entry");
        ASSERT_TRUE(file) << keys;
        EXPECT_EQ(catalog::shownOn(file.get(), names), shown) << keys << " on " << names.size() << " desktops";
    }
    // In the key file text, a doubled backslash becomes one backslash, which then escapes the
    // space in Exec. Empty Exec, an unterminated quote and a missing Exec all give nullopt.
    const struct {
        const char* keys;
        std::optional<std::string> program;
    } programs[] = {
        {"Exec=\"/dir with space/run\" %u\n", "/dir with space/run"},
        {"Exec='/single quoted/run' --x\n", "/single quoted/run"},
        {"Exec=/dir\\\\ with\\\\ escape/run %F\n", "/dir with escape/run"},
        {"Exec=run --open \"two words\"\n", "run"},
        {"Exec=\n", std::nullopt},
        {"Exec=\"unterminated\n", std::nullopt},
        {"Name=No Exec\n", std::nullopt},
    };
    for (const auto& [keys, program] : programs) {
        const auto file = catalog::keyFileOf(std::string("[Desktop Entry]\n") + keys, "Desktop Entry");
        ASSERT_TRUE(file) << keys;
        EXPECT_EQ(catalog::programOf(file.get()), program) << keys;
    }
}

// The walk alone: ids of subfolders, the first folder to give an id keeps it (also when its file
// is no application), the schemes an entry declares.
TEST_F(ApplicationCatalogTest, TheWalkGivesEachIdToTheFirstFolderThatHasIt) {
    // Only the x-scheme-handler types of MimeType become schemes, so text/plain is dropped and a
    // gets {"s", "t"}.
    writeEntry(userApplications(), "a", "Name=A\nMimeType=text/plain;x-scheme-handler/s;x-scheme-handler/t;\n");
    writeEntry(userApplications() / "sub", "b", "Name=B\n");
    // c is a Link, not an application. It is expected in given, bound to the user folder, but not
    // among the entries found, and it still keeps the system c out.
    writeFile(userApplications() / "c.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\n");
    writeEntry(systemApplications(), "a", "Name=System A\n");
    writeEntry(systemApplications(), "c", "Name=System C\n");
    // A Hidden entry is never found, yet its folder still takes the id d.
    writeEntry(systemApplications(), "d", "Name=D\nHidden=true\n");
    std::optional<std::string> refusal;
    const std::vector<std::string> desktops;
    catalog::EntryWalk walk(desktops, false, refusal);
    const auto ids = [](const std::vector<catalog::EntryWalk::Found>& found) {
        std::vector<std::string> ids;
        for (const auto& each : found) ids.push_back(each.entry.id);
        return ids;
    };
    // The index passed is the folder number that given() records for each id this walk claims.
    const auto user = walk.walk(userApplications(), 0);
    EXPECT_EQ(ids(user), (std::vector<std::string>{"a", "sub-b"}));
    ASSERT_FALSE(user.empty());
    EXPECT_EQ(user[0].schemes, (std::vector<std::string>{"s", "t"}));
    // The system folder yields nothing: a and c were taken by folder 0, and d is hidden.
    EXPECT_TRUE(walk.walk(systemApplications(), 1).empty());
    EXPECT_EQ(walk.given(), (std::map<std::string, std::size_t>{{"a", 0}, {"c", 0}, {"d", 1}, {"sub-b", 0}}));
    // The subfolder is recorded as a folder of its own, between the user and system folders, in
    // the order the walk met them.
    EXPECT_EQ(walk.folders(), (std::vector<fs::path>{userApplications(), userApplications() / "sub", systemApplications()}));
    EXPECT_EQ(refusal, std::nullopt);
}

} // namespace
} // namespace tavlin::xdg
