/*
 * Starts a private Xvfb server, optionally splits its screen into RandR monitors with xrandr, then
 * runs openbox on it and waits until the window manager announces itself on the root window. After
 * that, the one Xlib connection in `display_` serves every method: it fakes keys and pointer
 * motion through XTest, creates and maps windows, asks the window manager to activate or iconify
 * them, and reads EWMH properties to see what it did. The window manager answers asynchronously,
 * so most actions poll with `pollUntil` until its state shows the wanted result.
 * `DisplayForChildren` briefly points DISPLAY at the server so that openbox starts there.
 */
#include "e2e/ManagedDisplay.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "e2e/AppDriver.h"
#include "e2e/XDriver.h"

namespace tavlin::e2e {
namespace {

// Asks for just the first item of the property; answers nothing when the request fails and unless
// exactly one 32-bit item of the requested type came back.
std::optional<unsigned long> windowProperty(Display* d, Window window, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 1, False, type, &actual, &format, &count, &remaining,
                           &data) != Success)
        return std::nullopt;
    std::optional<unsigned long> value;
    // Xlib returns 32-bit items as C longs in memory, so the item is read as an unsigned long.
    if (data && count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return value;
}

} // namespace

// Processes started between construction and destruction inherit the new DISPLAY, because the
// destructor puts the remembered value back.
DisplayForChildren::DisplayForChildren(const std::string& name) : previous_(std::getenv("DISPLAY")) {
    ::setenv("DISPLAY", name.c_str(), 1);
}

DisplayForChildren::~DisplayForChildren() { ::setenv("DISPLAY", previous_.c_str(), 1); }

std::unique_ptr<ManagedDisplay> ManagedDisplay::start(const AppHome& home, const std::string& screenSize,
                                                      const std::vector<Monitor>& monitors) {
    // The constructor is private, so `make_unique` cannot reach it.
    std::unique_ptr<ManagedDisplay> result(new ManagedDisplay);
    // Xvfb writes its display number once it accepts connections.
    int ends[2];
    // Close-on-exec keeps the read end out of the children; Xvfb is told to write its display
    // number to its descriptor 1, and the write end goes to that process.
    if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
    result->server_.emplace("Xvfb",
                            std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screenSize + "x24"},
                            home, "", ends[1]);
    ::close(ends[1]);
    // Reads one byte at a time, waiting up to 20 s each, until a newline, a timeout or end of
    // input: "1\n" gives the name ":1".
    std::string number;
    pollfd readable{ends[0], POLLIN, 0};
    char c = 0;
    while (::poll(&readable, 1, 20000) > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ends[0]);
    // Returning null destroys `result`, and with it the server already started.
    if (number.empty() || !(result->display_ = XOpenDisplay((":" + number).c_str()))) return nullptr;
    result->name_ = ":" + number;
    // The first monitor takes the server's one output ("screen"), whose monitor would cover the
    // whole screen otherwise; the others have none. The server keeps them while we are connected.
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Monitor& monitor = monitors[i];
        // Pixels to millimetres at 96 dpi (25.4 mm per inch), truncated: 1280 gives 325120 / 960 =
        // 338.
        const auto millimetres = [](int pixels) { return std::to_string(pixels * 254 / 960); };
        // xrandr's "width/mm x height/mm +x+y" form: 1280x800 at 0,0 gives "1280/338x800/211+0+0".
        const std::string geometry = std::to_string(monitor.width) + "/" + millimetres(monitor.width) + "x" +
                                     std::to_string(monitor.height) + "/" + millimetres(monitor.height) + "+" +
                                     std::to_string(monitor.x) + "+" + std::to_string(monitor.y);
        AppProcess xrandr("xrandr", {"-d", result->name_, "--setmonitor", monitor.name, geometry, i == 0 ? "screen" : "none"},
                          home, "");
        // Any status but 0, or no exit within 10 s, abandons the whole start.
        if (xrandr.waitForExit(std::chrono::seconds(10)) != std::optional<int>(0)) return nullptr;
    }
    {
        // The scope restores DISPLAY as soon as openbox has been launched.
        const DisplayForChildren on(result->name_);
        result->windowManager_.emplace("openbox", std::vector<std::string>{"--sm-disable"}, home, "");
    }
    Display* d = result->display_;
    // An EWMH window manager sets _NET_SUPPORTING_WM_CHECK on the root once it runs; up to 10 s
    // are allowed for that.
    const bool managed = pollUntil(
        [&] { return windowProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).has_value(); },
        std::chrono::seconds(10));
    return managed ? std::move(result) : nullptr;
}

