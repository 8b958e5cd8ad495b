/*
 * Tests the flat row model with gtest. It covers how one row is written to and read from JSON, and
 * how a list of rows is stored as one JSON array and read in pieces. It also covers how rows and
 * their application scopes compare, sort and overlap, when a row needs complex mode, and what the
 * default rows are. The helpers build one complete stored row as a json::Value, then remove or
 * replace a single member and read the result through Row::fromJson. Each test can therefore
 * change one member and check either the row it gives or the kind and key of the DecodingError it
 * throws.
 */
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "model/FlatKeysAndActionRow.h"

namespace tavlin {
namespace {

using test::decodingErrorOf;
using test::hasKind;
using test::isInvalidNumberOfKeys;
using Row = FlatKeysAndActionRow;
using Scope = Row::ApplicationScope;
using K = Action::Kind;

// The leader key makeRow uses unless told otherwise; the command case of the older spaceOrCommand
// member reads as this same key.
const LeaderKey command = LeaderKey::press(HotKey::singleModifier(HotKey::SingleTapModifier::command));
// A held leader key with keepPressFunction true and key code 49, as the written form in the first
// test shows; the space case of spaceOrCommand reads as this same key.
const LeaderKey space = LeaderKey::hold(true, 49);

// Builds an enabled row with a fresh random id and the end flag false, so rows from two calls
// differ in id and compare unequal even with equal arguments.
Row makeRow(Scope scope, std::vector<std::int64_t> keys, LeaderKey leaderKey = command, Action action = Action(K::openFinder{})) {
    return Row(Uuid::random(), true, std::move(scope), std::move(keys), std::move(action), false, std::move(leaderKey));
}

// A stored row with every member; tests take members away or change them.
json::Value storedRow() {
    // The end flag is true here so a test can tell its false default apart, and the leader key is
    // hold(false, 50), unlike either spaceOrCommand case, so a test can see which member was read.
    return json::parse(R"({
        "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
        "enabled": true,
        "applicationScope": {"allBut": {"paths": []}},
        "keys": [1],
        "action": {"openFinder": {}},
        "leaderKey": {"hold": {"info": {"keepPressFunction": false, "keyCode": 50}}},
        "endLeaderKeyStatusAfterActionExecution": true
    })");
}

// hadStoredID, when given, is set to whether the stored value held an id; a missing or null id
// sets it false.
Row read(const json::Value& value, bool* hadStoredID = nullptr) { return Row::fromJson(JsonReader(value), hadStoredID); }

// Catches the DecodingError the read throws, if any, so a test checks the error's kind and key
// instead of a row.
std::optional<DecodingError> readError(const json::Value& value) {
    return decodingErrorOf([&] { read(value); });
}

// Takes the value by copy, so each call works on its own copy of storedRow.
json::Value without(json::Value value, const char* member) {
    value.erase(member);
    return value;
}

// Passing nullptr as content stores a JSON null, which the tests treat apart from a missing
// member.
json::Value with(json::Value value, const char* member, json::Value content) {
    value[member] = std::move(content);
    return value;
}

TEST(FlatRowJson, WrittenFormHasEveryMemberInOrderAndSortedPaths) {
    const Row row(*Uuid::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), true,
                  Scope::only({"/Applications/b.app", "/Applications/a.app"}), {0, 11},
                  Action(K::openApp{"/Applications/Safari.app", true, "--new", std::nullopt}, "browse"), false, space);
    const std::string expected =
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","enabled":true,)"
        R"("applicationScope":{"only":{"paths":["\/Applications\/a.app","\/Applications\/b.app"]}},"keys":[0,11],)"
        R"("action":{"openApp":{"path":"\/Applications\/Safari.app","hideAppIfRunning":true,"launchArgumentsText":"--new"},"description":"browse"},)"
        R"("leaderKey":{"hold":{"info":{"keepPressFunction":true,"keyCode":49}}},"endLeaderKeyStatusAfterActionExecution":false})";
    // Members come out in a fixed order and the scope's paths are sorted (a before b although
    // given b first). Slashes are escaped as \/, and the openApp member left as nullopt does not
    // appear in the text.
    EXPECT_EQ(row.rawValue(), expected);

