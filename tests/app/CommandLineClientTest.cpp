/*
 * Runs the built tavlin executable as a separate process against a private session bus and checks
 * what it posts there. Each test gets a throwaway home, the bus, and a raw watcher that SetUp sets
 * recording. runClient runs one command and gathers the posts until the client leaves the bus.
 * Forms that parse must post exactly one two-string signal whose second string is JSON. Malformed
 * forms, --help and --version run without a display and must post nothing.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "platform/dbus/SessionBusTestSupport.h"
#include "support/TempHome.h"

namespace tavlin {
namespace {

using test::ProcessResult;
using test::ReceivedSignal;

// Signal names that a post carries as its first string; message posts under the first, the ke
// forms under the second.
constexpr const char* actionOutcomeName = "local.tavlin.notification_names.action_outcome_event";
constexpr const char* externalEventName = "local.tavlin.notification_names.external_event";

// Puts the executable's path in front as argv[0], so callers pass only the arguments.
std::vector<std::string> tavlinCommand(std::vector<std::string> words) {
    words.insert(words.begin(), TAVLIN_EXECUTABLE);
    return words;
}

// The real executable, on a bus of the test's own, with a throwaway home.
class CommandLineClientTest : public ::testing::Test {
protected:
    // One client run: its exit status and output, and the posts the watcher saw for it.
    struct Run {
        ProcessResult process;
        std::vector<ReceivedSignal> posts;
    };

    // Runs a command form that posts: waits until the client has left the bus, which the bus
    // announces only after it has routed everything the client sent.
    Run runClient(const std::vector<std::string>& words) {
        Run run;
        run.process = test::runProcess(tavlinCommand(words));
        // left is false when the watcher saw no client leave; posts then holds only what arrived
        // before the wait ended.
        auto [posts, left] = watcher_.postsUntilAClientLeaves();
        EXPECT_TRUE(left) << "the client never connected to the bus";
        run.posts = std::move(posts);
        return run;
    }

    // Expects exactly one post, under `name`, whose object is the JSON `expected` (any layout).
    void expectPosted(const Run& run, const char* name, const char* expected) {
        // A good post is silent: exit 0 and nothing on either stream.
        EXPECT_EQ(run.process.exitStatus, 0) << run.process.standardError;
        EXPECT_EQ(run.process.standardOutput, "");
        EXPECT_EQ(run.process.standardError, "");
        ASSERT_EQ(run.posts.size(), 1u);
        // Signature ss is the two strings: the name, then the JSON text.
        EXPECT_EQ(run.posts[0].signature, "ss");
        ASSERT_EQ(run.posts[0].strings.size(), 2u);
        EXPECT_EQ(run.posts[0].strings[0], name);
        // Both sides are parsed, so key order and spacing don't matter; the raw text is printed on
        // failure.
        EXPECT_EQ(nlohmann::json::parse(run.posts[0].strings[1]), nlohmann::json::parse(expected)) << run.posts[0].strings[1];
    }

    // Members are built in declaration order, so bus_ exists before watcher_ connects to
    // bus_.address().
    test::TempHome home_;
    test::PrivateSessionBus bus_;
    test::RawBusClient watcher_{bus_.address()};

    // Recording starts before any client runs, so no post is missed.
    void SetUp() override { watcher_.watchPosts(); }
};

TEST_F(CommandLineClientTest, MessagePostsAnActionOutcome) {
    // The text becomes message.text in the posted object.
    expectPosted(runClient({"message", "hello"}), actionOutcomeName, R"({"message": {"text": "hello"}})");
}

TEST_F(CommandLineClientTest, MessageTextsArriveWhole) {
    // An empty text still posts, as an empty string.
    expectPosted(runClient({"message", ""}), actionOutcomeName, R"({"message": {"text": ""}})");
    expectPosted(runClient({"message", " two words\nand a line / ä "}), actionOutcomeName,
                 R"({"message": {"text": " two words\nand a line / ä "}})");
    // Bytes that are not UTF-8 cannot travel as they are; they arrive replaced, never as a crash.
    expectPosted(runClient({"message", "a\xFF"}), actionOutcomeName, "{\"message\": {\"text\": \"a\xEF\xBF\xBD\"}}");
}

TEST_F(CommandLineClientTest, KeyboardSequenceFormsPostExternalEvents) {
    // start always carries the same info object, and end carries an empty one.
    expectPosted(runClient({"ke", "start"}), externalEventName,
                 R"({"start_key_sequence": {"info": {"hotKeyCode": 49, "hotKeyModifiers": 0, "endAutomatically": true}}})");
    expectPosted(runClient({"ke", "end"}), externalEventName, R"({"end_key_sequence": {}})");
    // 7.9 truncates to 7 and -0.5 to 0; the smallest int64 passes through as a JSON integer.
    expectPosted(runClient({"ke", "key", "7.9"}), externalEventName, R"({"type_key": {"info": {"keyCode": 7}}})");
    expectPosted(runClient({"ke", "key", "-0.5"}), externalEventName, R"({"type_key": {"info": {"keyCode": 0}}})");
    expectPosted(runClient({"ke", "key", "-9223372036854775808"}), externalEventName,
                 R"({"type_key": {"info": {"keyCode": -9223372036854775808}}})");
}

TEST_F(CommandLineClientTest, MalformedFormsPostNothing) {
    // These take the application's path, which is not the client's business here: only make
    // sure nothing is posted. Without a display the application says so and stops at once.
    test::SavedEnvironment saved{"DISPLAY", "QT_QPA_PLATFORM"};
    ::unsetenv("DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    // Malformed forms: no words, an extra word, the wrong case, blanks around the number, an empty
    // or non-numeric number, and inf. Exit 1 with the no-display message shows the application's
    // path was taken.
    for (const auto& words : std::vector<std::vector<std::string>>{{},
                                                                   {"message", "two", "words"},
                                                                   {"ke", "Start"},
                                                                   {"ke", "start", "extra"},
                                                                   {"ke", "key", " 5"},
                                                                   {"ke", "key", "5 "},
                                                                   {"ke", "key", ""},
                                                                   {"ke", "key", "five"},
                                                                   {"ke", "key", "inf"}}) {
        // Each run has a five-second limit, so a form that hangs fails here.
        const auto process = test::runProcess(tavlinCommand(words), std::chrono::seconds(5));
        EXPECT_TRUE(watcher_.postsSoFar().empty()) << testing::PrintToString(words);
        EXPECT_EQ(process.exitStatus, 1) << "took the client's path: " << testing::PrintToString(words);
        EXPECT_TRUE(process.standardError.starts_with("tavlin: no X11 display")) << process.standardError;
    }
    // The watcher is still connected, so an empty list means nothing was posted, not that the
    // watch stopped.
    EXPECT_TRUE(watcher_.isConnected());
}

// Without a display the answers come all the same, and nothing is posted.
TEST_F(CommandLineClientTest, HelpAndVersionPrintAndExitZeroWithoutADisplay) {
    test::SavedEnvironment saved{"DISPLAY", "QT_QPA_PLATFORM"};
    ::unsetenv("DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    for (const char* option : {"--help", "-h", "--version"}) {
        const auto process = test::runProcess(tavlinCommand({option}), std::chrono::seconds(5));
        EXPECT_EQ(process.exitStatus, 0) << option << ": " << process.standardError;
        EXPECT_EQ(process.standardError, "") << option;
        if (std::string(option) == "--version") {
            // The expected line is tavlin, a blank, the build's TAVLIN_APP_VERSION and a newline,
            // joined as adjacent literals.
            EXPECT_EQ(process.standardOutput, "tavlin " TAVLIN_APP_VERSION "\n");
        } else {
            EXPECT_TRUE(process.standardOutput.starts_with("Usage:\n")) << process.standardOutput;
        }
    }
    EXPECT_TRUE(watcher_.postsSoFar().empty());
}

TEST_F(CommandLineClientTest, WithoutABusTheClientSaysSoOnStandardErrorAndStillExitsZero) {
    // The address names a socket under the throwaway root that nothing listens on, and the runtime
    // folder points there too. The second run has no address at all.
    test::SavedEnvironment saved{"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home_.root() / "no-bus").string()).c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home_.root().c_str(), 1);
    const auto unreachable = test::runProcess(tavlinCommand({"message", "x"}));
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto noAddress = test::runProcess(tavlinCommand({"ke", "end"}));

    // Both runs fail the same way: exit 0, nothing on standard output, and exactly one line on
    // standard error.
    for (const auto& process : {unreachable, noAddress}) {
        EXPECT_EQ(process.exitStatus, 0);
        EXPECT_EQ(process.standardOutput, "");
        EXPECT_TRUE(process.standardError.starts_with("tavlin: the session bus is not reachable")) << process.standardError;
        EXPECT_EQ(std::count(process.standardError.begin(), process.standardError.end(), '\n'), 1);
    }
    EXPECT_TRUE(watcher_.postsSoFar().empty());
}

} // namespace
} // namespace tavlin