ManagedDisplay::~ManagedDisplay() {
    if (display_) XCloseDisplay(display_);
    // The window manager is stopped before the server it runs on.
    windowManager_.reset();
    server_.reset();
}

bool ManagedDisplay::coverWithWindow() {
    Display* d = display_;
    // Black, and the size of the default screen.
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1280, 800, 0, 0, 0);
    XStoreName(d, window_, "Another program");
    XMapWindow(d, window_);
    XSync(d, False);
    return activate(window_);
}

bool ManagedDisplay::activate(unsigned long window) {
    Display* d = display_;
    const Window root = DefaultRootWindow(d);
    // The request is sent again every 50 ms until the window is both active and topmost in the
    // stacking order, for up to 10 s.
    return pollUntil(
        [&] {
            if (activeWindow() == window && activeWindowIsOnTop()) return true;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2; // as a task list asks
            // EWMH requests to the root must use these masks to reach the window manager.
            XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
            XSync(d, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return false;
        },
        std::chrono::seconds(10));
}

bool ManagedDisplay::iconifyActiveWindow() {
    Display* d = display_;
    const auto active = activeWindow();
    if (!active || *active == None) return false;
    // The window manager marks the client window iconic in its WM_STATE.
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    // XIconifyWindow sends the WM_CHANGE_STATE request; the window manager answers by writing
    // WM_STATE, whose first item is the state.
    XIconifyWindow(d, *active, DefaultScreen(d));
    XSync(d, False);
    return pollUntil([&] { return windowProperty(d, *active, "WM_STATE", wmState) == IconicState; }, std::chrono::seconds(10));
}

void ManagedDisplay::press(unsigned int xKeycode) {
    // CurrentTime sends the event without delay; XFlush pushes it out without waiting for a reply.
    XTestFakeKeyEvent(display_, xKeycode, True, CurrentTime);
    XFlush(display_);
}

void ManagedDisplay::release(unsigned int xKeycode) {
    XTestFakeKeyEvent(display_, xKeycode, False, CurrentTime);
    XFlush(display_);
}

bool ManagedDisplay::keyIsFree(unsigned int xKeycode, unsigned int xModifiers) {
    return tryKeyGrab(display_, xKeycode, xModifiers, false);
}

unsigned long ManagedDisplay::unmappedWindowAt(int x, int y, int width, int height) {
    // Never mapped, so the window manager takes no part; XSync makes the window exist on the
    // server before its id is handed out.
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, 0, 0xffffff);
    XSync(display_, False);
    return window;
}

std::optional<unsigned long> ManagedDisplay::openWindowAt(int x, int y, int width, int height) {
    Display* d = display_;
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, 0, 0xffffff);
    // Placed by the user, as far as the window manager knows: it stays there.
    XSizeHints hints{};
    // User-given position and size tell the window manager not to place the window itself.
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(d, window, &hints);
    XStoreName(d, window, "Another program");
    XMapWindow(d, window);
    XSync(d, False);
    // The window counts as placed once it is viewable and its centre, in root coordinates, lies
    // inside the rectangle asked for: for 100,100 at 200x100 the centre must fall within x
    // 100..299 and y 100..199, which leaves room for a shift by the frame.
    const bool placed = pollUntil([&] {
        XWindowAttributes attributes{};
        int rootX = 0, rootY = 0;
        Window child = None;
        if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable ||
            !XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &rootX, &rootY, &child))
            return false;
        const int middleX = rootX + attributes.width / 2, middleY = rootY + attributes.height / 2;
        return middleX >= x && middleX < x + width && middleY >= y && middleY < y + height;
    });
    if (!placed) return std::nullopt;
    return window;
}

