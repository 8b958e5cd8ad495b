/*
 * Arms, disarms and releases the leader keys, and handles what the key-event handler reports once
 * they are armed. reloadLeaderKeys first removes the hot keys and the key-event handler, then
 * loads the configuration, installs the handler and registers each combination as a hot key,
 * telling the user once per run about a refused one. Single-modifier leader keys are read from a
 * cache that is filled from the configuration file on demand. The per-engine LeaderKeyState ties
 * these together: applyRelease switches everything off while a disabled application is active and
 * reloads when it is not, but only while the keys are armed. handleLeaderKeyEvent records the
 * leader key on every report and shows or hides the input window only on the release.
 */
#include "engine/LeaderKeys.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/HotKeyManager.h"
#include "engine/InputWindowManager.h"
#include "engine/KeyEventHandler.h"
#include "model/Configuration.h"
#include "model/LeaderKey.h"
#include "model/LeaderKeyCache.h"
#include "model/Settings.h"
#include "platform/base/Diagnostics.h"
#include "platform/base/Uuid.h"
#include "platform/desktop/Alerts.h"
#include "platform/desktop/UserNotifications.h"
#include "platform/keys/VirtualKeyCodes.h"

namespace tavlin {
namespace {

// A single modifier arrives with its key code in the modifiers argument, so handleLeaderKeyEvent
// passes that value here; any code other than the four modifier keys gives none.
std::optional<HotKey::SingleTapModifier> singleTapModifier(std::uint32_t keyCode) {
    switch (keyCode) {
    case keycodes::command: return HotKey::SingleTapModifier::command;
    case keycodes::shift: return HotKey::SingleTapModifier::shift;
    case keycodes::option: return HotKey::SingleTapModifier::option;
    case keycodes::control: return HotKey::SingleTapModifier::control;
    default: return std::nullopt;
    }
}

// The single-modifier leader keys of the file, read once and kept until the file changes (every
// load and write of the configuration clears the cache). An unreadable file counts as none and
// is read again at the next tap.
std::vector<HotKey> singleModifierLeaderKeys() {
    auto& cache = cachedLeaderKeys();
    // A cache hit returns without touching the file.
    if (cache) return *cache;
    std::shared_ptr<Configuration> configuration;
    try {
        configuration = loadConfiguration(SearchPathDirectory::applicationSupport, Configuration::relativePath());
    } catch (...) {
        diag::printLine(diag::Category::keys, "");
        // Returning before the cache is set leaves it empty, so the next call reads the file
        // again.
        return {};
    }
    std::vector<HotKey> keys;
    for (const auto& hotKey : configuration->hotKeys) {
        if (hotKey.singleModifierInfo()) keys.push_back(hotKey);
    }
    // Even an empty list is cached, so a file with no single-modifier keys is not reread on every
    // tap.
    cache = keys;
    return keys;
}

LeaderKeyState& state() { return Engine::current().leaderKeyState; }

// Once per combination and run: the key does nothing, and the user would not know why.
void tellRefused(std::uint32_t keyCode, std::uint32_t modifiers, std::int32_t status) {
    // With no notification center nothing is recorded, so the combination can still be reported
    // once one exists; otherwise insert fails for a combination already told and the function
    // returns.
    if (!UserNotificationCenter::hasCurrent() || !state().toldRefused.insert({keyCode, modifiers}).second) return;
    const std::string title = "The leader key " + leaderKeyDisplayName(keyCode, modifiers) + " cannot be used";
    // Only heldByAnotherProgram gets its own reason; every other refusal status shares the second
    // text.
    const std::string reason = status == HotKeyRegistrar::Registration::heldByAnotherProgram
                                   ? "Another program already uses this key combination."
                                   : "The window system refused this key combination.";
    // The authorization answer is ignored: addOrReport either adds the banner or runs the fallback
    // that prints the message.
    UserNotificationCenter::current().requestAuthorization([title, reason](bool) {
        // Without a notification server the banner shows nowhere: the output says it instead.
        UserNotificationCenter::current().addOrReport({Uuid::random().string(), title, reason, false}, [title, reason] {
            diag::printLine(diag::Category::keys, "tavlin: " + title + ": " + reason);
        });
    });
}

void applyRelease(bool released) {
    // An unchanged value does nothing, so activating another application that is equally allowed
    // or disabled causes no reload.
    if (state().released == released) return;
    state().released = released;
    // While unarmed only the flag changes; the next reload reads it and installs nothing while it
    // is set.
    if (!state().armed) return;
    if (!released) {
        // Taking the keys back is a full reload, which registers the hot keys again.
        reloadLeaderKeys(false);
        return;
    }
    // Armed stays true here, so that a later applyRelease(false) reloads instead of stopping at
    // the check above.
    Engine::current().hotKeys.unregisterAll();
    Engine::current().keyEvents.removeKeyEventHanlder();
}

} // namespace

bool isDisabledApplication(const RunningApplication& application, const std::vector<std::string>& disabledPaths) {
    // Absent or empty paths never match, so an application without a known path is never disabled;
    // paths are compared after lexical normalisation, so "/opt/x/./app" equals "/opt/x/app".
    const auto same = [](const std::optional<std::string>& path, const std::string& listed) {
        return path && !path->empty() &&
               std::filesystem::path(*path).lexically_normal() == std::filesystem::path(listed).lexically_normal();
    };
    for (const auto& listed : disabledPaths) {
        if (same(application.bundlePath, listed) || same(application.executablePath, listed)) return true;
    }
    return false;
}

void leaderKeysFollowActiveApplication(const std::optional<RunningApplication>& application) {
    state().activeApplication = application;
    leaderKeysFollowDisabledApplications();
}

void leaderKeysFollowDisabledApplications() {
    const auto& application = state().activeApplication;
    // No active application gives false, which takes the leader keys back.
    applyRelease(application && isDisabledApplication(*application, settings::disabledApplications()));
}

std::string leaderKeyDisplayName(std::uint32_t keyCode, std::uint32_t modifiers) {
    return shownText(HotKey::combo(keyCode, modifiers));
}

bool leaderKeysReleasedForActiveApplication() { return state().released; }

bool isArmedSingleModifierLeaderKey(HotKey::SingleTapModifier modifier) {
    // Unarmed or released answers false without reading the file.
    if (!state().armed || state().released) return false;
    const auto keys = singleModifierLeaderKeys();
    return std::any_of(keys.begin(), keys.end(),
                       [modifier](const HotKey& key) { return key.singleModifierInfo()->singleTapModifier == modifier; });
}

void reloadLeaderKeys(bool skipHotKeys) {
    if (!skipHotKeys) Engine::current().hotKeys.unregisterAll();
    // Sources go before the load, so a failed load leaves nothing installed.
    Engine::current().keyEvents.removeKeyEventHanlder();

    const auto loaded = Configuration::loadOrCreate(Configuration::ifMissing);
    if (!loaded.hasValue()) {
        // The hot keys were already unregistered above (unless skipped), so a bad file leaves the
        // leader keys off.
        state().armed = false;
        showAlert("Invalid configuration file", loaded.errorDescription());
        return;
    }
    // The window handler is set before the released check, so it is in place even while a disabled
    // application holds the keys.
    Engine::current().inputWindows.windowEventHandler = handleInputWindowEvent;
    state().armed = true;
    // Armed but released: nothing is installed now; applyRelease(false) reloads once the
    // application changes.
    if (state().released) return;
    Engine::current().keyEvents.addKeyEventHandler(skipHotKeys, handleLeaderKeyEvent);
    if (skipHotKeys) return;
    for (const auto& hotKey : loaded.value()->hotKeys) {
        const auto* combo = hotKey.comboInfo();
        if (!combo) continue;
        const auto registration = Engine::current().hotKeys.registerHotKey(combo->keyCode, combo->modifiersCode);
        // A zero reference is a refused registration; it is only reported when a registrar exists.
        if (registration.reference == 0 && Engine::current().hotKeys.registrar())
            tellRefused(combo->keyCode, combo->modifiersCode, registration.status);
    }
}

void unregisterAllLeaderKeys() {
    state().armed = false;
    Engine::current().hotKeys.unregisterAll();
    Engine::current().keyEvents.removeKeyEventHanlder();
}

void handleLeaderKeyEvent(std::uint32_t keyCode, std::uint32_t modifiers, bool keyDown) {
    // A registered combination wins; anything else is treated as a single modifier whose key code
    // is in modifiers.
    if (Engine::current().hotKeys.isRegistered(keyCode, modifiers)) {
        currentLeaderKey() = HotKey::combo(keyCode, modifiers);
    } else {
        const auto modifier = singleTapModifier(modifiers);
        if (!modifier) {
            diag::printLine(diag::Category::keys, "");
            return;
        }
        bool configured = false;
        for (const auto& hotKey : singleModifierLeaderKeys()) {
            if (hotKey.singleModifierInfo()->singleTapModifier == *modifier) {
                configured = true;
                break;
            }
        }
        // A modifier that is not a leader key of the file leaves the current leader key as it was.
        if (!configured) return;
        currentLeaderKey() = HotKey::singleModifier(*modifier);
    }
    // The key-down only records the leader key; the window acts on the release.
    if (keyDown) return;

    auto& window = Engine::current().inputWindows.inputWindow();
    // A second use of the leader key while the window has the keyboard closes it instead of
    // reopening.
    if (window.isKeyWindow()) {
        window.orderOut();
        return;
    }
    // A changed file is read and decoded now, before the window takes the keyboard; the
    // session's own load then finds it decoded (a failure is reported there).
    try {
        loadConfiguration(SearchPathDirectory::applicationSupport, Configuration::relativePath());
    } catch (const std::exception&) {
    }
    window.makeKeyAndOrderFront();
}

} // namespace tavlin