    // Reading the written text and writing it again gives the same bytes, so the written form
    // survives a round trip unchanged.
    const auto back = Row::fromRawValue(expected);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, row);
    EXPECT_EQ(back->rawValue(), expected);
}

// A missing or null id is replaced by a new random id at each read, so two reads of one stored
// text give different ids. A present id that does not parse is a dataCorrupted error, not
// replaced.
TEST(FlatRowJson, AMissingOrNullIdGivesAFreshOneOnEveryRead) {
    bool hadID = false;
    EXPECT_EQ(read(storedRow(), &hadID).id.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_TRUE(hadID);

    for (const auto& stored : {without(storedRow(), "id"), with(storedRow(), "id", nullptr)}) {
        const Row first = read(stored, &hadID);
        EXPECT_FALSE(hadID);
        EXPECT_NE(first.id, read(stored).id);
        EXPECT_NE(first.id, Uuid());
    }

    EXPECT_TRUE(hasKind(readError(with(storedRow(), "id", "not a uuid")), DecodingError::Kind::dataCorrupted));
}

// An older stored form has spaceOrCommand in place of leaderKey. The space case reads as
// hold(true, 49) and the command case as the command press. Content inside the case and unknown
// sibling keys are ignored, and a null leaderKey falls back just like a missing one.
TEST(FlatRowJson, SpaceOrCommandStandsInForAMissingLeaderKey) {
    const auto old = [](const char* marker) {
        return with(without(storedRow(), "leaderKey"), "spaceOrCommand", json::parse(marker));
    };
    EXPECT_EQ(read(old(R"({"space": {}})")).leaderKey, LeaderKey::hold(true, 49));
    EXPECT_EQ(read(old(R"({"command": {}})")).leaderKey, command);
    EXPECT_EQ(read(old(R"({"space": {"ignored": 1}, "other": 2})")).leaderKey, LeaderKey::hold(true, 49));
    EXPECT_EQ(read(with(old(R"({"command": {}})"), "leaderKey", nullptr)).leaderKey, command);

    // The old member is never written.
    EXPECT_FALSE(read(old(R"({"space": {}})")).toJson().contains("spaceOrCommand"));
}

// With leaderKey present, spaceOrCommand is not checked at all, so even a value that fails on its
// own is accepted and the stored hold(false, 50) wins.
TEST(FlatRowJson, ALeaderKeyMakesSpaceOrCommandIgnored) {
    const auto both = with(storedRow(), "spaceOrCommand", json::parse(R"({"space": {}, "command": {}})"));
    EXPECT_EQ(read(both).leaderKey, LeaderKey::hold(false, 50));
}

// With neither member present, the error is keyNotFound naming the fallback spaceOrCommand, not
// leaderKey. One such row makes the whole list read as nothing instead of being skipped.
TEST(FlatRowJson, WithoutAnyLeaderKeyTheRowAndItsListFail) {
    const auto error = readError(without(storedRow(), "leaderKey"));
    ASSERT_TRUE(hasKind(error, DecodingError::Kind::keyNotFound));
    EXPECT_EQ(error->key(), "spaceOrCommand");

    json::Value list = json::Value::array({storedRow(), without(storedRow(), "leaderKey")});
    EXPECT_EQ(flatRowsFromRawValue(json::encode(list, json::Style::compact)), std::nullopt);
}

// Only space and command count as cases. Both together, neither, or only an unknown key such as
// hold each give an invalid-number-of-keys error naming SpaceOrCommand, while an unknown key
// beside one case is accepted, as the test above shows.
TEST(FlatRowJson, SpaceOrCommandNeedsExactlyOneCase) {
    for (const char* marker : {R"({"space": {}, "command": {}})", R"({})", R"({"hold": {}})"}) {
        SCOPED_TRACE(marker);
        const auto stored = with(without(storedRow(), "leaderKey"), "spaceOrCommand", json::parse(marker));
        EXPECT_TRUE(isInvalidNumberOfKeys(readError(stored), "SpaceOrCommand"));
    }
}

// Missing and null both read as false, but a value of the wrong type, such as a string, is still
// an error.
TEST(FlatRowJson, AMissingEndFlagReadsAsFalse) {
    EXPECT_TRUE(read(storedRow()).endLeaderKeyStatusAfterActionExecution);
    EXPECT_FALSE(read(without(storedRow(), "endLeaderKeyStatusAfterActionExecution")).endLeaderKeyStatusAfterActionExecution);
    EXPECT_FALSE(
        read(with(storedRow(), "endLeaderKeyStatusAfterActionExecution", nullptr)).endLeaderKeyStatusAfterActionExecution);
    EXPECT_TRUE(hasKind(readError(with(storedRow(), "endLeaderKeyStatusAfterActionExecution", "yes")),
                        DecodingError::Kind::typeMismatch));
}

// Each of these four members is required, and its absence is reported with the member's own name
// as the key. A top-level array is a typeMismatch. An unknown member such as note is dropped on
// read, so the row writes back as if it had never been there.
TEST(FlatRowJson, RequiredMembersAndUnknownOnes) {
    for (const char* member : {"enabled", "applicationScope", "keys", "action"}) {
        SCOPED_TRACE(member);
        const auto error = readError(without(storedRow(), member));
        ASSERT_TRUE(hasKind(error, DecodingError::Kind::keyNotFound));
        EXPECT_EQ(error->key(), member);
    }
    EXPECT_TRUE(hasKind(readError(with(storedRow(), "enabled", 1)), DecodingError::Kind::typeMismatch));
    EXPECT_TRUE(hasKind(readError(with(storedRow(), "keys", json::parse(R"(["A"])"))), DecodingError::Kind::typeMismatch));
    EXPECT_TRUE(hasKind(readError(json::parse("[]")), DecodingError::Kind::typeMismatch));

    EXPECT_EQ(read(with(storedRow(), "note", "from a later version")).rawValue(), read(storedRow()).rawValue());
}

// The scope needs exactly one of allBut and only; both, or a bare paths member, is an
// invalid-number-of-keys error naming the scope type. Paths are made a sorted set on read, so /b,
// /a, /b becomes /a, /b, and an unknown sibling member is ignored.
TEST(FlatRowScopeJson, ExactlyOneCaseWithItsPaths) {
    const auto scopeError = [](const char* scope) {
        return readError(with(storedRow(), "applicationScope", json::parse(scope)));
    };
    EXPECT_TRUE(isInvalidNumberOfKeys(scopeError(R"({"allBut": {"paths": []}, "only": {"paths": []}})"),
                                      "FlatKeysAndActionRow.ApplicationScope"));
    EXPECT_TRUE(isInvalidNumberOfKeys(scopeError(R"({"paths": []})"), "FlatKeysAndActionRow.ApplicationScope"));
    const auto noPaths = scopeError(R"({"only": {}})");
    ASSERT_TRUE(hasKind(noPaths, DecodingError::Kind::keyNotFound));
    EXPECT_EQ(noPaths->key(), "paths");

    const auto scope = [](const char* text) {
        return read(with(storedRow(), "applicationScope", json::parse(text))).applicationScope;
    };
    EXPECT_EQ(scope(R"({"only": {"paths": ["/b", "/a", "/b"]}, "note": 1})"), Scope::only({"/a", "/b"}));
    EXPECT_EQ(scope(R"({"allBut": {"paths": []}})"), Scope::allBut());
}

// Two stored orders of the same paths give equal scopes, scope ids, rows and hashes, because the
// paths are kept sorted.
TEST(FlatRowScopeJson, PathOrderHasNoMeaning) {
    const auto a = read(with(storedRow(), "applicationScope", json::parse(R"({"only": {"paths": ["/x", "/y"]}})")));
    const auto b = read(with(storedRow(), "applicationScope", json::parse(R"({"only": {"paths": ["/y", "/x"]}})")));
    EXPECT_EQ(a.applicationScope, b.applicationScope);
    EXPECT_EQ(a.applicationScope.id(), b.applicationScope.id());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashValue(), b.hashValue());
}

