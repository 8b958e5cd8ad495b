#pragma once

#include <QtWidgets/QDialog>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tavlin {

// The frame every sheet of both windows shares: a window-modal dialog with its title, the
// content the sheet supplies and the Save and Cancel pair. Escape and the close box cancel;
// Return and Enter press the focused button, and Save only while no button has the focus.
class SheetFrame : public QDialog {
public:
    struct Keys {
        // Save is the default button, so Return saves where no button has the focus; without
        // it no button is ever the default one and Return saves only from a focused Save.
        bool returnSaves = true;
        // Ctrl+S saves, as Save's tool tip says.
        bool controlSSaves = false;
    };

    SheetFrame(const QString& title, Keys keys, QWidget* parent);

    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    // What Save and its keys do.
    virtual void save() = 0;

    // The layout of the sheet's content, which scrolls where the screen is too short for it;
    // the buttons stay in view below it.
    QVBoxLayout* makeContent();
    // The row of buttons under the content: `leading` and a stretch, then Save (unless
    // `withSave` is false, as for a sheet that only shows) and Cancel, and a stretch after them
    // when `centred`. Placed below the content made by makeContent().
    QHBoxLayout* makeButtons(bool withSave, bool centred, QWidget* leading = nullptr);
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* makeButton(const QString& title);

    Keys keys_;
    QVBoxLayout* outer_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace tavlin
