/*
 * Tests ApplicationCatalog against desktop entries that ApplicationCatalogTest writes to a
 * temporary home. The catalog reads its entries only when first asked, loadCount counts the
 * readings, and current waits until a reading has been taken in. The tests cover answering many
 * questions from one reading, keeping purpose text only while a keepPurposes handle lives, and the
 * order in which entryForWindow matches a window to an entry.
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

namespace tavlin::xdg {
namespace {

using namespace test;

TEST_F(ApplicationCatalogTest, ReadsTheEntriesOnceAndAnswersFromMemory) {
    for (int i = 0; i < 300; ++i) {
        writeEntry(userApplications(), "org.example.App" + std::to_string(i),
                   "Name=App " + std::to_string(i) + "\nExec=tavlin-test-program %U\n");
    }
    ApplicationCatalog catalog;
    EXPECT_EQ(catalog.loadCount(), 0u) << "read only when first asked";
    catalog.defaultApplicationPathForScheme("tavlinhelper");
    ASSERT_TRUE(current(catalog));
    ASSERT_NE(catalog.findById("org.example.App7.desktop"), nullptr);
    // findById accepts the id with or without the .desktop suffix.
    EXPECT_EQ(catalog.findById("org.example.App7")->name, "App 7");
    const auto self = fs::canonical("/proc/self/exe");
    // Forty lookups of unknown window classes, mixed with scheme queries, are all answered from
    // the first reading, so loadCount stays 1.
    for (int window = 0; window < 40; ++window) {
        EXPECT_EQ(catalog.entryForWindow("client-" + std::to_string(window), self), nullptr);
        catalog.defaultApplicationPathForScheme("tavlinhelper");
    }
    EXPECT_EQ(catalog.loadCount(), 1u);
}

TEST_F(ApplicationCatalogTest, ReadsWhatApplicationsDoOnlyWhileAskedInTheUsersLanguage) {
    ::unsetenv("LANGUAGE");
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    writeEntry(userApplications(), "org.example.Term",
               "Name=Term\nGenericName=Terminal\nComment=Runs a shell\nComment[fr]=Lance un shell\n"
               "Keywords=console;prompt;\nKeywords[fr]=console;invite;\nExec=tavlin-test-program\n");
    writeEntry(userApplications(), "org.example.Bare", "Name=Bare\nExec=tavlin-test-program\n");
    ApplicationCatalog catalog;
    ASSERT_TRUE(current(catalog));
    // Purposes are not read unless kept, so purpose starts empty.
    EXPECT_EQ(catalog.findById("org.example.Term")->purpose, "");

    // As the chooser asks: one more reading, not one for keeping and one for opening.
    auto kept = catalog.keepPurposes();
    auto alsoKept = catalog.keepPurposes();
    // Two handles are held, yet one invalidate makes only one new reading that includes purposes.
    catalog.invalidate();
    ASSERT_TRUE(current(catalog));
    // LC_ALL selects fr with LANGUAGE unset, so purpose joins GenericName, the French Comment and
    // the French Keywords with newlines.
    EXPECT_EQ(catalog.findById("org.example.Term")->purpose, "Terminal\nLance un shell\nconsole\ninvite");
    EXPECT_EQ(catalog.findById("org.example.Bare")->purpose, "");
    // The purposes stay while any handle lives. Dropping the last handle clears them without a new
    // reading, so loadCount ends at 2.
    kept.reset();
    EXPECT_NE(catalog.findById("org.example.Term")->purpose, "");
    alsoKept.reset();
    EXPECT_EQ(catalog.findById("org.example.Term")->purpose, "");
    EXPECT_EQ(catalog.loadCount(), 2u);
}

TEST_F(ApplicationCatalogTest, MatchesWindowsByClassThenIdThenTheOnlyEntryOfTheirProgram) {
    const auto self = fs::canonical("/proc/self/exe");
    writeEntry(userApplications(), "org.example.Classy", "Name=Classy\nExec=tavlin-test-program\nStartupWMClass=TavlinProbe\n");
    writeEntry(userApplications(), "tavlinprobe", "Name=Probe By Id\nExec=tavlin-test-program\n");
    writeEntry(userApplications(), "org.example.Self", "Name=The Tests\nExec=" + self.string() + " %U\n");
    ApplicationCatalog catalog;
    ASSERT_TRUE(current(catalog));
    // An exact StartupWMClass wins. The upper-case class misses it and falls through to the id
    // tavlinprobe. An unknown class falls through to the one entry whose Exec is this test
    // program.
    EXPECT_EQ(catalog.entryForWindow("TavlinProbe", self)->id, "org.example.Classy");
    EXPECT_EQ(catalog.entryForWindow("TAVLINPROBE", self)->id, "tavlinprobe");
    EXPECT_EQ(catalog.entryForWindow("Unknown", self)->id, "org.example.Self");
    // Without a program path, an unknown class matches nothing.
    EXPECT_EQ(catalog.entryForWindow("Unknown", std::nullopt), nullptr);

    // A settings entry for another desktop with the program's class gives way to the program's.
    tavlin::test::SavedEnvironment desktop{"XDG_CURRENT_DESKTOP"};
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    writeEntry(userApplications(), "org.example.Term-settings",
               "Name=Term Settings\nExec=tavlin-test-program --settings\nStartupWMClass=Term\nOnlyShowIn=XFCE;\n");
    writeEntry(userApplications(), "org.example.Term", "Name=Term\nExec=tavlin-test-program\nStartupWMClass=Term\n");
    // Both entries claim class Term, but the settings entry is shown only in XFCE and the desktop
    // is GNOME.
    EXPECT_TRUE(afterChangeNotice([&] {
        const auto* entry = catalog.entryForWindow("Term", std::nullopt);
        return entry && entry->id == "org.example.Term";
    }));

    // Two entries of one program (as with interpreters): the program alone decides nothing.
    writeEntry(userApplications(), "org.example.Again", "Name=Again\nExec=" + self.string() + "\n");
    EXPECT_TRUE(afterChangeNotice([&] { return catalog.entryForWindow("Unknown", self) == nullptr; }));
}

} // namespace
} // namespace tavlin::xdg