// Each text fails to decode as one complete row, and fromRawValue gives no row for it rather than
// throwing; the full stored row is the control that does read.
TEST(FlatRowRawValue, TextThatIsNotOneRowGivesNoRow) {
    const std::vector<std::string> texts{
        "", "{}", "[]", "not JSON", "{\"id\": \"\xff\"}", json::encode(without(storedRow(), "keys"), json::Style::compact)};
    for (const auto& text : texts) {
        EXPECT_EQ(Row::fromRawValue(text), std::nullopt) << text;
    }
    EXPECT_TRUE(Row::fromRawValue(json::encode(storedRow(), json::Style::compact)).has_value());
}

// Equality and hash follow the written JSON text. The row id is written, so changing it makes rows
// unequal; the action id is not written, so changing it does not.
TEST(FlatRowEquality, GoesThroughTheJsonText) {
    const Row row = makeRow(Scope::allBut(), {1});
    Row copy = row;
    EXPECT_EQ(copy, row);
    EXPECT_EQ(copy.hashValue(), row.hashValue());

    copy.id = Uuid::random();
    EXPECT_NE(copy, row);
    EXPECT_NE(copy.hashValue(), row.hashValue());

    // Action identifiers are not stored, so they do not count.
    Row sameAction = row;
    sameAction.action.id = Uuid::random();
    EXPECT_EQ(sameAction, row);

    // Rows that cannot be encoded all read as "{}", and so as equal.
    Row nan = makeRow(Scope::allBut(), {1}, command,
                      Action(K::continueFromInterruption{std::numeric_limits<double>::quiet_NaN()}));
    Row otherNan = makeRow(Scope::only({"/x"}), {2}, space,
                           Action(K::stopKeySequenceAfterDelay{std::numeric_limits<double>::infinity(), true}));
    // The NaN in the first row and the infinite delay in the second each make encoding fail. These
    // two rows, whose scope, keys, leader key and action all differ, therefore compare equal and
    // hash alike.
    EXPECT_EQ(nan.rawValue(), "{}");
    EXPECT_EQ(nan, otherNan);
    EXPECT_EQ(nan.hashValue(), otherNan.hashValue());
}

