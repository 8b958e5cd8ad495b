/*
 * Builds the frame every sheet shares. The constructor titles the dialog, makes it window-modal,
 * keeps it on screen and makes Return press the focused button. A subclass calls makeContent() and
 * then makeButtons(): the button row joins the outer layout only when makeContent() has already
 * made it. Save's click and Ctrl+S both reach the subclass's save(), and Cancel rejects the
 * dialog.
 */
#include "actionediting/SheetFrame.h"

#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/ReturnKeys.h"
#include "platform/qt/ScreenFit.h"

namespace tavlin {

SheetFrame::SheetFrame(const QString& title, Keys keys, QWidget* parent) : QDialog(parent), keys_(keys) {
    setWindowTitle(title);
    setAccessibleName(title);
    // Window-modal blocks only the parent window, not the rest of the application.
    setWindowModality(Qt::WindowModal);
    qt::keepOnScreen(this);
    qt::returnPressesFocusedButton(*this);
}

void SheetFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Sheets open from the keyboard as often as not: their focus shows from the start, not only
    // once Tab has moved it. Qt takes the mark from a window each time it shows.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

QPushButton* SheetFrame::makeButton(const QString& title) {
    auto* button = new QPushButton(title, this);
    button->setAccessibleName(title);
    // A focused button does not become the default on its own, so Save is the default only where
    // setDefault makes it so.
    button->setAutoDefault(false);
    return button;
}

QVBoxLayout* SheetFrame::makeContent() {
    outer_ = new QVBoxLayout(this);
    auto* content = new QWidget();
    // A stretch factor of 1 gives the scroll area all spare height, so the button row below keeps
    // its natural size.
    outer_->addWidget(new qt::ScreenFitScrollArea(content, this), 1);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QHBoxLayout* SheetFrame::makeButtons(bool withSave, bool centred, QWidget* leading) {
    auto* bar = new QHBoxLayout();
    if (outer_) outer_->addLayout(bar);
    if (leading) bar->addWidget(leading);
    // Without `leading`, this zero-factor stretch and the one added when centred share the spare
    // width, centring the buttons. With `leading`, factor 1 takes all of it, so the buttons sit at
    // the right.
    bar->addStretch(leading ? 1 : 0);
    if (withSave) {
        saveButton_ = makeButton(QStringLiteral("Save"));
        saveButton_->setDefault(keys_.returnSaves);
        connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
        if (keys_.controlSSaves) {
            const QKeySequence keys(Qt::CTRL | Qt::Key_S);
            // The native text of the sequence, such as "Ctrl+S" here, is shown as Save's tool tip.
            saveButton_->setToolTip(keys.toString(QKeySequence::NativeText));
            saveButton_->setAccessibleDescription(saveButton_->toolTip());
            // The shortcut belongs to the dialog, so Ctrl+S works whichever widget in the sheet
            // has the focus.
            connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { save(); });
        }
        bar->addWidget(saveButton_);
    }
    cancelButton_ = makeButton(QStringLiteral("Cancel"));
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(cancelButton_);
    if (centred) bar->addStretch();
    return bar;
}

} // namespace tavlin
