/*
 * Tests compiling flat rows (enabled flag, application scope, trigger key codes, action,
 * end-after-action flag, leader key) into a configuration decision tree, and the migration that
 * writes that tree to the program's configuration file. The compilation tests build rows with
 * `row`, compare `compiled` output against JSON written with placeholder tokens that `expected`
 * expands, and sometimes walk the tree directly. The migration fixture runs in a temporary home,
 * collects alerts through a swapped presenter and resets the leader-key cache around each test.
 * Those tests store rows in settings, call `migrate` or `migrateIfChanged`, then inspect the
 * written file, its backup, the alerts, the diagnostics and the sources record.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/Configuration.h"
#include "model/LeaderKeyCache.h"
#include "model/Settings.h"
#include "platform/base/Diagnostics.h"
#include "platform/desktop/Alerts.h"
#include "platform/files/Files.h"
#include "platform/text/Regex.h"
#include "support/TempHome.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using test::fileContents;
using test::folderEntries;
using Row = FlatKeysAndActionRow;
using Scope = Row::ApplicationScope;
using K = Action::Kind;
using Compile = Configuration::WritingFlatRowsPreferencesToTavlinJSON;

// Default leader key for `row`; compiled trees match this press by the text "(55)", and the option
// press below by "(58)".
const LeaderKey command = LeaderKey::press(HotKey::singleModifier(HotKey::SingleTapModifier::command));
const LeaderKey option = LeaderKey::press(HotKey::singleModifier(HotKey::SingleTapModifier::option));

// The notification title is the only thing telling rows apart in expected trees. The random Uuid
// makes each call a distinct row even for equal arguments.
Row row(Scope scope, std::vector<std::int64_t> keys, std::string title, LeaderKey leaderKey = command,
        bool endAfterAction = false) {
    return Row(Uuid::random(), true, std::move(scope), std::move(keys), Action(K::notification{std::move(title)}), endAfterAction,
               std::move(leaderKey));
}

// Takes the row by value, so the caller's row stays enabled.
Row disabled(Row r) {
    r.enabled = false;
    return r;
}

// Expected trees are written as JSON; these stand for the generated actions.
json::Value expected(std::string text) {
    // Each token stands for an action the compiler adds on its own, so expected trees stay
    // readable.
    const std::pair<std::string, std::string> generated[] = {
        {"$FRONT", R"({"getFrontmostApp": {"kind": "bundleURL"}})"},
        {"$LEADER", R"({"getLeaderKey": {"kind": "keyCodeText"}})"},
        {"$REACTIVATE",
         R"({"internalMethod": {"info": {"kind": {"setRequireReactivateOnce": {"params": {"newValue": false}}}}}})"},
        {"$REWAIT", R"({"reWaitTriggerKeys": {}})"},
    };
    for (const auto& [token, action] : generated) {
        // The search resumes past the inserted action, not just past the token, so inserted text
        // is never scanned again.
        for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + action.size())) {
            text.replace(at, token.size(), action);
        }
    }
    // The text must be valid JSON once every token is replaced.
    return json::parse(text);
}

// Compiles the rows and returns the whole tree as JSON, so tests can compare it with `expected` or
// index into it.
json::Value compiled(const std::vector<Row>& rows) { return Compile::configuration(rows)->toJson(); }

// A disabled row adds nothing, not even its combo hot key. What remains is the frontmost-app step
// and an always-matching chance with only the leader step.
TEST(FlatRowsCompilation, WithoutEnabledRowsOnlyTheOtherApplicationsRemain) {
    const std::vector<Row> rows{
        disabled(row(Scope::only({"/Applications/Mail.app"}), {0}, "mail", LeaderKey::press(HotKey::combo(0, 256))))};
    EXPECT_EQ(compiled(rows), expected(R"({
        "authorInfo": "flat_rows",
        "hotKeys": [],
        "decision": {"actions": [$FRONT], "chances": [
            {"pattern": {"alwaysMatch": {}}, "decision": {"actions": [$LEADER], "chances": []}}
        ]}
    })"));
    // Compiling no rows and compiling only disabled rows give the same tree.
    EXPECT_EQ(compiled({}), compiled(rows));
}

// Application chances come first, ordered by escaped path ("\\/Applications\\/Bar" before
// "\\/Applications\\/Foo"), with the always-matching chance last. An all-but row is copied into
// every listed application other than the ones it excludes. Each of the two rows adds its own
// equal combo hot key.
TEST(FlatRowsCompilation, ApplicationScopesGetChancesOnTheirEscapedPathsSortedByThem) {
    const LeaderKey optionSpace = LeaderKey::press(HotKey::combo(49, 2048));
    const std::vector<Row> rows{
        row(Scope::only({"/Applications/Foo (1).app"}), {11}, "foo", optionSpace),
        row(Scope::allBut({"/Applications/Bar.app"}), {0}, "not bar", optionSpace),
    };
    // Bar is named only to be excluded: it gets a chance of its own with nothing under it, so
    // that the other-applications chance does not reach it either.
    EXPECT_EQ(compiled(rows), expected(R"json({
        "authorInfo": "flat_rows",
        "hotKeys": [{"combo": {"info": {"keyCode": 49, "modifiersCode": 2048}}},
                    {"combo": {"info": {"keyCode": 49, "modifiersCode": 2048}}}],
        "decision": {"actions": [$FRONT], "chances": [
            {"pattern": {"message": {"regex": "\\/Applications\\/Bar\\.app"}},
             "decision": {"actions": [$LEADER], "chances": []}},
            {"pattern": {"message": {"regex": "\\/Applications\\/Foo \\(1\\)\\.app"}},
             "decision": {"actions": [$LEADER], "chances": [
                {"pattern": {"message": {"regex": "49\\(2048\\)"}}, "decision": {"actions": [], "chances": [
                    {"pattern": {"key": {"allowedKeyCodes": [0]}},
                     "decision": {"actions": [$REACTIVATE, {"notification": {"title": "not bar"}}], "chances": []}},
                    {"pattern": {"key": {"allowedKeyCodes": [11]}},
                     "decision": {"actions": [$REACTIVATE, {"notification": {"title": "foo"}}], "chances": []}}
                ]}}
            ]}},
            {"pattern": {"alwaysMatch": {}}, "decision": {"actions": [$LEADER], "chances": [
                {"pattern": {"message": {"regex": "49\\(2048\\)"}}, "decision": {"actions": [], "chances": [
                    {"pattern": {"key": {"allowedKeyCodes": [0]}},
                     "decision": {"actions": [$REACTIVATE, {"notification": {"title": "not bar"}}], "chances": []}}
                ]}}
            ]}}
        ]}
    })json"));
}

// Checks the escaping by compiling the generated regex back and matching it against whole texts.
TEST(FlatRowsCompilation, EscapedTextsMatchExactlyTheirOwnText) {
    const auto config = Compile::configuration({row(Scope::only({"/Applications/Foo (1).app"}), {0}, "foo")});
    // Chance 0 is the Foo application's chance because it is the only scoped path.
    const auto* appPattern = config->decision->chances.at(0)->pattern.kind.get<Pattern::Kind::message>();
    ASSERT_NE(appPattern, nullptr);
    const auto app = Regex::compile(appPattern->regex);
    ASSERT_TRUE(app.has_value());
    EXPECT_TRUE(app->firstMatchSpansWholeText("/Applications/Foo (1).app"));
    EXPECT_FALSE(app->firstMatchSpansWholeText("/Applications/Foo 1.app"));
    // A longer path ending in the same text fails, so the match is anchored at the start of the
    // text as well as the end.
    EXPECT_FALSE(app->firstMatchSpansWholeText("/Volumes/Backup/Applications/Foo (1).app"));

    // The first chance under the application is the command leader's chance, whose regex is the
    // escaped "(55)".
    const auto* leaderPattern =
        config->decision->chances.at(0)->decision->chances.at(0)->pattern.kind.get<Pattern::Kind::message>();
    ASSERT_NE(leaderPattern, nullptr);
    const auto leader = Regex::compile(leaderPattern->regex);
    ASSERT_TRUE(leader.has_value());
    EXPECT_TRUE(leader->firstMatchSpansWholeText("(55)"));
    // Text before the parenthesis breaks the match, so the key code part cannot be left out or
    // added.
    EXPECT_FALSE(leader->firstMatchSpansWholeText("1(55)"));
    EXPECT_FALSE(leader->firstMatchSpansWholeText("55"));
}

// Leader chances are ordered by their escaped regex texts: "0\\(256\\)", "49\\(0\\)", "\\(55\\)",
// "\\(58\\)". Five rows give three hot keys because the two held rows add none.
TEST(FlatRowsCompilation, LeaderKeysAreMatchedByTheirKeyCodeTexts) {
    const std::vector<Row> rows{
        row(Scope::allBut(), {0}, "command"),
        row(Scope::allBut(), {1}, "hold and wait", LeaderKey::hold(false, 49), false),
        row(Scope::allBut(), {2}, "hold and end", LeaderKey::hold(false, 49), true),
        row(Scope::allBut(), {3}, "combo", LeaderKey::press(HotKey::combo(0, 256))),
        row(Scope::allBut(), {4}, "option", option, true),
    };
    // Held keys add no hot key; a held key that keeps waiting ends with the wait instead of the
    // reactivation step.
    EXPECT_EQ(compiled(rows), expected(R"json({
        "authorInfo": "flat_rows",
        "hotKeys": [{"singleModifier": {"info": {"singleTapModifier": "⌘"}}},
                    {"combo": {"info": {"keyCode": 0, "modifiersCode": 256}}},
                    {"singleModifier": {"info": {"singleTapModifier": "⌥"}}}],
        "decision": {"actions": [$FRONT], "chances": [
            {"pattern": {"alwaysMatch": {}}, "decision": {"actions": [$LEADER], "chances": [
                {"pattern": {"message": {"regex": "0\\(256\\)"}}, "decision": {"actions": [], "chances": [
                    {"pattern": {"key": {"allowedKeyCodes": [3]}},
                     "decision": {"actions": [$REACTIVATE, {"notification": {"title": "combo"}}], "chances": []}}
                ]}},
                {"pattern": {"message": {"regex": "49\\(0\\)"}}, "decision": {"actions": [], "chances": [
                    {"pattern": {"key": {"allowedKeyCodes": [2]}},
                     "decision": {"actions": [$REACTIVATE, {"notification": {"title": "hold and end"}}], "chances": []}},
                    {"pattern": {"key": {"allowedKeyCodes": [1]}},
                     "decision": {"actions": [{"notification": {"title": "hold and wait"}}, $REWAIT], "chances": []}}
                ]}},
                {"pattern": {"message": {"regex": "\\(55\\)"}}, "decision": {"actions": [], "chances": [
                    {"pattern": {"key": {"allowedKeyCodes": [0]}},
                     "decision": {"actions": [$REACTIVATE, {"notification": {"title": "command"}}], "chances": []}}
                ]}},
                {"pattern": {"message": {"regex": "\\(58\\)"}}, "decision": {"actions": [], "chances": [
                    {"pattern": {"key": {"allowedKeyCodes": [4]}},
                     "decision": {"actions": [$REACTIVATE, {"notification": {"title": "option"}}], "chances": []}}
                ]}}
            ]}}
        ]}
    })json"));
}

// G, G Z and G Z X each need their own chance for key 5 and key 6. A row that stops there runs its
// action, and the longer ones get a second chance for the same key that holds the next step.
TEST(FlatRowsCompilation, SequencesSharingAPrefixShareItsChance) {
    const std::vector<Row> rows{
        row(Scope::allBut(), {5}, "G"),      row(Scope::allBut(), {5, 6}, "G Z"), row(Scope::allBut(), {5, 6, 7}, "G Z X"),
        row(Scope::allBut(), {5, 0}, "G A"), row(Scope::allBut(), {0}, "A"),
    };
    // Keys sort by name (A, G, X, Z); where a row ends at a key that others continue from, its
    // chance comes first and so wins.
    const json::Value tree = compiled(rows)["decision"]["chances"][0]["decision"]["chances"][0];
    EXPECT_EQ(tree, expected(R"json(
        {"pattern": {"message": {"regex": "\\(55\\)"}}, "decision": {"actions": [], "chances": [
            {"pattern": {"key": {"allowedKeyCodes": [0]}},
             "decision": {"actions": [$REACTIVATE, {"notification": {"title": "A"}}], "chances": []}},
            {"pattern": {"key": {"allowedKeyCodes": [5]}},
             "decision": {"actions": [$REACTIVATE, {"notification": {"title": "G"}}], "chances": []}},
            {"pattern": {"key": {"allowedKeyCodes": [5]}}, "decision": {"actions": [], "chances": [
                {"pattern": {"key": {"allowedKeyCodes": [0]}},
                 "decision": {"actions": [$REACTIVATE, {"notification": {"title": "G A"}}], "chances": []}},
                {"pattern": {"key": {"allowedKeyCodes": [6]}},
                 "decision": {"actions": [$REACTIVATE, {"notification": {"title": "G Z"}}], "chances": []}},
                {"pattern": {"key": {"allowedKeyCodes": [6]}}, "decision": {"actions": [], "chances": [
                    {"pattern": {"key": {"allowedKeyCodes": [7]}},
                     "decision": {"actions": [$REACTIVATE, {"notification": {"title": "G Z X"}}], "chances": []}}
                ]}}
            ]}}
        ]}}
    )json"));
    // Five rows with one leader key still give five hot keys: one per pressed row, not merged.
    EXPECT_EQ(compiled(rows)["hotKeys"].size(), 5u);
}

// Rows with no trigger keys put their actions straight on the leader chance.
TEST(FlatRowsCompilation, RowsWithoutTriggerKeys) {
    const std::vector<Row> rows{
        row(Scope::allBut(), {}, "at once"),
        row(Scope::allBut(), {}, "held at once", LeaderKey::hold(false, 49)),
        row(Scope::allBut(), {}, "never", option),
        row(Scope::allBut(), {0}, "after A", option),
    };
    // The capture must exist before compiling so that it records the report of the dropped row.
    const diag::Capture capture;
    const json::Value leaderChances = compiled(rows)["decision"]["chances"][0]["decision"]["chances"];
    // A lone row without keys runs on its own leader key, and only on it; one among others
    // makes no chance and is reported with an empty line.
    EXPECT_EQ(leaderChances, expected(R"json([
        {"pattern": {"message": {"regex": "49\\(0\\)"}},
         "decision": {"actions": [{"notification": {"title": "held at once"}}, $REWAIT], "chances": []}},
        {"pattern": {"message": {"regex": "\\(55\\)"}},
         "decision": {"actions": [$REACTIVATE, {"notification": {"title": "at once"}}], "chances": []}},
        {"pattern": {"message": {"regex": "\\(58\\)"}}, "decision": {"actions": [], "chances": [
            {"pattern": {"key": {"allowedKeyCodes": [0]}},
             "decision": {"actions": [$REACTIVATE, {"notification": {"title": "after A"}}], "chances": []}}
        ]}}
    ])json"));
    // The dropped "never" row is reported by exactly one empty diagnostic line.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{""});
}

// An only-scope with no paths yields no application chance and no entry under the always-matching
// chance, yet its combo still appears in the hot keys.
TEST(FlatRowsCompilation, AnOnlyScopeWithoutPathsReachesNoApplicationButKeepsItsHotKey) {
    const json::Value config = compiled({row(Scope::only({}), {0}, "nowhere", LeaderKey::press(HotKey::combo(1, 256)))});
    EXPECT_EQ(config, expected(R"({
        "authorInfo": "flat_rows",
        "hotKeys": [{"combo": {"info": {"keyCode": 1, "modifiersCode": 256}}}],
        "decision": {"actions": [$FRONT], "chances": [
            {"pattern": {"alwaysMatch": {}}, "decision": {"actions": [$LEADER], "chances": []}}
        ]}
    })"));
}

// When two rows bind the same key under one leader, their chances keep the order of the rows in
// the input list.
TEST(FlatRowsCompilation, EqualBindingsFollowTheOrderOfTheFirstRowOfTheirScope) {
    const Row mailOnly = row(Scope::only({"/Mail.app"}), {0}, "mail");
    const Row everywhere = row(Scope::allBut(), {0}, "everywhere");
    // Mail's application chance sorts before the always-matching one, so index 0 is Mail.
    // actions[1] is the row's notification because actions[0] is the generated reactivation.
    const auto titlesUnderMail = [](const std::vector<Row>& rows) {
        std::vector<std::string> titles;
        const auto keys = compiled(rows)["decision"]["chances"][0]["decision"]["chances"][0]["decision"]["chances"];
        for (const auto& chance : keys)
            titles.push_back(chance["decision"]["actions"][1]["notification"]["title"].get<std::string>());
        return titles;
    };
    EXPECT_EQ(titlesUnderMail({mailOnly, everywhere}), (std::vector<std::string>{"mail", "everywhere"}));
    EXPECT_EQ(titlesUnderMail({everywhere, mailOnly}), (std::vector<std::string>{"everywhere", "mail"}));

    // The same rows always give the same file.
    const std::vector<Row> rows{row(Scope::only({"/b", "/a"}), {0}, "x"), row(Scope::allBut({"/c"}), {1}, "y"),
                                row(Scope::only({"/a"}), {2}, "z", option), row(Scope::allBut(), {3}, "w", option)};
    // Paths given out of order ("/b", "/a") and mixed scopes and leaders still produce byte-equal
    // text on two compilations.
    EXPECT_EQ(Compile::configuration(rows)->encodedText(), Compile::configuration(rows)->encodedText());
}

// The same row twice gives two equal key chances that both carry the row's own action id. The
// reactivation step before each is built anew, so the two ids differ.
TEST(FlatRowsCompilation, RowActionsAreUsedAsTheyAreAndGeneratedOnesAreNew) {
    const Row r = row(Scope::allBut(), {0}, "mine");
    const auto config = Compile::configuration({r, r});
    const auto& keys = config->decision->chances.at(0)->decision->chances.at(0)->decision->chances;
    ASSERT_EQ(keys.size(), 2u);
    const auto& first = keys[0]->decision->actions;
    const auto& second = keys[1]->decision->actions;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].id, r.action.id);
    EXPECT_EQ(second[1].id, r.action.id);
    EXPECT_NE(first[0].id, second[0].id);
}

// The program's own file, alerts and leader-key cache, for the runs that write the file.
class FlatRowsMigrationTest : public test::TempHomeTest {
protected:
    // The base SetUp runs first so the temporary home is in place before the cache is reset and
    // the alert presenter is replaced to record (message, information) pairs.
    void SetUp() override {
        TempHomeTest::SetUp();
        cachedLeaderKeys().reset();
        previousPresenter_ = setAlertPresenter(
            [this](const std::string& message, const std::string& information) { alerts_.emplace_back(message, information); });
    }
    // Undoes SetUp in reverse order, handing the saved presenter back.
    void TearDown() override {
        setAlertPresenter(std::move(previousPresenter_));
        cachedLeaderKeys().reset();
        TempHomeTest::TearDown();
    }

    // Where migration writes the configuration under the temporary root.
    fs::path file() const { return root_ / "data" / "local.tavlin" / "configuration.json"; }

    std::vector<std::pair<std::string, std::string>> alerts_;

private:
    AlertPresenter previousPresenter_;
};

// With nothing stored yet, the default rows are stored (the call returns true) and migrate
// compiles them into the file.
TEST_F(FlatRowsMigrationTest, FirstLaunchGeneratesTheDefaultBindingAndBacksItUp) {
    ASSERT_FALSE(fs::exists(file()));
    EXPECT_TRUE(settings::storeDefaultFlatRowsIfNeverStored());
    // Filled with an empty list so the next check can show that a successful migrate clears the
    // cache.
    cachedLeaderKeys() = std::vector<HotKey>{};

    Compile::migrate();

    EXPECT_FALSE(cachedLeaderKeys().has_value());
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(json::parse(fileContents(file())), expected(R"json({
        "authorInfo": "flat_rows",
        "hotKeys": [{"singleModifier": {"info": {"singleTapModifier": "⌘"}}}],
        "decision": {"actions": [$FRONT], "chances": [
            {"pattern": {"alwaysMatch": {}}, "decision": {"actions": [$LEADER], "chances": [
                {"pattern": {"message": {"regex": "\\(55\\)"}}, "decision": {"actions": [], "chances": [
                    {"pattern": {"key": {"allowedKeyCodes": [1]}}, "decision": {"actions": [
                        $REACTIVATE,
                        {"openApp": {"path": "/Applications/Safari.app", "hideAppIfRunning": true}}
                    ], "chances": []}}
                ]}}
            ]}}
        ]}
    })json"));

    // The backup lands in a "backup" folder beside the file. Its name carries date, time,
    // milliseconds and a signed four-digit zone offset, and its bytes equal the file.
    Configuration::backUpConfigurationFile();
    const auto backups = folderEntries(file().parent_path() / "backup");
    ASSERT_EQ(backups.size(), 1u);
    const auto backupName = Regex::compile(R"(configuration_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.\d{3}[+-]\d{4}\.json)");
    EXPECT_TRUE(backupName->firstMatchSpansWholeText(backups[0])) << backups[0];
    EXPECT_EQ(fileContents(file().parent_path() / "backup" / backups[0]), fileContents(file()));

    // The generated file is what later starts load; none of them writes the sample over it.
    const auto loaded = Configuration::loadOrCreate(Configuration::ifMissing);
    ASSERT_TRUE(loaded.hasValue());
    EXPECT_TRUE(loaded.value()->isGenerated());
}

// Mixes two-path scopes, held leaders, a keyless combo row and a disabled row. The loaded file
// must equal a fresh compilation both as a tree and as bytes.
TEST_F(FlatRowsMigrationTest, RowsToTreeToFileToLoadGivesTheSameTree) {
    const std::vector<Row> rows{
        row(Scope::only({"/Applications/Foo (1).app", "/Applications/Mail.app"}), {0, 1}, "foo"),
        row(Scope::allBut({"/Applications/Mail.app"}), {5, 6}, "G Z", LeaderKey::hold(true, 49)),
        row(Scope::allBut(), {5}, "G", LeaderKey::hold(true, 49), true),
        row(Scope::allBut(), {}, "at once", LeaderKey::press(HotKey::combo(122, 4608))),
        disabled(row(Scope::only({"/Applications/Off.app"}), {2}, "off")),
    };
    // A nullopt result means the rows were stored.
    ASSERT_EQ(settings::setFlatKeysAndActionRows(rows), std::nullopt);

    Compile::migrate();

    const auto loaded = loadConfiguration(SearchPathDirectory::applicationSupport, Configuration::relativePath());
    EXPECT_EQ(loaded->toJson(), compiled(rows));
    EXPECT_EQ(loaded->encodedText(), fileContents(file()));
}

// The stored text is a list whose row lacks most fields, so it cannot be read as rows.
TEST_F(FlatRowsMigrationTest, AnUnreadableListCompilesToAnEmptyTreeAndIsKept) {
    const std::string text = R"([{"enabled": true}])";
    settings::appGroupStore()->set(settings::keys::flatKeysAndActionRows, text);

    Compile::migrate();

    // Migrate still writes a file, the tree of an empty list, rather than failing.
    EXPECT_EQ(json::parse(fileContents(file())), compiled({}));
    // The unreadable text is left in settings as it was.
    EXPECT_EQ(settings::appGroupStore()->string(settings::keys::flatKeysAndActionRows), text);
}

// A folder at the file's path makes the write fail.
TEST_F(FlatRowsMigrationTest, AFailedWriteIsToldAsASaveFailureAndKeepsTheCache) {
    fs::create_directories(file()); // a folder where the file goes
    ASSERT_EQ(settings::setFlatKeysAndActionRows(Row::defaultRows()), std::nullopt);
    // A non-empty cache, to show that a failed migrate leaves it alone, where a successful one
    // clears it.
    cachedLeaderKeys() = std::vector<HotKey>{HotKey::singleModifier(HotKey::SingleTapModifier::shift)};

    const diag::Capture capture;
    Compile::migrate();

    // The same reason appears as the alert's information and as the only diagnostic line.
    const std::string reason = "The file “configuration.json” couldn’t be saved because it is a folder.";
    EXPECT_EQ(alerts_, (std::vector<std::pair<std::string, std::string>>{{"Failed to save configuration", reason}}));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{reason});
    EXPECT_TRUE(cachedLeaderKeys().has_value());
    EXPECT_TRUE(fs::is_directory(file()));
}

// The record lets a start trust the file without encoding the tree. On a filesystem of whole
// seconds, an edit of the same size in the second the record was written leaves the file's
// identity as recorded: only a file clearly older than its record is trusted.
TEST_F(FlatRowsMigrationTest, TheRecordIsTrustedOnlyForAFileClearlyOlderThanIt) {
    // Migrate writes both the file and a record of its identity beside the sources in the cache
    // directory.
    ASSERT_EQ(settings::setFlatKeysAndActionRows(Row::defaultRows()), std::nullopt);
    Compile::migrate();
    const fs::path record = *files::cacheDirectory() / "local.tavlin" / "generated-configuration.sources";
    // Builds the record's "file" array from an identity: device, inode, size, then modified and
    // changed times as seconds and nanoseconds.
    const auto fileField = [](const files::FileIdentity& id) {
        return "\"file\":[" + std::to_string(id.device) + "," + std::to_string(id.inode) + "," + std::to_string(id.size) + "," +
               std::to_string(id.modified.tv_sec) + "," + std::to_string(id.modified.tv_nsec) + "," +
               std::to_string(id.changed.tv_sec) + "," + std::to_string(id.changed.tv_nsec) + "]";
    };
    // Sets both access and modification times to the given value.
    const auto setTimes = [](const fs::path& path, std::timespec modified) {
        const std::timespec times[2] = {modified, modified};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    };
    const std::string generated = fileContents(file());
    std::string edited = generated;
    // Nine letters replaced by nine, so the edit keeps the file's size.
    edited.replace(edited.find("flat_rows"), 9, "flat_rowz");

    const struct {
        std::time_t recordAfterFileChange; // seconds
        bool trusted;
        std::time_t modifiedEarlier; // the edit's time put back, as archivers and copies do
    } cases[] = {{0, false, 0}, {2, true, 0}, {1, true, 0}, {0, false, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recordAfterFileChange << " " << c.modifiedEarlier);
        // Taken before the edit, so its changed second anchors the times set below.
        auto recorded = files::identity(file());
        ASSERT_TRUE(recorded);
        {
            // Opening for input as well avoids truncation, so the bytes are overwritten in place
            // on the same inode.
            std::ofstream out(file(), std::ios::binary | std::ios::in); // in place: the inode stays
            out << edited;
        }
        // The program's write and the edit in one second: the file's times in whole seconds, and
        // the record of the file as it is now, written in the second of its last change.
        setTimes(file(), {recorded->changed.tv_sec - c.modifiedEarlier, 0});
        // Read after setting the times, since changing them updates the change time.
        const auto now = files::identity(file());
        ASSERT_TRUE(now);
        ASSERT_EQ(now->size, recorded->size);
        std::string text = fileContents(record);
        const auto at = text.find("\"file\":[");
        ASSERT_NE(at, std::string::npos) << text.substr(0, text.find('\n'));
        // Swaps the recorded identity for the file's current one, so the record alone cannot
        // reveal the edit.
        text.replace(at, text.find(']', at) + 1 - at, fileField(*now));
        test::writeFile(record, text);
        // The record's modification time is the file's change second plus the case's offset.
        setTimes(record, {now->changed.tv_sec + c.recordAfterFileChange, 0});

        // migrateIfChanged returns true when it rewrote the file, which must happen exactly when
        // the record is not trusted.
        EXPECT_EQ(Compile::migrateIfChanged(), !c.trusted);
        EXPECT_EQ(fileContents(file()), c.trusted ? edited : generated);
        // A trusted case leaves the edit in place, so the generated text is put back before the
        // next case. An untrusted case was already rewritten by migrate.
        if (c.trusted) test::writeFile(file(), generated);
    }
}

} // namespace
} // namespace tavlin