// The list text is each row's raw value joined by commas inside brackets, with no spaces added. A
// top level that is not an array, or any element that is not a complete row, makes the whole list
// read as nothing.
TEST(FlatRowList, StoredAsOneJsonArray) {
    EXPECT_EQ(flatRowsRawValue({}), "[]");
    EXPECT_EQ(flatRowsFromRawValue("[]"), std::vector<Row>{});

    const std::vector<Row> rows{makeRow(Scope::allBut(), {1}), makeRow(Scope::only({"/x"}), {2, 3}, space)};
    const std::string text = flatRowsRawValue(rows);
    EXPECT_EQ(text, "[" + rows[0].rawValue() + "," + rows[1].rawValue() + "]");
    // Starts true so the test can see a successful read set it to false; it becomes true when any
    // element lacked a stored id.
    bool lacked = true;
    EXPECT_EQ(flatRowsFromRawValue(text, &lacked), rows);
    EXPECT_FALSE(lacked);

    const json::Value mixed = json::Value::array({storedRow(), without(storedRow(), "id")});
    const auto read = flatRowsFromRawValue(json::encode(mixed, json::Style::compact), &lacked);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), 2u);
    EXPECT_TRUE(lacked);

    for (const char* text : {"", "{}", "[1]", "[{}]", "null", "\xff"})
        EXPECT_EQ(flatRowsFromRawValue(text), std::nullopt) << text;
}

