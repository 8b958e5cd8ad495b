/*
 * Shows a short text on a blue pill at the top-left of the main screen and hides it while the
 * pointer is over it. show() reads the compositing answer and the screen, sets height_ through
 * pillHeight(), sizes the font and window from it, and starts a timer; height_ stays fixed until
 * the next show(). Each tick updateHovering() compares the pointer with the geometry, then
 * reshapes and repaints; paintEvent() draws nothing while hovering. orderOut() stops the timer and
 * hides.
 */
#include "platform/qt/QtIndicatorWindow.h"

#include <cmath>

#include <QtGui/QCursor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>

#include "platform/base/Diagnostics.h"
#include "platform/qt/FloatingWindowSurroundings.h"

namespace tavlin::qt {

namespace {
constexpr double heightWithoutScreen = 20;
// Below this the text is unreadable; a screen without a top panel computes about -1.
constexpr double leastReadableHeight = 10;
// Input passes through this window, so it gets no enter or leave events: the pointer is polled
// instead.
constexpr int hoverPollMilliseconds = 100;
} // namespace

QtIndicatorWindow::QtIndicatorWindow(std::function<double()> heightPercent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      heightPercent_(std::move(heightPercent)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("tavlin indicator"));
    hoverPoll_.setInterval(hoverPollMilliseconds);
    connect(&hoverPoll_, &QTimer::timeout, this, [this] { updateHovering(); });
}

double QtIndicatorWindow::pillHeight(const QScreen* screen, double heightPercent) {
    if (!screen) {
        diag::printLine(diag::Category::session, "");
        return heightWithoutScreen;
    }
    const QRect frame = screen->geometry();
    double height;
    // Zero or a non-finite percentage follows the top panel: a panel 32 pixels high gives (32 - 1)
    // * 0.8 = 24.8.
    if (heightPercent == 0 || !std::isfinite(heightPercent)) {
        const double topPanel = screen->availableGeometry().y() - frame.y();
        height = (topPanel - 1) * 0.8;
    } else {
        // For example 3 percent of a 1080-pixel screen gives 32.4.
        height = heightPercent * frame.height() / 100;
    }
    // Written negated so that a NaN height also falls back.
    if (!(height >= leastReadableHeight)) return heightWithoutScreen;
    return std::min(height, double(frame.height()));
}

void QtIndicatorWindow::show(const std::string& text) {
    // A compositing manager may have come or gone since the last time; asked first, so that its
    // answer comes back with those that find the screen.
    CompositingManagerQuestion compositing;
    QScreen* screen = mainScreen();
    text_ = QString::fromStdString(text);
    // Without a percentage callback, 0 selects the top-panel height.
    height_ = pillHeight(screen, heightPercent_ ? heightPercent_() : 0);
    QFont font = this->font();
    // The text is 0.618 of the pill's height, at least one pixel: 24.8 gives 15.
    font.setPixelSize(std::max(1, int(std::lround(0.618 * height_))));
    setFont(font);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text_);
    const double margin = 0.1 * height_;
    // The height added to the text's width holds the two round ends, each half as wide as the pill
    // is high; with height 20 and text 50 wide this gives 74 by 24.
    const QSize size(int(std::ceil(textWidth + height_ + 2 * margin)), int(std::ceil(height_ + 2 * margin)));
    const QPoint topLeft = screen ? screen->geometry().topLeft() : QPoint(0, 0);
    setGeometry(QRect(topLeft, size));
    hovering_ = false;
    shaped_ = !compositing.answer();
    updateShape();
    QWidget::show();
    raise();
    update();
    hoverPoll_.start();
}

QRectF QtIndicatorWindow::pillRect() const {
    const double margin = 0.1 * height_;
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

// Hovering hides the pill: with a mask, by showing none of it, as a clear one would be black.
void QtIndicatorWindow::updateShape() {
    if (!shaped_) {
        clearMask();
        return;
    }
    // A radius of half the height makes each end a half circle.
    setMask(hovering_ ? nothingShown() : roundedRegion(pillRect().toRect(), 0.5 * height_));
}

void QtIndicatorWindow::orderOut() {
    hoverPoll_.stop();
    hovering_ = false;
    hide();
}

void QtIndicatorWindow::updateHovering() {
    // A hidden window never counts as hovered, even with the pointer where it was.
    const bool hovering = isVisible() && geometry().contains(QCursor::pos());
    if (hovering == hovering_) return;
    hovering_ = hovering;
    if (shaped_) updateShape();
    update();
}

void QtIndicatorWindow::paintEvent(QPaintEvent*) {
    // With translucency and no mask this leaves the window clear while hovered.
    if (hovering_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = pillRect();
    const QColor blue(0, 122, 255);
    if (shaped_) {
        // The mask cuts the outline; a soft edge inside it would blend towards black.
        painter.fillRect(rect(), blue);
    } else {
        QPainterPath path;
        path.addRoundedRect(pill, 0.5 * height_, 0.5 * height_);
        painter.fillPath(path, blue);
    }
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text_);
}

} // namespace tavlin::qt
