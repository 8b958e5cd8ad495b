/*
 * Tests ConfigurationWindowModel against a real configuration file and backup folder provided by
 * the TempHomeTest fixture. Each edit goes through applyChange, which tells observers before and
 * after the change, saves, backs up and clears the cached leader keys. A model built from an error
 * string refuses every save and alerts. Reloading either adopts the file as it now is or its
 * error, and a file changed by another writer wins over the pending edit. The last tests check
 * that editing drops a chance index that loaded trees carry, and that the sample tree can be
 * loaded repeatedly.
 */
#include <gtest/gtest.h>

#include "configwindow/WindowTestSupport.h"
#include "configwindow/core/ConfigurationWindowModel.h"
#include "engine/Engine.h"
#include "engine/LeaderKeys.h"
#include "engine/RunDecision.h"
#include "engine/ShellServices.h"
#include "model/LeaderKeyCache.h"

namespace tavlin {
namespace {

using namespace test;

class ConfigurationWindowModelTest : public TempHomeTest {};

TEST_F(ConfigurationWindowModelTest, AChangeIsAnnouncedEditedSavedAndBackedUpInThatOrder) {
    // The small tree's root holds three actions, titled a, b and c, so the first observer sees 3
    // before the edit removes c.
    ConfigurationWindowModel model(writeAndLoad(smallTreeText()));
    // A non-empty cache makes its clearing by a successful save observable.
    cachedLeaderKeys() = std::vector<HotKey>{};
    std::vector<std::string> steps;
    // The first callback runs before the edit and records the action count; the second runs after
    // and records the backup count, so "changed 1" proves the backup existed before the change was
    // announced.
    model.addObserver({[&] { steps.push_back("about " + std::to_string(model.rootDecision()->actions.size())); },
                       [&] { steps.push_back("changed " + std::to_string(backupCount())); }});
    model.applyChange([&] {
        steps.push_back("edit");
        model.rootDecision()->actions.pop_back();
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"about 3", "edit", "changed 1"}));
    // A successful save drops the cached leader keys, so they are read again from the new file.
    EXPECT_FALSE(cachedLeaderKeys().has_value());
    // Reading the file anew shows the popped action was written, not just changed in memory.
    EXPECT_EQ(titles(*loadConfiguration(SearchPathDirectory::applicationSupport, Configuration::relativePath())->decision),
              (std::vector<std::string>{"a", "b"}));
}

TEST_F(ConfigurationWindowModelTest, ALoadErrorIsReportedOnSaveAndNothingIsWritten) {
    AlertRecorder recorder;
    writeFile(configurationFile(), "{}");
    // Constructing from a string gives a model holding that load error and no configuration.
    ConfigurationWindowModel model(std::string("The data is missing."));
    model.save();
    ASSERT_EQ(recorder.alerts.size(), 1u);
    EXPECT_EQ(recorder.alerts[0],
              std::make_pair(std::string("Failed to save configuration"), std::string("The data is missing.")));
    // The "{}" written before stays untouched, and no backup is made.
    EXPECT_EQ(fileContents(configurationFile()), "{}");
    EXPECT_EQ(backupCount(), 0u);
}

TEST_F(ConfigurationWindowModelTest, AFailedWriteKeepsTheCacheAndMakesNoBackup) {
    AlertRecorder recorder;
    ConfigurationWindowModel model(writeAndLoad(smallTreeText()));
    // A folder where the file was: the rename over it fails, whoever runs the test.
    std::filesystem::remove(configurationFile());
    std::filesystem::create_directories(configurationFile() / "in-the-way");
    // Set so the test can see that a failed save does not clear it.
    cachedLeaderKeys() = std::vector<HotKey>{};
    model.applyChange([&] { model.rootDecision()->actions.clear(); });
    ASSERT_EQ(recorder.alerts.size(), 1u);
    EXPECT_EQ(recorder.alerts[0].first, "Failed to save configuration");
    // Only a successful save clears the cache.
    EXPECT_TRUE(cachedLeaderKeys().has_value());
    EXPECT_EQ(backupCount(), 0u);
    // The cache is global, so it is reset to keep later tests from seeing this value.
    cachedLeaderKeys() = std::nullopt;
}

// The leader keys are registered from the file first, as the application does, and report a file
// that does not load; the window then shows its error and writes nothing.
TEST_F(ConfigurationWindowModelTest, ReloadTakesTheFileAsItIsNowOrItsError) {
    AlertRecorder recorder;
    Engine engine;
    const Engine::Installation installed(engine);
    // With this hook wired, the model's reload registers leader keys again from the file it reads.
    engine.shell.reloadLeaderKeys = reloadLeaderKeys;
    // A scope guard: the null pointer's deleter still runs when this goes out of scope and
    // unregisters every leader key the reload registered.
    const std::shared_ptr<void> unwire(nullptr, [](void*) { unregisterAllLeaderKeys(); });
    ConfigurationWindowModel model(writeAndLoad(smallTreeText()));
    writeFile(configurationFile(), R"({"hotKeys": [], "decision": {"actions": [{"sleep": {}}], "chances": []}})");
    model.reloadConfigurationFile();
    ASSERT_TRUE(model.configuration());
    EXPECT_EQ(titles(*model.rootDecision()), (std::vector<std::string>{"sleep"}));
    // One backup exists after the reload of the valid file.
    EXPECT_EQ(backupCount(), 1u);
    EXPECT_TRUE(recorder.alerts.empty());

    // "{}" lacks the tree and does not load.
    writeFile(configurationFile(), "{}");
    model.reloadConfigurationFile();
    ASSERT_TRUE(model.error());
    ASSERT_EQ(recorder.alerts.size(), 1u);
    // The alert's message is the very error the model now holds.
    EXPECT_EQ(recorder.alerts[0], std::make_pair(std::string("Invalid configuration file"), *model.error()));
    EXPECT_EQ(fileContents(configurationFile()), "{}");
    // The failed reload neither rewrites the file nor adds a backup.
    EXPECT_EQ(backupCount(), 1u);
}

// Another program wrote the file while the window showed it: the edit is refused, their version
// is kept (in the file and a backup) and shown, and the next edit applies to it.
TEST_F(ConfigurationWindowModelTest, AnEditAfterAnotherWriterChangedTheFileIsRefusedAndTheirVersionKept) {
    AlertRecorder recorder;
    ConfigurationWindowModel model(writeAndLoad(smallTreeText()));
    const std::string theirs = R"({"hotKeys": [], "decision": {"actions": [{"sleep": {}}], "chances": []}})";
    writeFile(configurationFile(), theirs);

    // applyChange reports false because the file no longer matches what the model last read.
    EXPECT_FALSE(model.applyChange([&] { model.rootDecision()->actions.clear(); }));
    EXPECT_EQ(fileContents(configurationFile()), theirs);
    // The first backup holds the other writer's text, not the refused edit.
    EXPECT_EQ(fileContents(backupFolder() / folderEntries(backupFolder()).at(0)), theirs);
    EXPECT_EQ(recorder.alerts.at(0).first, "Failed to save configuration");
    EXPECT_EQ(titles(*model.rootDecision()), (std::vector<std::string>{"sleep"}));

    // The model now tracks the other writer's file, so this edit is accepted and written.
    EXPECT_TRUE(model.applyChange([&] { model.rootDecision()->chances.push_back(Decision::example()->chances[0]); }));
    EXPECT_EQ(loadConfiguration(SearchPathDirectory::applicationSupport, Configuration::relativePath())->decision->chances.size(),
              1u);
}

// A session may still wait in the tree the window begins to edit: it must match the edited tree,
// not an index of the tree as it was read; later sessions get an indexed copy.
TEST_F(ConfigurationWindowModelTest, EditingTheTreeSessionsShareDropsItsIndexes) {
    std::string chances;
    // Forty chances, one per key code 0 to 39, are enough for the loaded root to carry a chance
    // index.
    for (int code = 0; code < 40; ++code)
        chances += std::string(code ? "," : "") + R"({"pattern": {"key": {"allowedKeyCodes": [)" + std::to_string(code) +
                   R"(]}}, "decision": {"actions": [], "chances": []}})";
    ConfigurationWindowModel model(writeAndLoad(R"({"hotKeys": [], "decision": {"actions": [], "chances": [)" + chances + "]}}"));
    const auto root = model.rootDecision();
    ASSERT_TRUE(root->chanceIndex());
    const ActionOutcome five(ActionOutcome::key{5});
    EXPECT_EQ(firstMatchingChance(*root, five), root->chances[5]);

    // Inserting code 7 at the front shifts the old code-0 chance to index 1, which is then changed
    // to code 5; code 5 now matches index 1 first, ahead of the old chance now at index 6.
    model.applyChange([&] {
        root->chances.insert(root->chances.begin(), Chance::make(Pattern(Pattern::Kind::key{{7}}), Decision::make()));
        root->chances[1]->pattern = Pattern(Pattern::Kind::key{{5}});
    });
    // The edit removed the index, so lookups scan the edited list in order.
    EXPECT_FALSE(root->chanceIndex());
    EXPECT_EQ(firstMatchingChance(*root, five), root->chances[1]);
    EXPECT_EQ(firstMatchingChance(*root, ActionOutcome(ActionOutcome::key{7})), root->chances[0]);
    // A fresh load gives a separate tree that carries its own index.
    const auto shared = loadConfiguration(SearchPathDirectory::applicationSupport, Configuration::relativePath());
    ASSERT_NE(shared->decision, root);
    EXPECT_TRUE(shared->decision->chanceIndex());
}

TEST_F(ConfigurationWindowModelTest, TheSampleTreeFillsAnEmptyTreeAndCanBeLoadedAgain) {
    ConfigurationWindowModel model(writeAndLoad(R"({"hotKeys": [], "decision": {"actions": [], "chances": []}})"));
    // The sample tree fills the empty root.
    model.loadSampleDecision();
    const auto first = model.rootDecision();
    ASSERT_FALSE(first->chances.empty());
    model.applyChange([&] {
        model.rootDecision()->chances.clear();
        model.rootDecision()->actions.clear();
    });
    model.loadSampleDecision();
    // Loading the sample again installs a new root instead of reusing the first.
    EXPECT_NE(model.rootDecision(), first);
    EXPECT_FALSE(model.rootDecision()->chances.empty());
    EXPECT_GE(backupCount(), 1u); // saves within one millisecond share a name
}

} // namespace
} // namespace tavlin
