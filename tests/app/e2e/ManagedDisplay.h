#pragma once

// An X server of its own with a window manager (openbox) on it: what a desktop does with
// activation requests shows only under a window manager, and one on the shared server would
// change what every other test sees. Xlib stays out of this header (see XDriver.h).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/AppDriver.h"
#include "e2e/XDriver.h"

using XDisplay = struct _XDisplay;

namespace tavlin::e2e {

// Processes started while it lives run on that display.
class DisplayForChildren {
public:
    explicit DisplayForChildren(const std::string& name);
    ~DisplayForChildren();

private:
    std::string previous_;
};

class ManagedDisplay {
public:
    // A part of the screen that the window system calls a monitor (RandR 1.5).
    struct Monitor {
        std::string name;
        int x = 0, y = 0, width = 0, height = 0;
    };

    // Null when Xvfb or openbox cannot be started. The screen is `screenSize` ("WxH") pixels;
    // with `monitors` (set through xrandr before openbox starts), split into those.
    static std::unique_ptr<ManagedDisplay> start(const AppHome& home, const std::string& screenSize = "1280x800",
                                                 const std::vector<Monitor>& monitors = {});
    ~ManagedDisplay();

    // ":N", for $DISPLAY.
    const std::string& name() const { return name_; }
    // Maps a window of another program and has the window manager activate it, over every
    // other window; answers whether it became the active one.
    bool coverWithWindow();
    // Has the window manager activate another program's window, as a task list asks; answers
    // whether it became the active one.
    bool activate(unsigned long window);
    // Has the window manager iconify the active window, as its minimise button does; answers
    // whether it became iconic.
    bool iconifyActiveWindow();
    // Maps another program's window where it asks to be; nothing when it was not mapped there.
    std::optional<unsigned long> openWindowAt(int x, int y, int width, int height);
    // A window made where it asks to be and never mapped, as one on another desktop is not.
    unsigned long unmappedWindowAt(int x, int y, int width, int height);
    // Leaves no window active, as on an empty desktop.
    void clearActiveWindow() { nameActiveWindow(0); }
    // Names the window active on the root, behind the window manager's back.
    void nameActiveWindow(unsigned long window);
    void movePointer(int x, int y);
    // The application's input window (showing something) and leader-key indicator, when mapped.
    std::optional<WindowGeometry> shownInputWindow(pid_t pid);
    std::optional<WindowGeometry> shownIndicatorWindow(pid_t pid);
    // Keys typed through XTest, to whatever window has the focus.
    void press(unsigned int xKeycode);
    void release(unsigned int xKeycode);
    // Whether no client holds a passive grab of the key with these X modifiers: tries one of its
    // own and lets go at once.
    bool keyIsFree(unsigned int xKeycode, unsigned int xModifiers);
    // The process of the active window, and whether that window is the topmost one.
    std::optional<pid_t> activeProcess();
    bool activeWindowIsOnTop();
    // The active window's title, and whether the whole of it, the window manager's frame
    // included, lies on the screen.
    std::string activeWindowName();
    bool activeWindowFitsTheScreen();
    // Whether the active window asks the window manager for no more than the screen.
    bool activeWindowMinimumFitsTheScreen();

private:
    ManagedDisplay() = default;
    std::optional<unsigned long> activeWindow();

    std::string name_;
    std::optional<AppProcess> server_;
    std::optional<AppProcess> windowManager_;
    XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
};

} // namespace tavlin::e2e
