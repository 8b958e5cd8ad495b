/*
 * Checks sessionBus::postNotification against the private test bus, with a RawBusClient watching
 * Post signals as another program on the bus would. The first three tests post and then read back
 * what the bus routed: the order and signature, the repair of strings the bus would refuse, and
 * the refusal of an object one byte over distributedWire::maximumObjectBytes. The address tests
 * rewrite DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR to show how the bus address is found and
 * what is reported when no bus is reachable.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QtTestSession.h"
#include "SessionBusTestSupport.h"
#include "platform/dbus/DistributedNotificationWire.h"
#include "platform/dbus/SessionBusPoster.h"
#include "support/TempHome.h"

namespace tavlin {
namespace {

using test::RawBusClient;

TEST(SessionBusPosterTest, APostIsOnTheBusWhenThePosterReturns) {
    RawBusClient watcher(test::qtTestBusAddress());
    // The watcher subscribes before the first post, so no post can arrive before its match rules
    // are in place.
    watcher.watchPosts();

    std::string whyNot;
    ASSERT_TRUE(sessionBus::postNotification({"test.alpha", "{\"a\" : 1}"}, &whyNot)) << whyNot;
    // A missing object is still posted, as an empty second string, which posts[1] checks.
    ASSERT_TRUE(sessionBus::postNotification({"test.alpha", std::nullopt}, &whyNot)) << whyNot;
    // Too big for one write to the socket: only a flush gets all of it out before we hang up.
    const std::string largest(distributedWire::maximumObjectBytes, 'x');
    // Exactly maximumObjectBytes is accepted; OversizedObjectsAreRefused shows that one byte more
    // is not.
    ASSERT_TRUE(sessionBus::postNotification({"test.alpha", largest}, &whyNot)) << whyNot;

    // Each post's connection is closed by now; the bus still routes what it was given.
    const auto posts = watcher.waitForPosts(3);
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].signature, "ss");
    EXPECT_EQ(posts[0].strings, (std::vector<std::string>{"test.alpha", "{\"a\" : 1}"}));
    EXPECT_EQ(posts[1].strings, (std::vector<std::string>{"test.alpha", ""}));
    // Checked as one boolean rather than with EXPECT_EQ, so a failure does not print the whole
    // string of x's.
    EXPECT_TRUE(posts[2].strings.size() == 2 && posts[2].strings[1] == largest);
}

TEST(SessionBusPosterTest, TextsThatAreNotValidOnTheBusAreRepaired) {
    RawBusClient watcher(test::qtTestBusAddress());
    watcher.watchPosts();

    // libdbus refuses such strings outright (by aborting the process).
    ASSERT_TRUE(sessionBus::postNotification({"test.\xC3", std::string("x\0y\xE2\x82", 5)}));

    // The explicit length of 5 keeps the embedded NUL in the object. In both strings, each stretch
    // the bus would refuse comes out as one copy of the same replacement sequence.
    const auto posts = watcher.waitForPosts(1);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].strings, (std::vector<std::string>{"test.\xEF\xBF\xBD", "x\xEF\xBF\xBDy\xEF\xBF\xBD"}));
    // Text that is already valid passes through wireText unchanged.
    EXPECT_EQ(distributedWire::wireText("plain ä text"), "plain ä text");
}

TEST(SessionBusPosterTest, OversizedObjectsAreRefused) {
    RawBusClient watcher(test::qtTestBusAddress());
    watcher.watchPosts();

    std::string whyNot;
    EXPECT_FALSE(
        sessionBus::postNotification({"test.alpha", std::string(distributedWire::maximumObjectBytes + 1, 'x')}, &whyNot));
    EXPECT_EQ(whyNot, "the object is larger than 1 MiB");
    // postsSoFar makes a round trip to the bus first, so an empty result means nothing was routed,
    // not merely that nothing has arrived yet.
    EXPECT_TRUE(watcher.postsSoFar().empty());
}

// Both tests rewrite DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR, the two names handed to saved_.
// home_ supplies a root folder whose paths lead to no bus.
class SessionBusAddressTest : public ::testing::Test {
protected:
    test::SavedEnvironment saved_{"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
    test::TempHome home_;
};

TEST_F(SessionBusAddressTest, AnUnreachableBusIsReportedNotFatal) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home_.root() / "no-bus").string()).c_str(), 1);
    std::string whyNot;
    // The socket path does not exist, so the post fails with a reason instead of ending the
    // process.
    EXPECT_FALSE(sessionBus::postNotification({"test.alpha", "1"}, &whyNot));
    EXPECT_FALSE(whyNot.empty());
}

TEST_F(SessionBusAddressTest, WithoutAnAddressTheUsersRuntimeSocketIsUsedAndNothingIsAutolaunched) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", home_.root().c_str(), 1);
    // With no variable and no bus socket under the runtime folder, no address is found and none is
    // autolaunched.
    EXPECT_EQ(sessionBus::address(), std::nullopt);
    std::string whyNot;
    EXPECT_FALSE(sessionBus::postNotification({"test.alpha", "1"}, &whyNot));
    EXPECT_EQ(whyNot, "DBUS_SESSION_BUS_ADDRESS is not set and $XDG_RUNTIME_DIR/bus does not exist");

    // The test bus listens on <folder>/bus: make that folder the runtime directory.
    const std::string testAddress = test::qtTestBusAddress();
    const std::string prefix = "unix:path=";
    ASSERT_TRUE(testAddress.starts_with(prefix));
    std::string socket = testAddress.substr(prefix.size());
    // For example, unix:path=/tmp/tavlin-bus-abc123/bus,guid=… becomes /tmp/tavlin-bus-abc123/bus.
    // Dropping its last four characters, /bus, then leaves the folder.
    socket = socket.substr(0, socket.find(','));
    ASSERT_TRUE(socket.ends_with("/bus"));
    ::setenv("XDG_RUNTIME_DIR", socket.substr(0, socket.size() - 4).c_str(), 1);

    // The address is rebuilt from the runtime folder alone, without the daemon's extra keys.
    EXPECT_EQ(sessionBus::address(), "unix:path=" + socket);
    RawBusClient watcher(testAddress);
    watcher.watchPosts();
    EXPECT_TRUE(sessionBus::postNotification({"test.alpha", "1"}));
    EXPECT_EQ(watcher.waitForPosts(1).size(), 1u);

    // A relative runtime folder is invalid, even where it leads to the socket from here.
    const std::filesystem::path folder = std::filesystem::path(socket).parent_path();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.parent_path());
    ::setenv("XDG_RUNTIME_DIR", folder.filename().c_str(), 1);
    EXPECT_EQ(sessionBus::address(), std::nullopt);
    // Only EXPECT checks come before this line, so a failing check still reaches the restore and
    // the changed working directory does not outlive the test.
    std::filesystem::current_path(previous);
}

} // namespace
} // namespace tavlin
