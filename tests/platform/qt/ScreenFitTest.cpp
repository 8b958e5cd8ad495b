#include <gtest/gtest.h>

#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/ScreenFit.h"
#include "support/QtTestApplication.h"

namespace tavlin::qt {
namespace {

// A window whose content asks for `minimum`, scrolled when the screen caps it.
struct Window {
    explicit Window(QSize minimum, FirstPlacement placement) {
        content->setMinimumSize(minimum);
        auto* layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroller);
        keepOnScreen(&widget, placement);
    }
    QWidget widget;
    QWidget* content = new QWidget();
    ScreenFitScrollArea* scroller = new ScreenFitScrollArea(content);
};

// Too big for the screen in either direction, or not at all, wherever it was put: the window
// asks for no more than the free area, lies on it, and what does not fit scrolls; one that fits
// keeps what its content asks for.
TEST(ScreenFitTest, AWindowAsksForNoMoreThanTheScreenAndLiesOnIt) {
    test::offscreenApplication();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QSize minimum;
        QPoint at;
        FirstPlacement placement;
    };
    const Case cases[] = {
        {{300, 200}, {50, 60}, FirstPlacement::windowManager},
        {{300, 200}, {-40, 5000}, FirstPlacement::windowManager},
        {{300, 200}, {0, 0}, FirstPlacement::centred},
        {{available.width() + 200, 300}, {-80, -160}, FirstPlacement::windowManager},
        {{400, available.height() + 300}, {100, 100}, FirstPlacement::windowManager},
        {{available.width() * 2, available.height() * 2}, {0, 0}, FirstPlacement::centred},
    };
    for (const Case& c : cases) {
        const auto name = testing::Message() << c.minimum.width() << "x" << c.minimum.height();
        Window window(c.minimum, c.placement);
        window.widget.move(c.at);
        window.widget.resize(c.minimum + QSize(100, 100));
        window.widget.show();
        const QSize room = available.size().shrunkBy(window.widget.windowHandle()->frameMargins());
        const QSize wanted = c.minimum.boundedTo(room);
        EXPECT_EQ(window.widget.minimumSize(), wanted) << name;
        EXPECT_TRUE(available.contains(window.widget.frameGeometry())) << name;
        if (c.placement == FirstPlacement::centred) {
            EXPECT_LE((window.widget.frameGeometry().center() - available.center()).manhattanLength(), 2) << name;
        }
        const bool tall = c.minimum.height() > room.height(), wide = c.minimum.width() > room.width();
        EXPECT_EQ(window.scroller->verticalScrollBar()->maximum() > 0, tall) << name;
        EXPECT_EQ(window.scroller->horizontalScrollBar()->maximum() > 0, wide) << name;
        QSize fitting = c.minimum;
        if (tall || wide) {
            // With content that fits, shown again as on a bigger screen, it is no longer capped.
            fitting = QSize(300, 200);
            window.content->setMinimumSize(fitting);
            QCoreApplication::processEvents();
            window.widget.hide();
            window.widget.show();
            EXPECT_EQ(window.widget.minimumSize(), fitting) << name;
        }
        // Uncapped, the minimum still follows the content.
        window.content->setMinimumSize(fitting + QSize(10, 10));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.widget.minimumSize() == fitting + QSize(10, 10); })) << name;
    }
}

} // namespace
} // namespace tavlin::qt
