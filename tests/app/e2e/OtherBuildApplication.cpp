// An application library of another build than the executable's: it tells whether it was handed
// an early start, and whether control+option+T (the tests' leader key) is free to grab, and ends.

#include <cstdio>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

int refusal = Success;

int recordRefusal(Display*, XErrorEvent* event) {
    refusal = event->error_code;
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const char* tavlinBuildIdentity() noexcept { return "another build"; }

extern "C" __attribute__((visibility("default"))) int tavlinRunApplicationAfterEarlyStart(int, char**, void* early) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    XSetErrorHandler(recordRefusal);
    XGrabKey(display, XKeysymToKeycode(display, XK_t), ControlMask | Mod1Mask, DefaultRootWindow(display), False, GrabModeAsync,
             GrabModeAsync);
    XSync(display, False);
    std::printf("handed an early start: %s; leader key free: %s\n", early ? "yes" : "no", refusal == Success ? "yes" : "no");
    XCloseDisplay(display);
    return 0;
}