void ManagedDisplay::nameActiveWindow(unsigned long window) {
    Display* d = display_;
    // The root property is written directly, so the window manager may overwrite it with its own
    // idea of the active window.
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
    XSync(d, False);
}

void ManagedDisplay::movePointer(int x, int y) {
    // Screen -1 moves the pointer on the current screen.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
}

std::optional<WindowGeometry> ManagedDisplay::shownInputWindow(pid_t pid) { return shownInputWindowOn(display_, pid); }

std::optional<WindowGeometry> ManagedDisplay::shownIndicatorWindow(pid_t pid) { return shownIndicatorWindowOn(display_, pid); }

std::optional<unsigned long> ManagedDisplay::activeWindow() {
    return windowProperty(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
}

std::optional<pid_t> ManagedDisplay::activeProcess() {
    const auto window = activeWindow();
    if (!window || *window == None) return std::nullopt;
    // Without a _NET_WM_PID on the active window there is no process to answer.
    const auto pid = windowProperty(display_, *window, "_NET_WM_PID", XA_CARDINAL);
    if (!pid) return std::nullopt;
    return static_cast<pid_t>(*pid);
}

bool ManagedDisplay::activeWindowIsOnTop() {
    Display* d = display_;
    const auto active = activeWindow();
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // _NET_CLIENT_LIST_STACKING lists the clients bottom to top, with up to 4096 of them read
    // here.
    if (!active || XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False), 0, 4096, False,
                                      XA_WINDOW, &actual, &format, &count, &remaining, &data) != Success)
        return false;
    // The last entry is the topmost window.
    const bool onTop = data && format == 32 && count > 0 && reinterpret_cast<unsigned long*>(data)[count - 1] == *active;
    if (data) XFree(data);
    return onTop;
}

std::string ManagedDisplay::activeWindowName() {
    const auto active = activeWindow();
    char* name = nullptr;
    // No active window or no WM_NAME gives an empty title.
    if (!active || *active == None || !XFetchName(display_, *active, &name) || !name) return {};
    std::string result(name);
    XFree(name);
    return result;
}

bool ManagedDisplay::activeWindowFitsTheScreen() {
    Display* d = display_;
    const auto active = activeWindow();
    XWindowAttributes window{}, root{};
    if (!active || *active == None || !XGetWindowAttributes(d, *active, &window) ||
        !XGetWindowAttributes(d, DefaultRootWindow(d), &root))
        return false;
    int x = 0, y = 0;
    Window child = None;
    // The client area's top-left corner in root coordinates; the frame lies outside it by the
    // extents.
    XTranslateCoordinates(d, *active, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    // Left, right, top and bottom.
    long extents[4] = {0, 0, 0, 0};
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, *active, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &actual, &format,
                           &count, &remaining, &data) != Success ||
        !data || count != 4) {
        if (data) XFree(data);
        return false;
    }
    for (int i = 0; i < 4; ++i) extents[i] = reinterpret_cast<long*>(data)[i];
    XFree(data);
    // Every edge, with the frame added, must be inside the root: at 10,30 with 1000x744 and
    // extents 1,1,25,1 on a 1280x800 root, the left edge is 9, the top 5, the right 1011 and the
    // bottom 775, so it fits.
    return x - extents[0] >= 0 && y - extents[2] >= 0 && x + window.width + extents[1] <= root.width &&
           y + window.height + extents[3] <= root.height;
}

bool ManagedDisplay::activeWindowMinimumFitsTheScreen() {
    Display* d = display_;
    const auto active = activeWindow();
    XWindowAttributes root{};
    XSizeHints hints{};
    long supplied = 0;
    if (!active || *active == None || !XGetWindowAttributes(d, DefaultRootWindow(d), &root) ||
        !XGetWMNormalHints(d, *active, &hints, &supplied))
        return false;
    // A window without a minimum-size hint counts as fitting.
    return !(hints.flags & PMinSize) || (hints.min_width <= root.width && hints.min_height <= root.height);
}

} // namespace tavlin::e2e
