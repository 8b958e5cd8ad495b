// The input window and the indicator on the X server of $DISPLAY, with and without a compositing
// manager: their shape as the server holds it.
// Qt before Xlib: Xlib's macros (Status, Bool...) break Qt's headers.
#include <QtGui/QRegion>
#include <QtGui/qguiapplication_platform.h>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "platform/qt/QtIndicatorWindow.h"
#include "platform/qt/QtInputWindow.h"

#include "platform/x11/X11TestSupport.h"

#include <functional>
#include <optional>
#include <string>

#include <X11/extensions/shape.h>

namespace tavlin::qt {
namespace {

QApplication& xcbApplication() {
    static QApplication* application = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
        static int argc = 1;
        static char name[] = "tavlin-floating-window-tests";
        static char* argv[] = {name, nullptr};
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        return new QApplication(argc, argv);
    }();
    return *application;
}

// Content of a fixed size, whatever the fonts.
class Block : public QWidget {
public:
    explicit Block(QSize size) : size_(size) {}
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

private:
    QSize size_;
};

class FloatingWindowsX11Test : public testing::XServerTest {
protected:
    void SetUp() override {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        xcbApplication();
    }
    void TearDown() override {
        setCompositor(false);
        XServerTest::TearDown();
    }

    // A window of ours takes the screen's compositing manager selection, as a compositor does
    // when it starts, or gives it up again by going away.
    void setCompositor(bool running) {
        if (running == (compositor_ != 0)) return;
        Display* d = display();
        if (running) {
            compositor_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
            const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
            XSetSelectionOwner(d, XInternAtom(d, name.c_str(), False), compositor_, CurrentTime);
        } else {
            XDestroyWindow(d, compositor_);
            compositor_ = 0;
        }
        XSync(d, False);
    }

    // The window's bounding shape on the server, in its own pixels; nothing when it has none.
    std::optional<QRegion> shapeOf(QWidget& window) const {
        XSync(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display(), False);
        const auto id = static_cast<Window>(window.winId());
        int boundingShaped = 0, clipShaped = 0, x = 0, y = 0, cx = 0, cy = 0;
        unsigned int width = 0, height = 0, cw = 0, ch = 0;
        if (!XShapeQueryExtents(display(), id, &boundingShaped, &x, &y, &width, &height, &clipShaped, &cx, &cy, &cw, &ch) ||
            !boundingShaped)
            return std::nullopt;
        int count = 0, ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(display(), id, ShapeBounding, &count, &ordering);
        QRegion region;
        for (int i = 0; i < count; ++i)
            region += QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
        if (rectangles) XFree(rectangles);
        return region;
    }

    Window compositor_ = 0;
};

// Without a compositor the clear corners would show black: the server gets the rounded outline,
// checked again at every showing, as a compositor may come and go meanwhile.
TEST_F(FloatingWindowsX11Test, WithoutACompositorTheWindowsAreCutToTheirRoundedOutline) {
    QtIndicatorWindow indicator([] { return 0.0; });
    QtInputWindow inputWindow;
    inputWindow.setContent(new Block(QSize(300, 120)));
    struct Floating {
        const char* name;
        QWidget& window;
        std::function<void()> show, hide;
    };
    const Floating windows[] = {
        {"indicator", indicator, [&] { indicator.show("⌘"); }, [&] { indicator.orderOut(); }},
        {"input window", inputWindow, [&] { inputWindow.makeKeyAndOrderFront(); }, [&] { inputWindow.orderOut(); }},
    };
    for (const Floating& floating : windows) {
        for (const bool compositor : {false, true, false}) {
            SCOPED_TRACE(std::string(floating.name) + (compositor ? " with a compositor" : " without a compositor"));
            setCompositor(compositor);
            floating.show();
            const auto shape = shapeOf(floating.window);
            const QRect all = floating.window.rect();
            if (compositor) {
                EXPECT_FALSE(shape) << "translucency is enough";
            } else {
                ASSERT_TRUE(shape);
                for (const QPoint corner : {all.topLeft(), all.topRight(), all.bottomLeft(), all.bottomRight()})
                    EXPECT_FALSE(shape->contains(corner)) << corner.x() << "," << corner.y();
                EXPECT_TRUE(shape->contains(all.center()));
                // The outline, not a token of it: the middle row is shown across most of the width.
                EXPECT_GT(shape->intersected(QRect(0, all.center().y(), all.width(), 1)).boundingRect().width(),
                          all.width() * 3 / 4);
            }
            floating.hide();
        }
    }
}

// While its content shows nothing the input window stays mapped, one pixel high, to hold the
// keyboard: without a compositor not even that line shows.
TEST_F(FloatingWindowsX11Test, WithoutACompositorAnEmptyInputWindowShowsNothing) {
    QtInputWindow inputWindow;
    inputWindow.setContent(new Block(QSize(0, 0)));
    inputWindow.makeKeyAndOrderFront();
    const auto shape = shapeOf(inputWindow);
    ASSERT_TRUE(shape);
    EXPECT_TRUE(shape->intersected(inputWindow.rect()).isEmpty());
    inputWindow.orderOut();
}

} // namespace
} // namespace tavlin::qt
