#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/linux/FolderWatch.h"

namespace tavlin::xdg {
namespace {

namespace fs = std::filesystem;

// Waits for the watch's events (at most `limit`); answers whether they told of a change.
bool changeReported(FolderWatch& watch, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd readable{watch.fileDescriptor(), POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) > 0 && watch.processPendingEvents()) return true;
    }
}

void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// A file held open inside the folder (the instance lock) keeps the folder's own removal event
// back until it is closed: the watch still sees the folder go, and files written once it is
// made again.
TEST(FolderWatchTest, AFolderRemovedOrReplacedWhileAFileInsideIsOpenIsWatchedAgainWhenItComesBack) {
    char pattern[] = "/tmp/folder-watch-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    for (const bool replacedByAFile : {false, true}) {
        SCOPED_TRACE(replacedByAFile ? "replaced by a file" : "removed");
        const fs::path folder = root / "settings";
        fs::create_directories(folder);
        FolderWatch watch(folder);
        ASSERT_GE(watch.fileDescriptor(), 0);
        const int held = ::open((folder / "held.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(held, 0);

        fs::remove_all(folder);
        if (replacedByAFile) write(folder, "not a folder");
        EXPECT_TRUE(changeReported(watch)); // the open file unlinked
        if (replacedByAFile) fs::remove(folder);
        fs::create_directory(folder);
        write(folder / "settings.json", "{}");
        EXPECT_TRUE(changeReported(watch)) << "the folder made again was not watched";
        write(folder / "settings.json", "{\"edited\": true}");
        EXPECT_TRUE(changeReported(watch)) << "an edit in the folder made again was not seen";
        ::close(held);
    }
    fs::remove_all(root);
}

} // namespace
} // namespace tavlin::xdg
