/*
 * Tests the command-line parser and the notification the client builds from its result.
 * parseCommandLine skips element zero and accepts three forms: message with one text, ke start or
 * ke end, and ke key with a number. That number must be read whole by strtod's rules and be finite
 * and in int64 range after truncation toward zero. parseInformationRequest knows --help, -h and
 * --version only as the sole argument. commandNotification must give the same name and object as
 * the engine's encoders.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "engine/Notifications.h"

namespace tavlin {
namespace {

using Command = CommandLineCommand;

// Adds an argv[0] so tests list only the arguments.
std::optional<Command> parse(std::vector<std::string> words) {
    words.insert(words.begin(), "/usr/bin/tavlin");
    return parseCommandLine(words);
}

std::optional<Command> keyCommand(const std::string& number) { return parse({"ke", "key", number}); }

// The expected result for a key code.
std::optional<Command> key(std::int64_t code) { return Command(Command::key{code}); }

TEST(ParseCommandLineTest, MessageTakesItsOneArgumentWhole) {
    EXPECT_EQ(parse({"message", "hello"}), Command(Command::message{"hello"}));
    EXPECT_EQ(parse({"message", ""}), Command(Command::message{""}));
    EXPECT_EQ(parse({"message", " two words\nand a line "}), Command(Command::message{" two words\nand a line "}));
    // The text is not looked at: keywords and bytes that are not UTF-8 are texts like any other.
    EXPECT_EQ(parse({"message", "ke"}), Command(Command::message{"ke"}));
    EXPECT_EQ(parse({"message", "\xFF"}), Command(Command::message{"\xFF"}));
}

TEST(ParseCommandLineTest, KeyboardSequenceWords) {
    EXPECT_EQ(parse({"ke", "start"}), Command(Command::start{}));
    EXPECT_EQ(parse({"ke", "end"}), Command(Command::end{}));
    EXPECT_EQ(keyCommand("5"), key(5));
}

// Element zero is skipped whatever it holds: a message there is not read, and an empty one is
// fine.
TEST(ParseCommandLineTest, ElementZeroIsOnlyCounted) {
    EXPECT_EQ(parseCommandLine(std::vector<std::string>{"message", "ke", "start"}), Command(Command::start{}));
    EXPECT_EQ(parseCommandLine(std::vector<std::string>{"", "message", "x"}), Command(Command::message{"x"}));
}

// Each form takes an exact count of words; one fewer or one more gives no command.
TEST(ParseCommandLineTest, OtherCountsAreNoCommand) {
    EXPECT_EQ(parseCommandLine(std::vector<std::string>{}), std::nullopt);
    EXPECT_EQ(parse({}), std::nullopt);
    EXPECT_EQ(parse({"message"}), std::nullopt);
    EXPECT_EQ(parse({"message", "two", "words"}), std::nullopt);
    EXPECT_EQ(parse({"ke"}), std::nullopt);
    EXPECT_EQ(parse({"ke", "start", "extra"}), std::nullopt);
    EXPECT_EQ(parse({"ke", "end", "extra"}), std::nullopt);
    EXPECT_EQ(parse({"ke", "key"}), std::nullopt);
    EXPECT_EQ(parse({"ke", "key", "5", "6"}), std::nullopt);
}

// Words are compared byte for byte, with no case folding, trimming or prefix matching.
TEST(ParseCommandLineTest, WordsMatchExactly) {
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"Message", "x"},        {"MESSAGE", "x"},    {" message", "x"},   {"message ", "x"},
             {"messages", "x"},       {"mess", "x"},       {"KE", "start"},     {"ke", "Start"},
             {"ke", "END"},           {"ke ", "start"},    {" ke", "end"},      {"ke", "start "},
             {"ke", " end"},          {"k", "start"},      {"ke", "st"},        {"", ""},
             {"ke", "Key", "5"},      {"KE", "key", "5"},  {"ke", "key ", "5"}, {"ke ", "key", "5"},
             {"message", "key", "5"}, {"ke", "start", "5"}}) {
        EXPECT_EQ(parse(words), std::nullopt) << testing::PrintToString(words);
    }
}

// Worked cases: 7.9 gives 7, -3.5 gives -3, -0.5 gives -0.0 and so 0, 1e2 gives 100, .5 gives 0,
// 5. gives 5, 0x1A is read as hex 26, and 007 is decimal 7, not octal.
TEST(ParseCommandLineTest, KeyCodesAreReadAsStrtodReadsThemAndTruncatedTowardZero) {
    EXPECT_EQ(keyCommand("0"), key(0));
    EXPECT_EQ(keyCommand("49"), key(49));
    EXPECT_EQ(keyCommand("7.9"), key(7));
    EXPECT_EQ(keyCommand("-3.5"), key(-3));
    EXPECT_EQ(keyCommand("-0.5"), key(0));
    EXPECT_EQ(keyCommand("1e2"), key(100));
    EXPECT_EQ(keyCommand("+4"), key(4));
    EXPECT_EQ(keyCommand(".5"), key(0));
    EXPECT_EQ(keyCommand("5."), key(5));
    EXPECT_EQ(keyCommand("0x1A"), key(26));
    EXPECT_EQ(keyCommand("007"), key(7));
    EXPECT_EQ(keyCommand("1e-400"), key(0)); // underflows to zero, still a number
}

// Unlike strtod, leading whitespace is not skipped, and the whole text must be consumed, so
// trailing blanks, letters or a second sign fail.
TEST(ParseCommandLineTest, TextsThatAreNoNumberAreNoCommand) {
    for (const std::string text :
         {"", " 5", "\t5", "\n5", "\v5", "\f5", "\r5", "5 ", "5\n", "5\t", "abc", "5abc", "1,5", "--5", "e5", ".", "-", "0x"}) {
        EXPECT_EQ(keyCommand(text), std::nullopt) << testing::PrintToString(text);
    }
    // strtod stops at the NUL having read everything it sees, so only checking the full length of
    // 2 rejects this text.
    EXPECT_EQ(keyCommand(std::string("5\0", 2)), std::nullopt);
}

// 1e400 overflows to infinity; 9223372036854775808 is 2^63; -9223372036854777856 is -(2^63 +
// 2048), the next double below -2^63; 1e19 is above 2^63.
TEST(ParseCommandLineTest, NumbersWithoutAKeyCodeAreNoCommand) {
    for (const std::string text : {"inf", "-inf", "INF", "infinity", "nan", "-nan", "NAN(1)", "1e400", "-1e400",
                                   "9223372036854775808", "-9223372036854777856", "1e19"}) {
        EXPECT_EQ(keyCommand(text), std::nullopt) << text;
    }
    // The extremes that still fit. 2^63 - 1 is not a double: it reads as 2^63, which does not.
    EXPECT_EQ(keyCommand("-9223372036854775808"), key(std::numeric_limits<std::int64_t>::min()));
    // The .9 is lost: near 2^63 doubles are 2048 apart, so this reads as exactly -2^63.
    EXPECT_EQ(keyCommand("-9223372036854775808.9"), key(std::numeric_limits<std::int64_t>::min()));
    // 9223372036854774784 is 2^63 - 1024, the largest double below 2^63.
    EXPECT_EQ(keyCommand("9223372036854774784"), key(9223372036854774784));
    EXPECT_EQ(keyCommand("9223372036854775807"), std::nullopt);
}

// argc limits which argv entries count: 4 gives the full key form, 3 stops before 7.9, and 0 gives
// nothing.
TEST(ParseCommandLineTest, ArgcArgvFormAgrees) {
    const char* argv[] = {"tavlin", "ke", "key", "7.9", nullptr};
    EXPECT_EQ(parseCommandLine(4, argv), key(7));
    EXPECT_EQ(parseCommandLine(3, argv), std::nullopt); // "ke" "key" alone
    EXPECT_EQ(parseCommandLine(0, argv), std::nullopt);
}

// Alone they ask for the usage or the version; beside other words they are what the forms make
// of them, and no other spelling counts.
TEST(ParseInformationRequestTest, OnlyTheOneArgument) {
    // Puts argv[0] in front and passes the count as an int.
    const auto request = [](std::vector<const char*> argv) {
        argv.insert(argv.begin(), "tavlin");
        return parseInformationRequest(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(request({"--help"}), InformationRequest::help);
    EXPECT_EQ(request({"-h"}), InformationRequest::help);
    EXPECT_EQ(request({"--version"}), InformationRequest::version);
    for (const auto& argv : std::vector<std::vector<const char*>>{
             {}, {"-help"}, {"--Help"}, {"--help "}, {"-v"}, {"-V"}, {"--hidden"}, {"--help", "x"}, {"message", "--help"}})
        EXPECT_EQ(request(argv), std::nullopt) << testing::PrintToString(argv);
    // Beside message, --version is only the text.
    EXPECT_EQ(parse({"message", "--version"}), Command(Command::message{"--version"}));
}

// The client writes its texts itself; the running instance decodes what the engine writes.
TEST(CommandNotificationTest, PostsWhatTheEngineEncodesByteForByte) {
    using tavlinNotifications::ExternalEvent;
    // Compares the client's notification with the engine's for the same event: name and object
    // both.
    const auto same = [](const Command& command, const Notification& engine) {
        const Notification client = commandNotification(command);
        EXPECT_EQ(client.name, engine.name);
        EXPECT_EQ(client.object, engine.object);
    };
    // Texts with JSON escapes, control bytes, a NUL in the middle, and bytes that are not valid
    // UTF-8 must all encode identically.
    for (const std::string& text :
         {std::string(), std::string("x"), std::string(" two words\nand a line / ä "),
          std::string("\"quoted\" \\ back\tslash\b\f\r\x01\x1f\x7f"), std::string("a\0b", 3),
          std::string("bad \xFF, cut \xE2\x82, overlong \xC0\xAF, surrogate \xED\xA0\x80 \xF0\x9F\x98\x80")}) {
        same(Command::message{text}, notification(ActionOutcome(ActionOutcome::message{text})));
    }
    // Key codes that include both int64 extremes.
    for (const std::int64_t code : {std::int64_t{0}, std::int64_t{7}, std::int64_t{-3}, std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max()}) {
        same(Command::key{code}, ExternalEvent(ExternalEvent::typeKey{{code}}).notification());
    }
    // start must match the engine's startKeySequence built from these three values.
    same(Command::start{}, ExternalEvent(ExternalEvent::startKeySequence{{49, 0, true}}).notification());
    same(Command::end{}, ExternalEvent(ExternalEvent::endKeySequence{}).notification());
}

} // namespace
} // namespace tavlin
