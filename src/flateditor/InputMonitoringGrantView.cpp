/*
 * Explains input monitoring in a fixed-width dialog with a button to grant it and a Done button.
 * Each non-spontaneous show asks `ListenEventAccess` whether access is already granted. If it is,
 * the grant button shows a granted text and is disabled; otherwise it shows the grant text and is
 * enabled. Pressing grant stores a request and closes the dialog. The request runs on a later
 * event-loop turn after the hide, when the dialog is off screen. Done only closes.
 */
#include "flateditor/InputMonitoringGrantView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "flateditor/ListenEventAccess.h"
#include "platform/qt/PeopleWordsQt.h"
#include "platform/qt/ReturnKeys.h"
#include "platform/qt/ScreenFit.h"

namespace tavlin::flateditor {
namespace {

QLabel* paragraph(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

} // namespace

InputMonitoringGrantView::InputMonitoringGrantView(QWidget* parent) : QDialog(parent) {
    setWindowTitle(words::qt(words::inputMonitoring));
    setAccessibleName(windowTitle());
    setFixedWidth(371);
    setMinimumHeight(471);
    qt::keepOnScreen(this);
    // The text scrolls on a short screen; Done stays in view below it.
    auto* outer = new QVBoxLayout(this);
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* text = new QWidget(scroller);
    scroller->setWidget(text);
    outer->addWidget(scroller, 1);
    auto* layout = new QVBoxLayout(text);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(17);
    const auto& paragraphs = words::inputMonitoringParagraphs;
    // The first paragraph sits above the grant button and all the others below it, in array order.
    layout->addWidget(paragraph(this, words::qt(paragraphs[0])));
    grantButton_ = new QPushButton(words::qt(words::grantInputMonitoring), this);
    grantButton_->setAutoDefault(false);
    grantButton_->setAccessibleName(grantButton_->text());
    layout->addWidget(grantButton_, 0, Qt::AlignLeft);
    for (std::size_t i = 1; i < std::size(paragraphs); ++i) layout->addWidget(paragraph(this, words::qt(paragraphs[i])));
    layout->addStretch(1);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    doneButton_ = new QPushButton(QStringLiteral("Done"), this);
    doneButton_->setAutoDefault(false);
    doneButton_->setAccessibleName(doneButton_->text());
    bottom->addWidget(doneButton_);
    outer->addLayout(bottom);

    connect(grantButton_, &QPushButton::clicked, this, &InputMonitoringGrantView::grantAccess);
    connect(doneButton_, &QPushButton::clicked, this, &QDialog::accept);
    qt::returnPressesFocusedButton(*this);
}

void InputMonitoringGrantView::refreshAccessState() {
    const auto& access = ListenEventAccess::shared();
    // A missing `preflight` function counts as not granted.
    isListenEventAccessEnabled_ = access.preflight && access.preflight();
    grantButton_->setText(isListenEventAccessEnabled_ ? words::qt(words::inputMonitoringGranted)
                                                      : words::qt(words::grantInputMonitoring));
    grantButton_->setAccessibleName(grantButton_->text());
    grantButton_->setEnabled(!isListenEventAccessEnabled_);
}

void InputMonitoringGrantView::grantAccess() {
    // Nothing is requested yet: the request is stored and only run from `runDidDisappearHandler`
    // once the dialog has hidden.
    didDisappearHandler_ = [] {
        const auto& access = ListenEventAccess::shared();
        if (access.request) access.request();
    };
    accept();
}

void InputMonitoringGrantView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows, which come from the window system, do not re-read the access state.
    if (!event->spontaneous()) refreshAccessState();
}

void InputMonitoringGrantView::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // As with showing, only a hide caused by the program, such as `accept`, runs the stored
    // handler.
    if (!event->spontaneous()) runDidDisappearHandler();
}

void InputMonitoringGrantView::runDidDisappearHandler() {
    // Moved out and cleared first, so a second hide finds nothing and the request runs at most
    // once per grant press.
    auto handler = std::move(didDisappearHandler_);
    didDisappearHandler_ = nullptr;
    // On the next turn: the sheet is off screen by then, and may already be deleted.
    if (handler) QTimer::singleShot(0, QCoreApplication::instance(), std::move(handler));
}

} // namespace tavlin::flateditor
