#pragma once

#include <QtWidgets/QScrollArea>

class QWidget;

namespace tavlin::qt {

// A scroll area that asks for its content's whole minimum and hinted size, and its height for a
// width, so the window holding it keeps its usual size on a screen with room; on one without,
// keepOnScreen() caps the window and the content scrolls.
class ScreenFitScrollArea final : public QScrollArea {
public:
    explicit ScreenFitScrollArea(QWidget* content, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool viewportEvent(QEvent* event) override;
};

enum class FirstPlacement { windowManager, centred };

// Keeps a top-level window within the free area of its screen: each time it is shown, or moves
// to another screen, its minimum and its size are capped to that area less the window manager's
// frame, and it is moved so that the frame lies wholly on the screen. With `centred`, its first
// showing centres it on the screen.
void keepOnScreen(QWidget* window, FirstPlacement placement = FirstPlacement::windowManager);

} // namespace tavlin::qt
