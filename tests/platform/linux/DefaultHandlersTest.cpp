/*
 * Checks how scheme handlers are chosen. It does this through a whole ApplicationCatalog, built
 * from desktop entries, mimeinfo.cache files and mimeapps lists written into temporary user and
 * system folders. It also feeds catalog::DefaultHandlers with lists and declarations built in
 * memory. The table-driven tests write each row's files, build a fresh catalog, compare the
 * handler path or nullopt, and remove the files again, so every row starts from the same folders.
 * The rows pin down the order of precedence among the lists, and that a Removed Associations group
 * holds only for the lists after it. They also show that a desktop's own list only picks defaults,
 * and which entries are listed for XDG_CURRENT_DESKTOP.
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
#include "platform/linux/DefaultHandlers.h"

namespace tavlin::xdg {
namespace {

using namespace test;

// Covers three lookups: a scheme named by a folder's mimeinfo.cache, a scheme two entries declare
// where the user's list settles it, and a scheme nobody declares.
TEST_F(ApplicationCatalogTest, FindsSchemeHandlersDeclaredByEntriesOrChosenInTheLists) {
    writeEntry(userApplications(), "tavlin-helper",
               "Name=Helper\nExec=tavlin-test-program %u\n"
               "MimeType=x-scheme-handler/tavlinhelper;\n");
    // The cache names the entry for tavlinhelper, and the entry's own MimeType declares it as
    // well.
    writeFile(userApplications() / "mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/tavlinhelper=tavlin-helper.desktop;\n");
    writeEntry(userApplications(), "org.example.Browser",
               "Name=Browser\nExec=tavlin-test-program %u\n"
               "MimeType=x-scheme-handler/https;\n");
    writeEntry(userApplications(), "org.example.Other",
               "Name=Other\nExec=tavlin-test-program %u\n"
               "MimeType=x-scheme-handler/https;\n");
    // Browser and Other both declare https, so only this Default Applications line can make Other
    // the answer expected below.
    writeFile(tempHome().configHome() / "mimeapps.list",
              "[Default Applications]\nx-scheme-handler/https=org.example.Other.desktop\n");
    ApplicationCatalog catalog;
    ASSERT_TRUE(current(catalog));
    EXPECT_EQ(catalog.defaultApplicationPathForScheme("tavlinhelper"), (userApplications() / "tavlin-helper.desktop").string());
    EXPECT_EQ(catalog.defaultApplicationPathForScheme("https"), (userApplications() / "org.example.Other.desktop").string());
    // A scheme with neither a declaration nor a list gives nullopt, not an empty path.
    EXPECT_EQ(catalog.defaultApplicationPathForScheme("tavlin-nothing"), std::nullopt);
}

TEST_F(ApplicationCatalogTest, SchemeHandlersFollowTheListsInTheirOrderOfPrecedence) {
    // SavedEnvironment restores XDG_CURRENT_DESKTOP afterwards. Naming Test first makes
    // test-mimeapps.list in the config folder the desktop's own list, read before plain
    // mimeapps.list.
    tavlin::test::SavedEnvironment desktop{"XDG_CURRENT_DESKTOP"};
    ::setenv("XDG_CURRENT_DESKTOP", "Test:Other", 1);
    for (const char* id : {"first", "second", "third"}) {
        // All three entries live in the system folder and declare only the scheme "declared". The
        // scheme "s" therefore gets a handler only through the lists of a row.
        writeEntry(systemApplications(), id, "Exec=tavlin-test-program %u\nMimeType=x-scheme-handler/declared;\n");
    }
    // Builds one group holding one line for scheme s. The ids are written as given, with or
    // without a trailing semicolon.
    const auto list = [](const std::string& group, const std::string& ids) {
        return "[" + group + "]\nx-scheme-handler/s=" + ids + "\n";
    };
    const auto config = tempHome().configHome();
    // The rows are read in order. The desktop's own list beats mimeapps.list. A missing id (gone)
    // gives way to the next in the same list, and the config list beats the one in the
    // applications folder. defaults.list and Added Associations can each name a handler. A list
    // naming only a missing entry gives nullopt, since nobody declares s. With no lists, first is
    // expected among the declaring entries. An Added Associations group in defaults.list changes
    // nothing. Removing first and second leaves third.
    const struct {
        std::vector<std::pair<fs::path, std::string>> files;
        std::string scheme;
        std::optional<std::string> handler;
    } cases[] = {
        {{{config / "test-mimeapps.list", list("Default Applications", "second.desktop")},
          {config / "mimeapps.list", list("Default Applications", "first.desktop")}},
         "s",
         "second"},
        {{{config / "mimeapps.list", list("Default Applications", "gone.desktop;third.desktop")},
          {userApplications() / "mimeapps.list", list("Default Applications", "first.desktop")}},
         "s",
         "third"},
        {{{systemApplications() / "defaults.list", list("Default Applications", "second.desktop")}}, "s", "second"},
        {{{config / "mimeapps.list", list("Added Associations", "third.desktop")}}, "s", "third"},
        {{{config / "mimeapps.list", list("Added Associations", "gone.desktop")}}, "s", std::nullopt},
        {{}, "declared", "first"},
        {{{systemApplications() / "defaults.list", "[Added Associations]\nx-scheme-handler/declared=third.desktop;\n"}},
         "declared",
         "first"},
        {{{config / "mimeapps.list", "[Removed Associations]\nx-scheme-handler/declared=first.desktop;second.desktop;\n"}},
         "declared",
         "third"},
    };
    for (const auto& [files, scheme, handler] : cases) {
        // Writes the row's files just before the catalog is built; the removal at the end of the
        // loop keeps rows from seeing each other's lists.
        for (const auto& [path, text] : files) writeFile(path, text);
        ApplicationCatalog catalog;
        // A query is made before current() is asserted, and the answer compared is the one asked
        // again afterwards.
        catalog.defaultApplicationPathForScheme(scheme);
        ASSERT_TRUE(current(catalog));
        // Expected paths are built the way the entries were written, so handler "third" means
        // systemApplications()/third.desktop.
        const auto expected = handler ? std::optional((systemApplications() / (*handler + ".desktop")).string()) : std::nullopt;
        // The file count and scheme streamed on failure tell which row failed.
        EXPECT_EQ(catalog.defaultApplicationPathForScheme(scheme), expected) << files.size() << " " << scheme;
        for (const auto& [path, text] : files) fs::remove(path);
    }
}

TEST_F(ApplicationCatalogTest, HandlersAndListedEntriesFollowTheFreedesktopStandards) {
    tavlin::test::SavedEnvironment saved{"XDG_CURRENT_DESKTOP", "XDG_CONFIG_DIRS"};
    // XDG_CONFIG_DIRS points at a folder under root_, so a system-wide mimeapps.list can be
    // written there and compared with the user's own in the config home.
    const auto configDirs = root_ / "config-dirs";
    ::setenv("XDG_CONFIG_DIRS", configDirs.c_str(), 1);
    // a.desktop in the user folder has the same id as system a, so writing it overrides the system
    // copy.
    const auto user = userApplications() / "a.desktop";
    // A complete Application entry whose program is the test program; the keys given are appended
    // as written.
    const auto entry = [](const std::string& keys) {
        return "[Desktop Entry]\nType=Application\nName=N\nExec=tavlin-test-program %u\n" + keys;
    };
    const auto handles = entry("MimeType=x-scheme-handler/s;\n");
    const auto system = [&](const std::string& id) { return systemApplications() / (id + ".desktop"); };
    const auto group = [](const std::string& name, const std::string& ids) {
        return "[" + name + "]\nx-scheme-handler/s=" + ids + "\n";
    };
    // Each row has a name used in failure messages, the files to write, the desktop (nullptr
    // unsets the variable), the expected handler path, and the listed ids sorted. The rows show
    // several things. The user's config list comes before XDG_CONFIG_DIRS: its addition beats a
    // system removal, and its removal beats a system addition. A desktop's own list neither adds
    // nor removes. A removal in a later folder's list spares an earlier folder's entry. A user
    // copy of an id takes the place of the system one for declarations and for a cache.
    // OnlyShowIn, NotShowIn and NoDisplay decide listing but not handling.
    const struct {
        const char* name;
        std::vector<std::pair<fs::path, std::string>> files;
        const char* desktop; // XDG_CURRENT_DESKTOP; null for none
        std::optional<fs::path> handler;
        std::vector<std::string> listed; // ids, sorted
    } cases[] = {
        {"a system list's removal leaves the user's addition",
         {{system("a"), entry("")},
          {system("b"), handles},
          {configDirs / "mimeapps.list", group("Removed Associations", "a.desktop;")},
          {tempHome().configHome() / "mimeapps.list", group("Added Associations", "a.desktop;")}},
         nullptr,
         system("a"),
         {"a", "b"}},
        {"the user's removal holds for the lists after it",
         {{system("a"), handles},
          {system("b"), handles},
          {tempHome().configHome() / "mimeapps.list", group("Removed Associations", "a.desktop;")},
          {configDirs / "mimeapps.list", group("Added Associations", "a.desktop;")}},
         nullptr,
         system("b"),
         {"a", "b"}},
        {"a desktop's own list only chooses defaults",
         {{system("a"), handles},
          {system("b"), handles},
          {tempHome().configHome() / "gnome-mimeapps.list",
           group("Removed Associations", "a.desktop;") + group("Added Associations", "b.desktop;")}},
         "GNOME",
         system("a"),
         {"a", "b"}},
        {"a system folder's removal leaves the user's own entry",
         {{user, handles},
          {system("b"), handles},
          {systemApplications() / "mimeapps.list", group("Removed Associations", "a.desktop;")}},
         nullptr,
         user,
         {"a", "b"}},
        {"a user's copy without the scheme does not take the system cache's",
         {{user, entry("")},
          {system("a"), handles},
          {system("b"), handles},
          {systemApplications() / "mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/s=a.desktop;b.desktop;\n"}},
         nullptr,
         system("b"),
         {"a", "b"}},
        {"a user's copy with the scheme is its handler",
         {{user, handles},
          {system("a"), entry("")},
          {system("b"), handles},
          {systemApplications() / "mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/s=b.desktop;\n"}},
         nullptr,
         user,
         {"a", "b"}},
        {"a folder's cache declares for the entries that folder gives",
         {{system("a"), entry("")},
          {system("b"), entry("")},
          {systemApplications() / "mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/s=b.desktop;\n"}},
         nullptr,
         system("b"),
         {"a", "b"}},
        {"entries for other desktops are not listed, and still handle",
         {{system("a"), handles + "OnlyShowIn=XFCE;\n"},
          {system("b"), entry("NotShowIn=GNOME;\n")},
          {system("c"), entry("OnlyShowIn=KDE;GNOME;\n")},
          {system("d"), entry("NotShowIn=KDE;\n")},
          {system("e"), entry("NoDisplay=true\n")}},
         "GNOME",
         system("a"),
         {"c", "d"}},
        {"the first desktop named decides",
         {{system("a"), entry("NotShowIn=ubuntu;\nOnlyShowIn=GNOME;\n")},
          {system("b"), entry("OnlyShowIn=GNOME;\nNotShowIn=ubuntu;\n")},
          {system("c"), entry("OnlyShowIn=gnome;\n")},
          {system("d"), entry("OnlyShowIn=ubuntu;\nNotShowIn=GNOME;\n")}},
         "ubuntu:GNOME",
         std::nullopt,
         {"d"}},
        {"without a desktop only OnlyShowIn hides",
         {{system("a"), entry("OnlyShowIn=XFCE;\n")},
          {system("b"), entry("NotShowIn=XFCE;\n")},
          {system("c"), entry("OnlyShowIn=\n")}},
         nullptr,
         std::nullopt,
         {"b"}},
    };
    for (const auto& [name, files, desktop, handler, listed] : cases) {
        // The desktop is set or cleared per row, so no row inherits the one before it.
        if (desktop) ::setenv("XDG_CURRENT_DESKTOP", desktop, 1);
        else ::unsetenv("XDG_CURRENT_DESKTOP");
        for (const auto& [path, text] : files) writeFile(path, text);
        ApplicationCatalog catalog;
        catalog.defaultApplicationPathForScheme("s");
        ASSERT_TRUE(current(catalog)) << name;
        EXPECT_EQ(catalog.defaultApplicationPathForScheme("s"), handler ? std::optional(handler->string()) : std::nullopt)
            << name;
        std::vector<std::string> ids;
        // Only entries flagged listed are collected; the others are still in entries() and may
        // still be a handler.
        for (const auto& each : catalog.entries()) {
            if (each.listed) ids.push_back(each.id);
        }
        // Sorted so that the order entries() returns them in does not matter.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, listed) << name;
        // A stored path is read whatever the desktop.
        for (const auto& each : catalog.entries()) EXPECT_TRUE(ApplicationCatalog::readFile(each.path)) << name;
        // Removed so the next row's walk sees only its own files.
        for (const auto& [path, text] : files) fs::remove(path);
    }
}

// The resolution alone, from lists, caches and declarations made in memory: entries a and b are
// installed, both given by applications folder 0 unless a row says otherwise.
TEST(DefaultHandlers, ResolveTheListsInTheirOrderOfPrecedence) {
    // folder is the index of the applications folder the list belongs to. The rows show that a
    // list of folder 1 neither adds nor removes an entry given by folder 0. defaultsOnly marks a
    // desktop's own list, which here adds nothing and removes nothing.
    struct List {
        const char* group;
        const char* ids;
        std::size_t folder = 0;
        bool defaultsOnly = false;
    };
    // Records that id declares scheme s from the file in this folder.
    struct Declared {
        const char* id;
        std::size_t folder;
    };
    // given maps an id to the folder whose file won it. The row "an overridden id declares what
    // the winning file does" has a and b both declared from folder 1, but a is given by folder 0,
    // so only b's declaration counts and b is the handler.
    const struct {
        const char* name;
        std::vector<List> lists;
        std::vector<Declared> declared;
        std::map<std::string, std::size_t> given;
        std::optional<std::string> handler;
    } cases[] = {
        {"a default not installed gives way", {{"Default Applications", "gone.desktop;b.desktop;"}}, {{"a", 0}}, {}, "/b"},
        {"a default before an addition",
         {{"Added Associations", "a.desktop;"}, {"Default Applications", "b.desktop;"}},
         {},
         {},
         "/b"},
        {"a removal holds for the lists after it",
         {{"Removed Associations", "a.desktop;"}, {"Added Associations", "a.desktop;"}},
         {{"b", 0}},
         {},
         "/b"},
        {"a removal does not hold for the lists before it",
         {{"Added Associations", "a.desktop;"}, {"Removed Associations", "a.desktop;"}},
         {{"b", 0}},
         {},
         "/a"},
        {"a removal takes a declaration away", {{"Removed Associations", "a.desktop;"}}, {{"a", 0}, {"b", 0}}, {}, "/b"},
        {"a desktop's own list adds nothing", {{"Added Associations", "a.desktop;", 0, true}}, {{"b", 0}}, {}, "/b"},
        {"a desktop's own list removes nothing", {{"Removed Associations", "a.desktop;", 0, true}}, {{"a", 0}}, {}, "/a"},
        {"a folder's list does not add an entry of a folder before it",
         {{"Added Associations", "a.desktop;", 1}},
         {{"b", 0}},
         {},
         "/b"},
        {"a folder's list does not remove an entry of a folder before it",
         {{"Removed Associations", "a.desktop;", 1}},
         {{"a", 0}, {"b", 0}},
         {},
         "/a"},
        {"an overridden id declares what the winning file does", {}, {{"a", 1}, {"b", 1}}, {{"a", 0}, {"b", 1}}, "/b"},
        {"nothing declared or listed", {}, {}, {}, std::nullopt},
    };
    // Both ids are installed at these paths; expected handlers are compared against them, and an
    // id missing here, such as gone, is skipped.
    const std::map<std::string, std::string> installed{{"a", "/a"}, {"b", "/b"}};
    for (const auto& [name, lists, declared, given, handler] : cases) {
        catalog::DefaultHandlers handlers;
        for (const auto& list : lists) {
            // Lists are added in the row's order, and that order is their precedence, so the first
            // list named in a row is the one that comes first.
            handlers.addList(catalog::Associations::of(std::string("[") + list.group + "]\nx-scheme-handler/s=" + list.ids + "\n",
                                                       list.defaultsOnly, list.folder));
        }
        for (const auto& [id, folder] : declared) handlers.declare("s", id, folder);
        std::map<std::string, std::size_t> givenOrFirst = given;
        // emplace keeps an id already in given, so a row's given wins and every other installed id
        // defaults to folder 0.
        for (const auto& [id, path] : installed) givenOrFirst.emplace(id, 0);
        const auto found = handlers.resolve({"s"}, givenOrFirst, installed);
        // The result holds a key for each scheme asked, even when its value is nullopt, as in the
        // row where nothing is declared or listed.
        ASSERT_TRUE(found.contains("s")) << name;
        EXPECT_EQ(found.at("s"), handler) << name;
    }
}

} // namespace
} // namespace tavlin::xdg