// A list of megabytes is read in pieces cut between its elements: texts holding commas,
// brackets and quotes must not be cut, and a list that does not read whole reads in no piece.
TEST(FlatRowList, AListOfMegabytesReadsAsItsRowsAndFailsAsAWhole) {
    std::vector<Row> rows;
    for (int i = 0; i < 5000; ++i) {
        // Paths and URLs hold commas, brackets, braces and escaped quotes, which would end an
        // element if they were not inside a string. A piece boundary taken from them would split a
        // row.
        rows.push_back(makeRow(Scope::only({"/a,[b]{c}/" + std::to_string(i % 5)}), {i % 50, 7}, i % 2 ? command : space,
                               Action(K::openURL{"https://example.com/\"}}},{{{\\" + std::to_string(i), std::nullopt})));
    }
    const std::string text = flatRowsRawValue(rows);
    ASSERT_GT(text.size(), std::size_t{1} << 20); // in two pieces at least
    bool lacked = true;
    // Whitespace before and after the array is accepted.
    EXPECT_EQ(flatRowsFromRawValue(" " + text + "\n", &lacked), rows);
    EXPECT_FALSE(lacked);

    json::Value stored = json::parse(text);
    // Only the last of the 5000 rows loses its id, so lacked must still become true when that row
    // lies far past the first piece.
    stored.back().erase("id");
    EXPECT_TRUE(flatRowsFromRawValue(json::encode(stored, json::Style::compact), &lacked).has_value());
    EXPECT_TRUE(lacked);

    // find returns the closing brace of a row past the middle, and adding 1 points at the comma
    // after it. Inserting a comma there gives a doubled comma, either directly or separated by a
    // megabyte of spaces.
    const std::size_t middle = text.find("},{", text.size() / 2) + 1;
    for (const std::string& broken : {text + "x", text.substr(0, text.size() - 1) + "}", text.substr(0, text.size() - 1),
                                      text.substr(0, middle) + "," + text.substr(middle),
                                      text.substr(0, middle) + std::string(1 << 20, ' ') + "," + text.substr(middle)})
        EXPECT_EQ(flatRowsFromRawValue(broken), std::nullopt) << broken.substr(broken.size() - 20);
}

// Read in pieces, a list gives what it gives read whole: rows, no rows, or nothing.
TEST(FlatRowList, PiecesReadAsTheWholeList) {
    const std::string a = makeRow(Scope::only({"/a,[b]"}), {1}).rawValue();
    const std::string b = makeRow(Scope::allBut(), {2}, space, Action(K::openURL{"x\\\",],[\\", std::nullopt})).rawValue();
    // Between escaped quotes, what would end the element and begin another were it not text.
    const std::string c = makeRow(Scope::allBut(), {3}, space, Action(K::openURL{"\"}}},{{{\"", std::nullopt})).rawValue();
    const std::string pad(std::size_t{1} << 20, ' ');
    // 1 << 40 bytes per piece is larger than any text here, so this read takes each list in one
    // piece and is the reference result.
    const std::size_t whole = std::size_t{1} << 40;
    // A bytesPerPiece of 1 asks for the smallest pieces. 512 << 10 is 524,288 bytes, half the 1 <<
    // 20 (1,048,576) bytes of padding, so the padding alone spans more than one piece.
    struct Case {
        std::string text;
        std::size_t bytesPerPiece;
        std::optional<std::size_t> rows; // nothing: does not read
    };
    // Padding between elements or around the array is accepted. Padding in place of an element, a
    // leading, trailing or doubled comma, a wrong closing bracket, or a cut element each makes the
    // list not read.
    const Case cases[] = {
        {"[" + pad + "]", std::size_t{512} << 10, 0},
        {"[" + pad + "]", 1, 0},
        {pad + "[]" + pad, 1, 0},
        {"[ ]", 1, 0},
        {"[" + a + "]", 1, 1},
        {"[" + a + "," + b + "," + a + "]", 1, 3},
        {"[" + a + "," + pad + b + pad + "," + a + "]", std::size_t{512} << 10, 3},
        {"[" + b + "," + b + "," + b + "," + b + "," + b + "]", 1, 5},
        {"[" + c + "]", 1, 1},
        {"[" + a + ",," + a + "]", 1, std::nullopt},
        {"[" + a + "," + std::string(a.size(), ' ') + "," + a + "]", 1, std::nullopt},
        {"[" + a + "," + pad + "," + a + "]", std::size_t{512} << 10, std::nullopt},
        {"[" + pad + "," + a + "]", std::size_t{512} << 10, std::nullopt},
        {"[" + a + "," + a + ",]", 1, std::nullopt},
        {"[," + a + "]", 1, std::nullopt},
        {"[" + a + "," + a + "}", 1, std::nullopt},
        {"[" + a.substr(0, a.size() - 1) + "," + a + "]", 1, std::nullopt},
    };
    // Each case must give the same result in pieces as read whole, and that result must hold the
    // expected number of rows, or be nothing.
    for (const auto& c : cases) {
        const auto inPieces = flatRowsFromRawValue(c.text, nullptr, c.bytesPerPiece);
        const auto read = flatRowsFromRawValue(c.text, nullptr, whole);
        const std::string shown = c.text.size() > 200 ? c.text.substr(0, 100) + "..." : c.text;
        EXPECT_EQ(inPieces, read) << shown;
        EXPECT_EQ(inPieces ? std::optional(inPieces->size()) : std::nullopt, c.rows) << shown;
    }
}

