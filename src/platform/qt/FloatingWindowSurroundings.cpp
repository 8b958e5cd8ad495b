#include "platform/qt/FloatingWindowSurroundings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/qguiapplication_platform.h>

// Xlib after Qt: its macros break Qt's headers.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace tavlin::qt {

namespace {

// Replies of xcb, freed with it; a failed request (a window that is gone) gives none.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

// Qt's own connection: xcb hands errors back with the reply, so a window that vanishes between
// two requests ends nothing.
struct X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = 0;
    xcb_atom_t compositingManager = 0;
};

xcb_atom_t internedAtom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    const auto reply = owned(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : 0;
}

// The atoms are asked for together, once.
const X11* x11() {
    static const std::optional<X11> x11 = []() -> std::optional<X11> {
        auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!native || !native->display() || !native->connection()) return std::nullopt;
        Display* display = native->display();
        X11 result;
        result.connection = native->connection();
        result.root = static_cast<xcb_window_t>(DefaultRootWindow(display));
        const std::string active = "_NET_ACTIVE_WINDOW";
        const std::string manager = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
        const auto activeCookie = xcb_intern_atom(result.connection, 0, active.size(), active.c_str());
        const auto managerCookie = xcb_intern_atom(result.connection, 0, manager.size(), manager.c_str());
        result.activeWindow = internedAtom(result.connection, activeCookie);
        result.compositingManager = internedAtom(result.connection, managerCookie);
        return result;
    }();
    return x11 ? &*x11 : nullptr;
}

// The active window's frame in the window system's pixels, when one is shown.
std::optional<QRect> activeWindowFrame() {
    const X11* x = x11();
    if (!x || !x->activeWindow) return std::nullopt;
    xcb_connection_t* connection = x->connection;
    const auto property = owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, x->root, x->activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4) return std::nullopt;
    const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(property.get()));
    if (window == XCB_NONE) return std::nullopt;
    // Asked together: one wait for the three.
    const auto attributesCookie = xcb_get_window_attributes(connection, window);
    const auto geometryCookie = xcb_get_geometry(connection, window);
    const auto originCookie = xcb_translate_coordinates(connection, window, x->root, 0, 0);
    const auto attributes = owned(xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
    const auto geometry = owned(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    const auto origin = owned(xcb_translate_coordinates_reply(connection, originCookie, nullptr));
    // A window on another desktop or minimised may stay the active one: it is not where the user looks.
    if (!attributes || !geometry || !origin || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

} // namespace

QScreen* screenHoldingMostOf(const QRect& nativeRect) {
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const QRect native(logical.topLeft(), logical.size() * screen->devicePixelRatio());
        const QRect common = native.intersected(nativeRect);
        const qint64 area = qint64(common.width()) * common.height();
        if (!common.isEmpty() && area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

QScreen* mainScreen() {
    if (const auto frame = activeWindowFrame()) {
        if (QScreen* screen = screenHoldingMostOf(*frame)) return screen;
    }
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
    return QGuiApplication::primaryScreen();
}

bool compositingManagerRuns() { return CompositingManagerQuestion().answer(); }

CompositingManagerQuestion::CompositingManagerQuestion() {
    const X11* x = x11();
    if (!x || !x->compositingManager) return;
    sequence_ = xcb_get_selection_owner(x->connection, x->compositingManager).sequence;
    asked_ = true;
}

CompositingManagerQuestion::~CompositingManagerQuestion() {
    if (asked_) xcb_discard_reply(x11()->connection, sequence_);
}

bool CompositingManagerQuestion::answer() {
    if (!asked_) return runs_;
    asked_ = false;
    const auto owner = owned(
        xcb_get_selection_owner_reply(x11()->connection, xcb_get_selection_owner_cookie_t{sequence_}, nullptr));
    runs_ = owner && owner->owner != XCB_NONE;
    return runs_;
}

// Row by row, each pixel kept when its middle lies inside the corner's circle; a polygon would
// leave stray pixels where it rounds its points.
QRegion roundedRegion(const QRect& rect, double radius) {
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2.0);
    const int cornerRows = int(std::ceil(radius));
    QRegion region(rect.adjusted(0, cornerRows, 0, -cornerRows));
    for (int row = 0; row < cornerRows; ++row) {
        const double fromCentre = radius - (row + 0.5);
        const int inset = int(std::lround(radius - std::sqrt(std::max(0.0, radius * radius - fromCentre * fromCentre))));
        const int width = rect.width() - 2 * inset;
        if (width <= 0) continue;
        region += QRect(rect.left() + inset, rect.top() + row, width, 1);
        region += QRect(rect.left() + inset, rect.bottom() - row, width, 1);
    }
    return region;
}

QRegion nothingShown() { return QRegion(-1, -1, 1, 1); }

} // namespace tavlin::qt
