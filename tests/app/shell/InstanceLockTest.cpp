#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/InstanceLock.h"

namespace tavlin::app {
namespace {

namespace fs = std::filesystem;

// The local display by any spelling is one lock, named as ":N" always was; another machine's
// keeps its host.
TEST(InstanceLockTest, TheLocalDisplayHasOneNameWhateverItsSpelling) {
    for (const std::string spelled :
         {":3", ":3.1", "unix:3", "unix/:3", "localhost:3", "localhost:3.0", "127.0.0.1:3", "[::1]:3", "::1:3"})
        EXPECT_EQ(InstanceLock::displayName(-1, spelled), "_3") << spelled;
    EXPECT_EQ(InstanceLock::displayName(-1, "example.org:3.0"), "example_org_3");
}

// A connection over TCP to a server on this machine: the display of the port's number.
TEST(InstanceLockTest, ATcpConnectionToThisMachineIsTheLocalDisplay) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int number = ntohs(address.sin_port) - 6000;

    EXPECT_EQ(InstanceLock::displayName(client, "127.0.0.1:" + std::to_string(number)), "_" + std::to_string(number));
    ::close(client);
    ::close(server);
}

// The server's own socket, in the folder or abstract: the display of its number, as ":N" names it,
// so that builds that know the socket and builds that know only $DISPLAY keep each other out.
TEST(InstanceLockTest, TheServersUnixSocketIsTheLocalDisplay) {
    char folder[] = "/tmp/instance-socket-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    for (const std::string& path : {std::string(folder) + "/X5", std::string(1, '\0') + folder + "/X5"}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), length), 0) << path;
        ASSERT_EQ(::listen(server, 1), 0);
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(InstanceLock::displayName(client, ":9"), "_5") << path.substr(1);
        ::close(client);
        ::close(server);
    }
    fs::remove_all(folder);
}

class InstanceLockFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/instance-lock-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        fs::create_directories(root_ / "runtime");
    }
    void TearDown() override {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
        fs::remove_all(root_);
    }

    fs::path root_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Locks on files unlinked keep nobody out: the holder locks the files at the paths again, or
// learns that another start did first. The flock of another open file in this process stands
// for the other start's.
TEST_F(InstanceLockFilesTest, ALockWhoseFilesWereUnlinkedIsTakenAgainOrLost) {
    const auto unlinkAll = [&] {
        for (const auto& path : InstanceLock::files("_7")) fs::remove(path);
    };
    InstanceLock holder;
    ASSERT_EQ(holder.acquire("_7"), InstanceLock::State::held);
    EXPECT_EQ(holder.recheck(), InstanceLock::State::held);

    unlinkAll();
    EXPECT_EQ(holder.recheck(), InstanceLock::State::held);
    for (const auto& path : InstanceLock::files("_7")) EXPECT_TRUE(fs::exists(path)) << path;
    InstanceLock second;
    EXPECT_EQ(second.acquire("_7"), InstanceLock::State::heldByAnother);

    // The settings folder itself gone.
    fs::remove_all(root_ / "config");
    EXPECT_EQ(holder.recheck(), InstanceLock::State::held);
    EXPECT_EQ(second.acquire("_7"), InstanceLock::State::heldByAnother);

    unlinkAll();
    InstanceLock third;
    ASSERT_EQ(third.acquire("_7"), InstanceLock::State::held);
    EXPECT_EQ(holder.recheck(), InstanceLock::State::heldByAnother);
}

// A folder where each lock file goes: no lock is held, and the start is told so.
TEST_F(InstanceLockFilesTest, NoLockIsHeldWhereNoLockFileCanBeMade) {
    for (const auto& path : InstanceLock::files("_8")) fs::create_directories(path);
    InstanceLock lock;
    EXPECT_EQ(lock.acquire("_8"), InstanceLock::State::unavailable);
    EXPECT_EQ(lock.recheck(), InstanceLock::State::unavailable);
}

} // namespace
} // namespace tavlin::app
