/*
 * Tests how the catalog keeps up with change. Readings run on another thread and are taken in by
 * the main context, file monitors start new readings, and CatalogWatch decides which file events
 * count. The tests drive the default GLib main context by hand, through dispatchPendingChanges or
 * g_main_context_iteration, and poll with eventually until the expected state shows.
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
#include "platform/linux/CatalogWatch.h"
#include <thread>

namespace tavlin::xdg {
namespace {

using namespace test;

TEST_F(ApplicationCatalogTest, TakesInTheReadingAmidEventsOfTheLoopsUsualPriority) {
    writeEntry(userApplications(), "org.example.Known", "Name=Known\nExec=tavlin-test-program\n");
    ApplicationCatalog catalog;
    // An idle source is always ready, and GLib dispatches only the highest-priority ready sources.
    // One at default priority therefore fires on every iteration, and the catalog's hand-off must
    // still get through beside it.
    GSource* stream = g_idle_source_new();
    g_source_set_priority(stream, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        stream, +[](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr, nullptr);
    g_source_attach(stream, nullptr);
    bool taken = false;
    catalog.whenCurrent([&] { taken = true; });
    EXPECT_TRUE(eventually([&] {
        g_main_context_iteration(nullptr, FALSE);
        return taken;
    }));
    // The source is destroyed and released so it does not keep firing after the test.
    g_source_destroy(stream);
    g_source_unref(stream);
    EXPECT_NE(catalog.findById("org.example.Known"), nullptr);
}

TEST_F(ApplicationCatalogTest, ReadsAgainOnceTheApplicationsOrTheirAssociationsChange) {
    writeEntry(userApplications(), "org.example.First",
               "Name=First\nExec=tavlin-test-program %u\n"
               "MimeType=x-scheme-handler/tavlintest;\n");
    ApplicationCatalog catalog;
    ASSERT_TRUE(current(catalog));
    ASSERT_NE(catalog.findById("org.example.First"), nullptr);
    EXPECT_EQ(catalog.findById("org.example.Later"), nullptr);

    writeEntry(userApplications(), "org.example.Later",
               "Name=Later\nExec=tavlin-test-program %u\n"
               "MimeType=x-scheme-handler/tavlintest;\n");
    // A new entry is picked up once GIO's change notice arrives, which costs at least one more
    // reading.
    EXPECT_TRUE(afterChangeNotice([&] { return catalog.findById("org.example.Later") != nullptr; }));
    EXPECT_GE(catalog.loadCount(), 2u);

    // A change to mimeapps.list alone also starts a reading, after which the scheme resolves to
    // Later.
    writeFile(tempHome().configHome() / "mimeapps.list",
              "[Default Applications]\nx-scheme-handler/tavlintest=org.example.Later.desktop\n");
    EXPECT_TRUE(afterChangeNotice([&] {
        return catalog.defaultApplicationPathForScheme("tavlintest") ==
               (userApplications() / "org.example.Later.desktop").string();
    }));
}

TEST_F(ApplicationCatalogTest, ReadsAFolderOfApplicationsMadeLater) {
    // The user's data folder is removed entirely, so at first there is no applications folder to
    // watch.
    fs::remove_all(tempHome().dataHome());
    ApplicationCatalog catalog;
    ASSERT_TRUE(current(catalog));
    EXPECT_EQ(catalog.findById("org.example.First"), nullptr);
    writeEntry(userApplications(), "org.example.First", "Name=First\nExec=tavlin-test-program\n");
    EXPECT_TRUE(afterChangeNotice([&] { return catalog.findById("org.example.First") != nullptr; }));
    // Removed and made again, it is still followed.
    fs::remove_all(userApplications());
    EXPECT_TRUE(afterChangeNotice([&] { return catalog.findById("org.example.First") == nullptr; }));
    writeEntry(userApplications(), "org.example.Again", "Name=Again\nExec=tavlin-test-program\n");
    EXPECT_TRUE(afterChangeNotice([&] { return catalog.findById("org.example.Again") != nullptr; }));
}

TEST_F(ApplicationCatalogTest, AFifoAmongTheEntriesOrAsAListNeitherBlocksNorLosesWhatWasRead) {
    writeEntry(userApplications(), "org.example.Known", "Name=Known\nExec=tavlin-test-program\n");
    ApplicationCatalog catalog;
    ASSERT_TRUE(current(catalog));
    // Each fifo is tried in turn: first as an entry in the applications folder, then as the user's
    // mimeapps.list.
    for (const auto& fifo : {userApplications() / "new.desktop", tempHome().configHome() / "mimeapps.list"}) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        diag::Capture lines;
        catalog.invalidate();
        ASSERT_TRUE(current(catalog)) << fifo;
        EXPECT_NE(catalog.findById("org.example.Known"), nullptr);
        // The catalog logs that the fifo is not a regular file, and the entries read before are
        // kept.
        const auto said = lines.lines();
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const auto& line) { return line.ends_with("not a regular file."); }))
            << fifo;
        fs::remove(fifo);
    }
    // Changes are still followed after the fifos are gone.
    writeEntry(userApplications(), "org.example.Later", "Name=Later\nExec=tavlin-test-program\n");
    EXPECT_TRUE(afterChangeNotice([&] { return catalog.findById("org.example.Later") != nullptr; }));
}

// The watch alone: in a folder of lists only the mimeapps lists count; a fixed folder made later
// counts; a subfolder no longer walked does not. Another watch of the same folder that counts
// everything tells when the event has come.
TEST_F(ApplicationCatalogTest, TheWatchTellsTheChangesThatCount) {
    const auto lists = tempHome().configHome();
    const auto later = root_ / "later" / "applications";
    const auto sub = userApplications() / "sub";
    fs::create_directories(sub);
    int counted = 0;
    int all = 0;
    // watch counts only the events it is set up for. everything watches the same lists folder and
    // subfolder and counts every event, so a rise in all shows that an event has arrived.
    catalog::CatalogWatch watch(g_main_context_default(), [&] { ++counted; });
    catalog::CatalogWatch everything(g_main_context_default(), [&] { ++all; });
    // With true, only mimeapps list files in this folder count: other.conf gives 0, while
    // gnome-mimeapps.list counts.
    watch.watchFixed(lists, true);
    watch.watchFixed(later, false);
    watch.watch(sub, false);
    everything.watchFixed(lists, false);
    everything.watchFixed(sub, false);
    // Clears counted, makes the change, and waits until the counting-all watch has seen it. It
    // then dispatches once more and returns how many times the watch under test fired.
    const auto after = [&](const std::function<void()>& change) {
        const int before = all;
        counted = 0;
        change();
        EXPECT_TRUE(eventually([&] {
            ApplicationCatalog::dispatchPendingChanges();
            return all > before;
        }));
        ApplicationCatalog::dispatchPendingChanges();
        return counted;
    };
    EXPECT_EQ(after([&] { writeFile(lists / "other.conf", "x"); }), 0);
    EXPECT_GT(after([&] { writeFile(lists / "gnome-mimeapps.list", "[Default Applications]\n"); }), 0);
    EXPECT_GT(after([&] { writeFile(sub / "a.desktop", "x"); }), 0);
    // keepOnly with an empty set drops the subfolder watch, so a later write there counts 0.
    watch.keepOnly({});
    EXPECT_EQ(after([&] { writeFile(sub / "b.desktop", "x"); }), 0);
    // The fixed folder did not exist when it was watched, yet creating it must still count.
    fs::create_directories(later);
    EXPECT_TRUE(eventually([&] {
        ApplicationCatalog::dispatchPendingChanges();
        return counted > 0;
    }));
}

// A reading made on its thread is taken in only by the context that asked, when it runs.
TEST(CatalogHandOff, TheWorkRunsOnAThreadOfItsOwnAndItsAnswerInTheContext) {
    std::thread::id worked;
    std::thread::id delivered;
    // The work runs on another thread. The function it returns runs on the given context, and only
    // when that context is iterated.
    catalog::runThenDeliver(g_main_context_default(), [&] {
        worked = std::this_thread::get_id();
        return std::function<void()>([&] { delivered = std::this_thread::get_id(); });
    });
    EXPECT_TRUE(eventually([&] {
        g_main_context_iteration(nullptr, FALSE);
        return delivered != std::thread::id();
    }));
    EXPECT_NE(worked, std::this_thread::get_id());
    EXPECT_EQ(delivered, std::this_thread::get_id());
}

} // namespace
} // namespace tavlin::xdg
