#include "platform/qt/ScreenFit.h"

#include <algorithm>
#include <optional>

#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

namespace tavlin::qt {
namespace {

// The window manager frames a window only once it is on screen; until then the frame it gave
// another of ours stands for it.
QMargins frameOfAnotherWindow(const QWidget* except) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == except || !widget->isVisible() || !widget->windowHandle() ||
            (widget->windowFlags() & Qt::X11BypassWindowManagerHint))
            continue;
        if (const QMargins frame = widget->windowHandle()->frameMargins(); !frame.isNull()) return frame;
    }
    return {};
}

class ScreenKeeper final : public QObject {
public:
    ScreenKeeper(QWidget* window, FirstPlacement placement) : QObject(window), window_(window), placement_(placement) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous()) fit();
            break;
        case QEvent::ScreenChangeInternal:
            if (window_->isVisible()) fit();
            break;
        case QEvent::WindowActivate:
            // The window manager's own frame is known once the window is on screen.
            if (!framed_ && window_->windowHandle() && !window_->windowHandle()->frameMargins().isNull()) fit();
            break;
        default: break;
        }
        return false;
    }

private:
    void fit() {
        const QScreen* screen = window_->screen();
        if (!screen) return;
        const QWindow* handle = window_->windowHandle();
        framed_ = handle && !handle->frameMargins().isNull();
        const QMargins frame = framed_ ? handle->frameMargins() : frameOfAnotherWindow(window_);
        // The frame too goes within the free area: the window alone as tall as the area would
        // reach past the screen's bottom by the height of its title bar.
        const QRect available = screen->availableGeometry();
        const QSize room = available.size().shrunkBy(frame);

        // What the window asks for of itself, before any cap of ours. One that fits keeps its
        // minimum as it was, so the layout goes on setting it as the content changes.
        const QSize own = cappedFrom_ ? (layoutSetMinimum_ ? QSize() : *cappedFrom_) : window_->minimumSize();
        const QSize natural =
            (window_->layout() ? window_->layout()->totalMinimumSize() : window_->minimumSizeHint()).expandedTo(own);
        if (room.expandedTo(natural) == room) {
            if (cappedFrom_) uncap();
        } else {
            if (!cappedFrom_) {
                cappedFrom_ = window_->minimumSize();
                // A minimum the layout gave is not one the window set: the layout takes it up again.
                layoutSetMinimum_ = window_->layout() && window_->layout()->sizeConstraint() == QLayout::SetDefaultConstraint &&
                                    *cappedFrom_ == window_->layout()->totalMinimumSize();
            }
            window_->setMinimumSize(natural.boundedTo(room));
        }
        const QSize size = window_->size().boundedTo(room).expandedTo(window_->minimumSize());
        if (size != window_->size()) window_->resize(size);

        // A window the window manager has still to place is left to it: it places one that
        // fits on the screen.
        const bool centre = placement_ == FirstPlacement::centred && !placed_;
        const bool positioned = placed_ || window_->testAttribute(Qt::WA_Moved) || window_->windowType() == Qt::Dialog ||
                                window_->windowType() == Qt::Sheet;
        placed_ = true;
        if (!centre && !positioned) return;
        QRect placed(window_->frameGeometry().topLeft(), size.grownBy(frame));
        if (centre) placed.moveCenter(available.center());
        const int x = std::clamp(placed.x(), available.left(),
                                 std::max(available.left(), available.right() + 1 - placed.width()));
        const int y = std::clamp(placed.y(), available.top(),
                                 std::max(available.top(), available.bottom() + 1 - placed.height()));
        if (centre || QPoint(x, y) != window_->frameGeometry().topLeft()) window_->move(x, y);
    }

    // Gives the window back the minimum it had, set as it was: by the window, or by its layout,
    // which then goes on following the content.
    void uncap() {
        if (layoutSetMinimum_) {
            window_->setMinimumSize(0, 0);
            window_->layout()->invalidate();
            window_->layout()->activate();
        } else {
            window_->setMinimumSize(*cappedFrom_);
        }
        cappedFrom_.reset();
    }

    QWidget* window_;
    FirstPlacement placement_;
    // The minimum the window had before we capped it, and whether its layout had set it.
    std::optional<QSize> cappedFrom_;
    bool layoutSetMinimum_ = false;
    bool framed_ = false;
    bool placed_ = false;
};

} // namespace

ScreenFitScrollArea::ScreenFitScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The content's controls take the focus and the keys, not the frame around them.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWidget(content);
}

QSize ScreenFitScrollArea::minimumSizeHint() const {
    if (!widget()) return QScrollArea::minimumSizeHint();
    return widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
}

QSize ScreenFitScrollArea::sizeHint() const {
    if (!widget()) return QScrollArea::sizeHint();
    return widget()->sizeHint().expandedTo(minimumSizeHint());
}

bool ScreenFitScrollArea::hasHeightForWidth() const { return widget() && widget()->hasHeightForWidth(); }

int ScreenFitScrollArea::heightForWidth(int width) const {
    // Without a frame the content is as wide as we are.
    return hasHeightForWidth() ? std::max(widget()->heightForWidth(width), minimumSizeHint().height()) : -1;
}

bool ScreenFitScrollArea::viewportEvent(QEvent* event) {
    // The content's sizes changed: so did ours.
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::viewportEvent(event);
}

void keepOnScreen(QWidget* window, FirstPlacement placement) { new ScreenKeeper(window, placement); }

} // namespace tavlin::qt
