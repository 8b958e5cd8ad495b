// The floor of a key's path to its command for a hot-key daemon: grab the X key code given (no
// modifiers, in every lock state) and start `command url` with posix_spawn on each press.
// tavlin_large_tree_key_path runs it beside the application.
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include <spawn.h>

#include <X11/Xlib.h>

extern char** environ;

int main(int argc, char** argv) {
    Display* display = argc > 3 ? XOpenDisplay(nullptr) : nullptr;
    if (!display) return 1;
    std::signal(SIGCHLD, SIG_IGN); // no zombies, nothing to wait for
    const Window root = DefaultRootWindow(display);
    const auto keycode = static_cast<KeyCode>(std::atoi(argv[1]));
    for (const unsigned int locks : {0u, static_cast<unsigned int>(LockMask), static_cast<unsigned int>(Mod2Mask),
                                     static_cast<unsigned int>(Mod2Mask | LockMask)})
        XGrabKey(display, keycode, locks, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    char* arguments[] = {argv[2], argv[3], nullptr};
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress) {
            pid_t child = 0;
            posix_spawnp(&child, argv[2], nullptr, nullptr, arguments, environ);
        }
    }
}
