#pragma once

#include <optional>

#include "engine/ActionOutcomeListener.h"
#include "engine/HotKeyManager.h"
#include "engine/InputWindowManager.h"
#include "engine/KeyEventHandler.h"
#include "engine/LeaderKeys.h"
#include "engine/ShellServices.h"
#include "model/HotKey.h"

namespace tavlin {

// The engine's state for one run: the application makes one and installs it, a test makes its
// own (and with it a fresh state of the leader keys). The managers hold references to the parts made before them, and members end
// in reverse order: the key events' manager before the hot keys, the window's before the shell's services. The engine's free
// functions (the session's steps, reached from bus messages, timers and the desktop's callbacks) find the installed one through
// `current`.
class Engine {
public:
    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    ShellServices shell;
    FrontmostApplications frontmost;
    HotKeyManager hotKeys;
    ActionOutcomeListener outcomes;
    KeyEventHandlerManager keyEvents{hotKeys};
    InputWindowManager inputWindows{shell};
    // The leader key pressed last; absent until one is.
    std::optional<HotKey> leaderKey;
    LeaderKeyState leaderKeyState;

    // The installed engine; before any is installed and after the last is gone (a benchmark,
    // the process's end), one of the process's own, made on first use.
    static Engine& current();

    // Installs an engine for as long as it lives, then the one installed before it again.
    class Installation {
    public:
        explicit Installation(Engine& engine);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        Engine* previous_;
    };
};

} // namespace tavlin
