#pragma once

#include <QtCore/QRect>
#include <QtGui/QRegion>

class QScreen;

// What the floating windows (the input window and the leader-key indicator) learn from the
// window system each time they are shown. On X11 each answer costs a few round trips on Qt's own
// connection; off X11 (the tests' offscreen platform) Qt alone answers.
namespace tavlin::qt {

// The screen the user works on: the one holding most of the active window (_NET_ACTIVE_WINDOW),
// or the pointer's when no window is active or the active one is not shown, or the primary
// screen. Null only without any screen.
QScreen* mainScreen();

// The screen holding most of a rectangle in the window system's own pixels; null when it lies
// on none. Qt keeps a screen's top-left in those pixels and divides its size by the scale.
QScreen* screenHoldingMostOf(const QRect& nativeRect);

// Whether a compositing manager runs: one owns the _NET_WM_CM_S<screen> selection. Without one the
// server shows a translucent window's clear pixels black. True off X11.
bool compositingManagerRuns();

// The same question, sent when made and its answer read at first need: requests sent meanwhile
// (a keyboard grab, where the pointer is) share one wait with it, and a session's key waits for
// none of them apart.
class CompositingManagerQuestion {
public:
    CompositingManagerQuestion();
    ~CompositingManagerQuestion();
    CompositingManagerQuestion(const CompositingManagerQuestion&) = delete;
    CompositingManagerQuestion& operator=(const CompositingManagerQuestion&) = delete;
    bool answer();

private:
    unsigned int sequence_ = 0;
    bool asked_ = false;
    bool runs_ = true;
};

// The area of a rounded rectangle, for a window's mask (the window system draws no partial
// pixel of it: a pixel is in or out).
QRegion roundedRegion(const QRect& rect, double radius);

// A mask that shows nothing of a window. An empty region would take the mask away instead, so
// this one lies just outside the window.
QRegion nothingShown();

} // namespace tavlin::qt
