/*
 * Tests the JSON layer from both ends. json::encode writes a Value in pretty or compact Style, and
 * json::parse reads text back, failing with a DecodingError of kind dataCorrupted. Encoding tests
 * cover escaping, repair of broken UTF-8, refusal of non-finite numbers and binary data, and exact
 * number output. Parsing tests cover what is refused and where the error points. Several tests tie
 * the two together: what encode writes must parse back to an equal Value, and writer and parser
 * enforce the same nesting limit, json::maximumNestingDepth.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/json/Decoding.h"
#include "platform/json/Json.h"
#include "platform/json/JsonSink.h"
#include "platform/text/Unicode.h"

namespace tavlin {
namespace {

using json::Style;
using json::Value;

// --- Encoding ---------------------------------------------------------------------------------

TEST(JsonEncode, PrettyFormIndentsByTwoAndKeepsKeysInWrittenOrder) {
    // Keys go in out of alphabetical order, so the expected text shows that insertion order is
    // kept, not sorted. The two empty containers show that an empty one prints on one line.
    Value value = Value::object();
    value["zebra"] = 1;
    value["apple"] = Value::array({true, nullptr});
    value["middle"] = Value::object({{"inner", "x"}});
    value["emptyList"] = Value::array();
    value["emptyObject"] = Value::object();

    // Each level indents two more spaces, and a space stands on each side of every colon.
    EXPECT_EQ(json::encode(value),
              "{\n"
              "  \"zebra\" : 1,\n"
              "  \"apple\" : [\n"
              "    true,\n"
              "    null\n"
              "  ],\n"
              "  \"middle\" : {\n"
              "    \"inner\" : \"x\"\n"
              "  },\n"
              "  \"emptyList\" : [],\n"
              "  \"emptyObject\" : {}\n"
              "}");
}

TEST(JsonEncode, CompactFormHasNoWhiteSpace) {
    Value value = Value::object();
    value["b"] = Value::array({1, -2, "t"});
    value["a"] = Value::object();
    // Member order follows insertion here too, so b comes before a.
    EXPECT_EQ(json::encode(value, Style::compact), R"({"b":[1,-2,"t"],"a":{}})");
    EXPECT_EQ(json::encode(Value::array(), Style::compact), "[]");
    // A top-level scalar has no layout, so pretty style writes it the same as compact.
    EXPECT_EQ(json::encode(Value("x"), Style::pretty), "\"x\"");
}

TEST(JsonEncode, EscapesSlashQuotesBackslashAndControlCharacters) {
    // The slash is escaped although JSON allows it bare.
    EXPECT_EQ(json::encode(Value("/usr/bin")), R"("\/usr\/bin")");
    EXPECT_EQ(json::encode(Value("say \"hi\" \\ bye")), R"("say \"hi\" \\ bye")");
    EXPECT_EQ(json::encode(Value("\b\f\n\r\t")), R"("\b\f\n\r\t")");
    EXPECT_EQ(json::encode(Value(std::string("\x01\x1f", 2))), R"("\u0001\u001f")");
    // The explicit length keeps the embedded NUL; a string built from the literal alone would end
    // at it.
    EXPECT_EQ(json::encode(Value(std::string("a\0b", 3))), R"("a\u0000b")");
    // Keys go through the same escaping as values.
    EXPECT_EQ(json::encode(Value::object({{"a/b\n", 1}}), Style::compact), R"({"a\/b\n":1})");
}

TEST(JsonEncode, KeepsNonAsciiAsUtf8) { EXPECT_EQ(json::encode(Value("é日本😀")), "\"é日本😀\""); }

TEST(JsonEncode, ReplacesInvalidUtf8SoTheOutputAlwaysParsesBack) {
    const std::string broken[] = {
        "\xff",              // never valid
        "a\x80z",            // lone continuation byte
        "\xC0\xAF",          // overlong "/"
        "\xED\xA0\x80",      // a surrogate encoded in UTF-8
        "\xE6\x97",          // truncated sequence at the end
        "ok\xF4\x90\x80\x80" // beyond U+10FFFF
    };
    for (const auto& text : broken) {
        SCOPED_TRACE(testing::PrintToString(text));
        // Each broken text is tried as a plain string and as both key and value of an object, so
        // keys must be repaired the same way as strings.
        for (const Value& value : {Value(text), Value::object({{text, text}})}) {
            const std::string encoded = json::encode(value, Style::compact);
            EXPECT_TRUE(unicode::isValidUtf8(encoded));
            // These three bytes are the UTF-8 form of U+FFFD, the Unicode replacement character.
            // Finding them shows the bad bytes were replaced, not dropped.
            EXPECT_NE(encoded.find("\xEF\xBF\xBD"), std::string::npos);
            EXPECT_NO_THROW(json::parse(encoded));
        }
    }
    // Only the bad byte is replaced; the valid a and z around it stay as they were.
    EXPECT_EQ(json::encode(Value("a\x80z")), "\"a\xEF\xBF\xBDz\"");
}

TEST(JsonEncode, RefusesNumbersThatAreNotFinite) {
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double number : values) {
        EXPECT_THROW(json::encode(Value(number)), EncodingError);
    }
    // The error tells where the number sits.
    Value value = Value::object({{"list", Value::array({1.0, std::nan("")})}});
    try {
        json::encode(value);
        FAIL() << "NaN was encoded";
    } catch (const EncodingError& error) {
        EXPECT_EQ(describeCodingPath(error.codingPath()), "list[1]");
        EXPECT_NE(error.debugDescription().find("NaN"), std::string::npos);
        // The localized text must contain the debug text, so the reason also reaches the user.
        EXPECT_NE(error.localizedDescription().find(error.debugDescription()), std::string::npos);
    }
}

TEST(JsonEncode, RefusesBinaryDataWhereItStands) {
    const Value value = Value::object({{"list", Value::array({1, Value::binary({1, 2})})}});
    // Both the Value encoder and checkEncodable over a Sink run on the same value. Each must
    // report the binary element at list[1] with the same message.
    for (const auto& encode : {std::function<void()>([&] { json::encode(value); }), std::function<void()>([&] {
                                   json::checkEncodable([&](json::Sink& sink) { sink.value(value); });
                               })}) {
        try {
            encode();
            ADD_FAILURE() << "binary data was encoded";
        } catch (const EncodingError& error) {
            EXPECT_EQ(describeCodingPath(error.codingPath()), "list[1]");
            EXPECT_EQ(error.debugDescription(), "The value has no JSON form.");
        }
    }
}

TEST(JsonEncode, WritesShortestDoublesThatRoundTripExactly) {
    EXPECT_EQ(json::encode(Value(0.1)), "0.1");
    EXPECT_EQ(json::encode(Value(-2.5)), "-2.5");
    // One third prints sixteen digits, the fewest that read back as the same double.
    EXPECT_EQ(json::encode(Value(1.0 / 3.0)), "0.3333333333333333");

    // The list mixes sums carrying rounding error with the extremes of the double range: max,
    // smallest normal and smallest subnormal. 9007199254740993.0 is 2^53+1, which a double cannot
    // hold, so the literal itself rounds to 9007199254740992.
    const double values[] = {0.1,
                             0.2 + 0.1,
                             1.0 / 3.0,
                             1e-7,
                             123456.789,
                             1e20,
                             1e300,
                             -1e-300,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             9007199254740993.0,
                             2.0,
                             -7.0};
    for (const double number : values) {
        SCOPED_TRACE(number);
        // Each number is wrapped in an array and read back as its first element. It must compare
        // equal to the double it came from.
        const Value parsed = json::parse(json::encode(Value::array({number})));
        EXPECT_EQ(JsonReader(parsed).elements()[0].number(), number);
    }
}

TEST(JsonEncode, WritesIntegersExactly) {
    // Both values exceed 2^53, so a double could not hold them exactly; the full digits show no
    // rounding happened.
    EXPECT_EQ(json::encode(Value(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(json::encode(Value(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
}

// --- Parsing ----------------------------------------------------------------------------------

void expectCorrupted(std::string_view text) {
    // Every text passed here must fail as a whole-document error: kind dataCorrupted, with an
    // empty coding path.
    try {
        json::parse(text);
        // Only the first 80 characters are printed, so the 100000-bracket inputs below do not
        // flood the log.
        ADD_FAILURE() << "parsed: " << testing::PrintToString(std::string(text.substr(0, 80)));
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_TRUE(error.codingPath().empty());
    }
}

TEST(JsonParse, RefusesEmptyAndTruncatedDocuments) {
    // The cases are empty and whitespace-only input, containers and strings cut off at each point,
    // partial literals and numbers, trailing commas, unquoted or single-quoted names, and a
    // missing separator.
    for (const char* text :
         {"",    " ",   " \n\t\r ", "[",  "{",  "[1,", "{\"a\"", "{\"a\":",    "{\"a\":1,", "\"abc", "\"a\\", "\"\\u12",
          "tru", "nul", "-",        "1.", "1e", "1e+", "[1,]",   "{\"a\":1,}", "{a:1}",     "'a'",   "[1 2]"}) {
        SCOPED_TRACE(text);
        expectCorrupted(text);
    }
}

TEST(JsonParse, NamesWhatAContainerLacksAndWhere) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"[1 2]", "expected ',' or ']' at offset 3"},    {R"({"a":1 "b":2})", "expected ',' or '}' at offset 7"},
        {"{1:2}", "expected a member name at offset 1"}, {R"({"a",1})", "expected ':' at offset 4"},
        {"[1,", "unexpected end of data at offset 3"},   {R"({"a":1)", "unexpected end of data at offset 6"},
    };
    // Offsets count bytes from zero to the offending character. In "[1 2]" the 2 is at offset 3;
    // at end of data the offset is the text length, 3 for "[1,".
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        try {
            json::parse(text);
            ADD_FAILURE() << "parsed";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.debugDescription(), std::string("The given data was not valid JSON: ") + reason + ".");
        }
    }
    // Whitespace inside and around empty containers is allowed.
    EXPECT_EQ(json::parse(" { } "), Value::object());
    EXPECT_EQ(json::parse("[ ]"), Value::array());
    EXPECT_EQ(json::parse(R"([{"a":[]},[{}]])"),
              Value::array({Value::object({{"a", Value::array()}}), Value::array({Value::object()})}));
}

TEST(JsonParse, RefusesInvalidUtf8) {
    for (const char* text : {
             "\"\xC0\xAF\"",         // overlong
             "\"\xE0\x80\xAF\"",     // overlong, three bytes
             "\"\x80\"",             // lone continuation byte
             "\"\xED\xA0\x80\"",     // surrogate D800 encoded in UTF-8
             "\"\xED\xBF\xBF\"",     // surrogate DFFF encoded in UTF-8
             "\"\xF4\x90\x80\x80\"", // beyond U+10FFFF
             "\"\xE6\x97\"",         // truncated sequence
             "\"\xFF\"",
             "[\xFF]",           // outside a string
             "{\"\xC0\xAF\":1}", // in a key
         }) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        expectCorrupted(text);
    }
    // Escaped lone surrogates are no text either.
    expectCorrupted(R"("\ud800")");
    expectCorrupted(R"("\udc00x")");
    // A correct escaped surrogate pair combines into one code point, written out as UTF-8.
    EXPECT_EQ(json::parse(R"("\ud83d\ude00")").get<std::string>(), "😀");
}

TEST(JsonParse, RefusesGarbageAfterTheDocument) {
    // Each text begins with a complete document. Anything after it, even a second document or a
    // control byte, is refused.
    for (const char* text : {"{} x", "[1]]", "1 2", "null,", "\"a\"\"b\"", "{}{}", "[] \x01"}) {
        SCOPED_TRACE(text);
        expectCorrupted(text);
    }
    // Trailing whitespace alone is allowed.
    EXPECT_NO_THROW(json::parse(" [1] \n"));
}

TEST(JsonParse, RefusesNonJsonNumbers) {
    // Only the JSON number grammar is accepted: no NaN or infinity words, no plus sign, no leading
    // zero, no bare leading or trailing point, and no hex.
    for (const char* text : {"NaN", "nan", "Infinity", "-Infinity", "inf", "[NaN]", "+1", "01", ".5", "0x10", "1.e5", "--1"}) {
        SCOPED_TRACE(text);
        expectCorrupted(text);
    }
}

// Returns depth copies of open followed by depth copies of close, so nested("[", "]", 2) gives
// "[[]]".
std::string nested(std::string_view open, std::string_view close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(JsonParse, RefusesNestingBeyondTheLimitButNotAtIt) {
    constexpr int limit = json::maximumNestingDepth;
    // Very deep input, closed or not, must end in the same ordinary DecodingError as any other bad
    // text.
    expectCorrupted(std::string(100000, '['));
    expectCorrupted(nested("[", "]", 100000));
    expectCorrupted(nested("[", "]", limit + 1));
    expectCorrupted(nested("{\"a\":", "}", limit + 1));
    // Each [{"a": step opens two levels, so with the limit of 512, 257 steps make 514 levels.
    expectCorrupted(nested("[{\"a\":", "}]", limit / 2 + 1));

    EXPECT_NO_THROW(json::parse(nested("[", "]", limit)));
    // Each opening {"a": is five characters long, so inserting at (limit - 1) * 5 places the [] as
    // the innermost value. That gives limit - 1 objects plus one array: exactly limit levels.
    const Value deepest = json::parse(nested("{\"a\":", "}", limit - 1).insert((limit - 1) * 5, "[]"));
    EXPECT_TRUE(deepest.is_object());
}

// What the parser refuses must not be written: a file that cannot be read back is stuck.
TEST(JsonEncode, TheWriterRefusesWhatTheParserWouldAndNothingLess) {
    constexpr int limit = json::maximumNestingDepth;
    // Builds a writer that opens depth arrays on the Sink and then closes them all.
    const auto arrays = [](int depth) {
        return [depth](json::Sink& sink) {
            for (int i = 0; i < depth; ++i) sink.beginArray();
            for (int i = 0; i < depth; ++i) sink.endArray();
        };
    };
    // At the limit, both the writer's check and a parse of what encodeFrom wrote succeed.
    EXPECT_NO_THROW(json::checkEncodable(arrays(limit)));
    EXPECT_NO_THROW(json::parse(json::encodeFrom(arrays(limit))));
    try {
        json::checkEncodable(arrays(limit + 1));
        ADD_FAILURE() << "no EncodingError";
    } catch (const EncodingError& error) {
        EXPECT_EQ(error.localizedDescription(),
                  "The data couldn’t be written because it isn’t in the correct format. "
                  "The value is nested deeper than 512 levels, more than can be read back.");
    }
    // encodeFrom still writes the over-deep text without checking it, and the parser refuses that
    // text. checkEncodable must therefore stop at the same depth the parser does.
    expectCorrupted(json::encodeFrom(arrays(limit + 1)));
}

TEST(JsonParse, CountsNestingOnlyOutsideStrings) {
    const std::string brackets(5000, '[');
    // The key holds 5000 brackets. The value holds an escaped quote, 5000 brackets and an escaped
    // backslash. A depth count that looked inside strings would pass the limit, and a scanner that
    // missed the escaped quote would end the string too early.
    const Value value = json::parse("{\"" + brackets + "\":\"\\\"" + brackets + "\\\\\"}");
    EXPECT_EQ(value.begin().key(), brackets);
}

TEST(JsonParse, HugeNumbersNeverComeOutAsInfinity) {
    // A number too large for a double may be refused while parsing or kept and refused when read.
    // Either way the error is dataCorrupted, and no read gives infinity.
    for (const char* text : {"1e999", "-1e999", "[1e400]"}) {
        SCOPED_TRACE(text);
        try {
            const Value value = json::parse(text);
            const JsonReader root(value);
            // For the array case, the number is the first element.
            const JsonReader reader = value.is_array() ? root.elements()[0] : root;
            try {
                reader.number();
                ADD_FAILURE() << "read as a double";
            } catch (const DecodingError& error) {
                EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
            }
            EXPECT_THROW(reader.int64(), DecodingError);
            EXPECT_THROW(reader.integer(), DecodingError);
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        }
    }
}

TEST(JsonParse, KeepsObjectMembersInDocumentOrder) {
    const Value value = json::parse(R"({"z":1,"a":2,"m":3})");
    std::string keys;
    // items() yields members in document order: z, then a, then m.
    for (const auto& [key, element] : value.items()) keys += key;
    EXPECT_EQ(keys, "zam");
    EXPECT_EQ(json::encode(value, Style::compact), R"({"z":1,"a":2,"m":3})");
}

// Small and large objects take different paths to find a repeated name.
TEST(JsonParse, ARepeatedMemberNameKeepsItsFirstPlaceAndTakesTheLastValue) {
    // The second a replaces the value 1 with 3 but keeps its first place, before b.
    EXPECT_EQ(json::encode(json::parse(R"({"a":1,"b":2,"a":3})"), Style::compact), R"({"a":3,"b":2})");
    // The whole value of a is replaced, so the inner object with its own repeated x disappears;
    // the outer x is a separate member.
    EXPECT_EQ(json::encode(json::parse(R"({"a":{"x":1,"x":2},"x":3,"a":{"y":4}})"), Style::compact), R"({"a":{"y":4},"x":3})");
    // Ten members with nine distinct names take the path for larger objects. The repeated k1 still
    // keeps its second place and takes the value 9.
    EXPECT_EQ(
        json::encode(json::parse(R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k1":9})"), Style::compact),
        R"({"k0":0,"k1":9,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8})");
}

TEST(JsonParse, ReadsBackWhatTheEncoderWrote) {
    Value value = Value::object();
    value["text"] = "tab\t/slash \"quote\" \x01 é 😀";
    value["list"] = Value::array({1, -1, 0.5, true, false, nullptr, Value::object(), Value::array()});
    value["nested"] = Value::object({{"k", Value::array({Value::object({{"x", 1}})})}});
    for (const Style style : {Style::pretty, Style::compact}) {
        // Equal values after both styles show that layout never changes content.
        EXPECT_EQ(json::parse(json::encode(value, style)), value);
    }
}

} // namespace
} // namespace tavlin
