#include "engine/Engine.h"
#include "engine/LeaderKeyHarness.h"

namespace tavlin::test {
namespace {

// Engines beside the test's own, each over fakes of its own: the fakes are made first, so they
// outlive the engine that was handed them.
class EngineOwnershipTest : public LeaderKeyTest {};

// A second engine in the process (a test's beside the application's) neither sees nor handles
// the hot keys of the installed one, and installing it lasts as long as its installation.
TEST_F(EngineOwnershipTest, EachEngineHandlesItsOwnHotKeys) {
    FakeHotKeyRegistrar otherRegistrar;
    Engine other;
    other.hotKeys.setRegistrar(&otherRegistrar);
    std::vector<Call> otherCalls;
    other.keyEvents.addKeyEventHandler(false, [&otherCalls](std::uint32_t keyCode, std::uint32_t modifiers, bool keyDown) {
        otherCalls.emplace_back(keyCode, modifiers, keyDown);
    });
    // Both first registrations take the same identifier.
    engine.hotKeys.registerHotKey(11, 0x100);
    other.hotKeys.registerHotKey(17, 0x1800);

    ASSERT_TRUE(otherRegistrar.press(17, 0x1800));
    EXPECT_EQ(otherCalls, (std::vector<Call>{{17, 0x1800, true}}));
    EXPECT_TRUE(engine.hotKeys.isRegistered(11, 0x100));
    EXPECT_FALSE(engine.hotKeys.isRegistered(17, 0x1800));

    EXPECT_EQ(&Engine::current(), &engine);
    {
        const Engine::Installation installed(other);
        EXPECT_EQ(&Engine::current(), &other);
        EXPECT_EQ(&currentLeaderKey(), &other.leaderKey);
    }
    EXPECT_EQ(&Engine::current(), &engine);
}

// What outlives an engine (the registrar, the keyboard monitor, the input window, the bus) keeps
// nothing that would call into it once it is gone.
TEST_F(EngineOwnershipTest, AnEngineThatEndsLeavesNothingBehind) {
    FakeHotKeyRegistrar registrarLeft;
    FakeKeyboardEventMonitor monitorLeft;
    FakeInputWindow windowLeft;
    const auto observersBefore = distributed.observerCount();
    {
        Engine ended;
        ended.hotKeys.setRegistrar(&registrarLeft);
        ended.hotKeys.registerHotKey(17, 0x1800);
        ended.keyEvents.setMonitor(&monitorLeft);
        ended.keyEvents.addKeyEventHandler(false, [](std::uint32_t, std::uint32_t, bool) {});
        ended.inputWindows.setWindows(&windowLeft, nullptr);
        ended.outcomes.waitForOutcome([](const ActionOutcome&) {});
        windowLeft.makeKeyAndOrderFront(); // queues the hint and the helper's check
        ASSERT_TRUE(registrarLeft.handlersInstalled());
        ASSERT_FALSE(monitorLeft.locals.empty());
        ASSERT_TRUE(monitorLeft.observer);
        ASSERT_EQ(windowLeft.delegate(), &ended.inputWindows);
        ASSERT_GT(distributed.observerCount(), observersBefore);
    }
    EXPECT_TRUE(registrarLeft.grabs.empty());
    EXPECT_FALSE(registrarLeft.handlersInstalled());
    EXPECT_TRUE(monitorLeft.locals.empty());
    EXPECT_TRUE(monitorLeft.globals.empty());
    EXPECT_FALSE(monitorLeft.observer);
    EXPECT_EQ(windowLeft.delegate(), nullptr);
    EXPECT_EQ(distributed.observerCount(), observersBefore);
    queue.advance(5); // what the ended engine queued finds it gone and does nothing
    EXPECT_EQ(windowLeft.centerCount, 0);
}

} // namespace
} // namespace tavlin::test