TEST(FlatRowList, ARowThatCannotBeEncodedIsAnErrorNotAnEmptyList) {
    const std::vector<Row> rows{
        makeRow(Scope::allBut(), {1}),
        makeRow(Scope::allBut(), {2}, command, Action(K::continueFromInterruption{std::numeric_limits<double>::quiet_NaN()}))};
    // A single row that cannot be encoded gives "{}" from rawValue, but in a list the same row
    // makes writing throw EncodingError.
    EXPECT_THROW(flatRowsRawValue(rows), EncodingError);
}

// Scopes sort with only before allBut. only scopes sort by rising path count and allBut scopes by
// falling count, so only with no paths comes first and allBut with no paths last.
TEST(FlatRowScopeOrder, OnlyScopesByFewestPathsThenAllButScopesByMost) {
    const std::vector<Scope> expected{
        Scope::only({}),       Scope::only({"/a"}), Scope::only({"/a", "/b"}), Scope::allBut({"/a", "/b", "/c"}),
        Scope::allBut({"/a"}), Scope::allBut(),
    };
    std::vector<Scope> scopes{expected[4], expected[1], expected[5], expected[0], expected[3], expected[2]};
    std::stable_sort(scopes.begin(), scopes.end());
    EXPECT_EQ(scopes, expected);

    // The order is strict: no scope is less than itself, and two different scopes of one case and
    // size compare in one direction only.
    for (const auto& scope : expected) EXPECT_FALSE(scope < scope);
    // Scopes of one case and size order by their path sets, one way only.
    const Scope x = Scope::only({"/x"});
    const Scope y = Scope::only({"/y"});
    EXPECT_NE(x < y, y < x);
    const Scope ax = Scope::allBut({"/x"});
    const Scope ay = Scope::allBut({"/y"});
    EXPECT_NE(ax < ay, ay < ax);
}

// Rows sort by scope first, so the only-Mail row leads and allBut Mail comes next. Then they sort
// by leader key: the held key, then the combo press, then the command press. Last they sort by the
// key names, where A comes before A, S, which comes before S.
TEST(FlatRowOrder, ByScopeThenLeaderKeyThenKeyNames) {
    const Row mailOnly = makeRow(Scope::only({"/Mail.app"}), {6});
    const Row allButMail = makeRow(Scope::allBut({"/Mail.app"}), {0});
    const Row held = makeRow(Scope::allBut(), {5}, space);
    const Row a = makeRow(Scope::allBut(), {0});         // A
    const Row aThenS = makeRow(Scope::allBut(), {0, 1}); // A, S
    const Row s = makeRow(Scope::allBut(), {1});         // S
    const Row combo = makeRow(Scope::allBut(), {1}, LeaderKey::press(HotKey::combo(49, 2048)));

    std::vector<Row> rows{s, combo, aThenS, held, allButMail, a, mailOnly};
    std::stable_sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<Row>{mailOnly, allButMail, held, combo, a, aThenS, s}));
}

// The order looks only at scope, leader key and keys, so these rows are equivalent under it
// despite different id, enabled flag, action and end flag.
TEST(FlatRowOrder, IgnoresEnabledActionIdAndEndFlag) {
    const Row row = makeRow(Scope::allBut(), {0});
    Row other(Uuid::random(), false, Scope::allBut(), {0}, Action(K::notification{"different"}), true, command);
    EXPECT_FALSE(row < other);
    EXPECT_FALSE(other < row);
}

// overlaps gives an optional bool. Two only scopes overlap when they share a path, and an empty
// only scope overlaps nothing, not even allBut with no paths.
TEST(FlatRowScopeOverlap, SharedApplications) {
    const Scope onlyAB = Scope::only({"/a", "/b"});
    EXPECT_EQ(onlyAB.overlaps(Scope::only({"/b", "/c"})), true);
    EXPECT_EQ(onlyAB.overlaps(Scope::only({"/c"})), false);
    EXPECT_EQ(Scope::only({}).overlaps(Scope::only({})), false);
    EXPECT_EQ(Scope::only({}).overlaps(Scope::allBut()), false);

    // only against allBut, either way round: whether an only path is not excluded.
    EXPECT_EQ(onlyAB.overlaps(Scope::allBut({"/a"})), true);
    EXPECT_EQ(Scope::allBut({"/a"}).overlaps(onlyAB), true);
    EXPECT_EQ(onlyAB.overlaps(Scope::allBut({"/a", "/b"})), false);
    EXPECT_EQ(Scope::allBut({"/a", "/b", "/c"}).overlaps(onlyAB), false);

    // Two allBut scopes give no answer rather than true or false.
    EXPECT_EQ(Scope::allBut().overlaps(Scope::allBut({"/a"})), std::nullopt);
}

// A row needs complex mode when its scope is not allBut with no paths, or when its action is
// openApp with non-empty launch arguments. Empty arguments count as none.
TEST(FlatRowComplexMode, OnlyEveryApplicationRowsWithoutLaunchArgumentsAreSimple) {
    const auto openApp = [](std::optional<std::string> arguments) {
        return Action(K::openApp{"/Applications/Safari.app", false, std::move(arguments), std::nullopt});
    };
    EXPECT_FALSE(makeRow(Scope::allBut(), {1}).requiresComplexMode());
    EXPECT_FALSE(makeRow(Scope::allBut(), {1}, command, openApp(std::nullopt)).requiresComplexMode());
    EXPECT_FALSE(makeRow(Scope::allBut(), {1}, command, openApp("")).requiresComplexMode());
    EXPECT_TRUE(makeRow(Scope::allBut(), {1}, command, openApp("--x")).requiresComplexMode());
    EXPECT_TRUE(makeRow(Scope::allBut({"/a"}), {1}).requiresComplexMode());
    EXPECT_TRUE(makeRow(Scope::only({}), {1}).requiresComplexMode());
    // Launch arguments only count for openApp.
    EXPECT_FALSE(makeRow(Scope::allBut(), {1}, command, Action(K::executeFile{"/bin/x", "--x"})).requiresComplexMode());
}

TEST(FlatRowDefaults, OneRowThatOpensTheBrowserAfterCommandAndS) {
    const auto rows = Row::defaultRows();
    ASSERT_EQ(rows.size(), 1u);
    // The default row covers all applications with key code 1 and the command press, and opens the
    // browser app, hiding it if it is running; the id is left out because it is random.
    EXPECT_EQ(without(rows[0].toJson(), "id"), json::parse(R"({
        "enabled": true,
        "applicationScope": {"allBut": {"paths": []}},
        "keys": [1],
        "action": {"openApp": {"path": "/Applications/Safari.app", "hideAppIfRunning": true}},
        "leaderKey": {"press": {"info": {"hotKey": {"singleModifier": {"info": {"singleTapModifier": "⌘"}}}}}},
        "endLeaderKeyStatusAfterActionExecution": false
    })"));

    // Each call builds new rows, so row and action ids differ between calls.
    const auto again = Row::defaultRows();
    EXPECT_NE(again[0].id, rows[0].id);
    EXPECT_NE(again[0].action.id, rows[0].action.id);
}

} // namespace
} // namespace tavlin
