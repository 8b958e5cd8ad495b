/*
 * Edits the list of applications in which the program is disabled. The working list and its
 * selection live in `state_`. Every edit (the path chooser, Remove, a click or key on a
 * suggestion) calls one `state_` method and then `rebuildList`, which redraws the list from
 * `state_` and restores the selection. Nothing is written to settings until Done, which stores the
 * list and closes the dialog only when the store succeeds. The suggestion group and its handlers
 * are built only when suggested paths are passed in.
 */
#include "flateditor/DisabledApplicationsView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "actionediting/ApplicationInfo.h"
#include "actionediting/PathChooser.h"
#include "actionediting/SheetGroup.h"
#include "flateditor/RowComposeSheet.h"
#include "flateditor/SymbolIcons.h"
#include "model/Settings.h"
#include "platform/qt/FocusRing.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/ReturnKeys.h"
#include "platform/qt/ScreenFit.h"

namespace tavlin::flateditor {
namespace {

// Role under which each item keeps its path; click, key and selection handling read the path back
// from here.
constexpr int pathRole = Qt::UserRole + 1;

// Name and path as plain text: either may hold anything, markup included.
QListWidgetItem* applicationItem(const std::string& path, bool withTooltip) {
    const QString qpath = QString::fromStdString(path);
    // Two-line item: the application's name, then its full path.
    auto* item = new QListWidgetItem(ApplicationInfo::icon(path), ApplicationInfo::name(path) + QStringLiteral("\n") + qpath);
    item->setData(pathRole, qpath);
    item->setData(Qt::AccessibleTextRole, item->text());
    // Only the disabled list asks for tooltips; suggestion items are built without one.
    if (withTooltip) item->setToolTip(qt::toolTipText(qpath));
    return item;
}

QListWidget* plainList(QWidget* parent, const QString& name) {
    auto* list = new QListWidget(parent);
    list->setAccessibleName(name);
    list->setIconSize(QSize(16, 16));
    list->setTextElideMode(Qt::ElideMiddle);
    qt::showFocusRing(*list);
    return list;
}

} // namespace

DisabledApplicationsView::DisabledApplicationsView(std::vector<std::string> disabledApplications,
                                                   const std::vector<std::string>& suggestedDisabledApplicationPaths,
                                                   QWidget* parent)
    : QDialog(parent), state_(std::move(disabledApplications)) {
    setWindowTitle(QStringLiteral("Disable in these applications"));
    qt::keepOnScreen(this);
    setAccessibleName(QStringLiteral("Disable in these applications"));
    // The lists scroll on a short screen; the buttons stay in view below them.
    auto* outer = new QVBoxLayout(this);
    auto* content = new QWidget();
    // Stretch 1 gives the scroll area the spare height. The button row is added to `outer` after
    // it, so it sits outside the scrolled part.
    outer->addWidget(new qt::ScreenFitScrollArea(content, this), 1);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* disabledBox = new SheetGroup(QStringLiteral("Disable in these applications:"), this);
    auto* disabledLayout = disabledBox->contentLayout();
    applicationList_ = plainList(disabledBox, QStringLiteral("Disable in these applications:"));
    applicationList_->setSelectionMode(QAbstractItemView::SingleSelection);
    applicationList_->setMinimumSize(371, 71);
    disabledLayout->addWidget(applicationList_);
    layout->addWidget(disabledBox);

    // With no suggestions, no suggestion list, click handler or event filter is set up.
    if (!suggestedDisabledApplicationPaths.empty()) {
        const QString title = QStringLiteral("Recent applications for suggestion:\n(click to add to the list above)");
        auto* suggestionBox = new SheetGroup(title, this);
        auto* suggestionLayout = suggestionBox->contentLayout();
        suggestionList_ = plainList(suggestionBox, title);
        // Suggestions are not selected; a click goes straight to `addSuggestion` through the
        // `itemClicked` connection below.
        suggestionList_->setSelectionMode(QAbstractItemView::NoSelection);
        suggestionList_->setMinimumHeight(171);
        for (const auto& path : suggestedDisabledApplicationPaths) suggestionList_->addItem(applicationItem(path, false));
        suggestionLayout->addWidget(suggestionList_);
        layout->addWidget(suggestionBox);
        connect(suggestionList_, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { addSuggestion(item->data(pathRole).toString().toStdString()); });
        // Return or Space adds the current suggestion, as a click does.
        suggestionList_->installEventFilter(this);
    }

    auto* buttons = new QHBoxLayout();
    addButton_ = new QToolButton(this);
    setSymbol(addButton_, "plus");
    addButton_->setText(QStringLiteral("Add"));
    addButton_->setAccessibleName(QStringLiteral("Add application"));
    removeButton_ = new QToolButton(this);
    setSymbol(removeButton_, "minus");
    removeButton_->setText(QStringLiteral("Remove"));
    removeButton_->setAccessibleName(QStringLiteral("Remove application"));
    doneButton_ = new QPushButton(QStringLiteral("Done"), this);
    // Not auto-default, so Return is not sent to Done merely because it is the dialog's default
    // button; Return handling comes from `returnPressesFocusedButton` at the end of the
    // constructor.
    doneButton_->setAutoDefault(false);
    doneButton_->setAccessibleName(QStringLiteral("Done"));
    buttons->addWidget(addButton_);
    buttons->addWidget(removeButton_);
    buttons->addStretch(1);
    buttons->addWidget(doneButton_);
    outer->addLayout(buttons);

    connect(addButton_, &QToolButton::clicked, this, &DisabledApplicationsView::addApplication);
    connect(removeButton_, &QToolButton::clicked, this, &DisabledApplicationsView::removeSelectedApplication);
    connect(doneButton_, &QPushButton::clicked, this, &DisabledApplicationsView::saveAndDismiss);
    // Only user changes reach this handler, because `rebuildList` blocks the list's signals. A row
    // of -1, or one past the paths, leaves `state_.selectedPath` as it was but still refreshes the
    // buttons.
    connect(applicationList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && static_cast<std::size_t>(row) < state_.applicationPaths.size())
            state_.selectedPath = state_.applicationPaths[static_cast<std::size_t>(row)];
        updateButtons();
    });
    qt::returnPressesFocusedButton(*this);
    rebuildList();
}

void DisabledApplicationsView::rebuildList() {
    // Keeps `clear` and `setCurrentRow` from firing `currentRowChanged`, which would write back
    // into `state_` while it is being shown.
    const QSignalBlocker block(applicationList_);
    applicationList_->clear();
    int selected = -1;
    for (std::size_t i = 0; i < state_.applicationPaths.size(); ++i) {
        applicationList_->addItem(applicationItem(state_.applicationPaths[i], true));
        // First matching path wins; with no match `selected` stays -1 and the list has no current
        // row.
        if (selected < 0 && state_.selectedPath == state_.applicationPaths[i]) selected = static_cast<int>(i);
    }
    applicationList_->setCurrentRow(selected);
    updateButtons();
}

// Remove follows `state_`'s selection, so after `rebuildList` it matches whatever selection
// `state_` kept.
void DisabledApplicationsView::updateButtons() { removeButton_->setEnabled(state_.selectedPath.has_value()); }

void DisabledApplicationsView::addApplication() {
    const auto path = choosePath(PathChooserKind::application, state_.chooserDirectory(), rowEditorRules);
    // A cancelled chooser returns no path and leaves both the state and the list untouched.
    if (!path) return;
    state_.addChosen(*path);
    rebuildList();
}

void DisabledApplicationsView::removeSelectedApplication() {
    state_.removeSelected();
    rebuildList();
}

void DisabledApplicationsView::addSuggestion(const std::string& path) {
    state_.addSuggestion(path);
    rebuildList();
}

void DisabledApplicationsView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Opened from the keyboard as often as not: the focus shows from the start. Qt takes the
    // mark from a window each time it shows.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

bool DisabledApplicationsView::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the suggestion list are handled here; everything else goes on to
    // `QDialog`.
    if (watched == suggestionList_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QListWidgetItem* current = suggestionList_->currentItem();
        // Return, keypad Enter and Space each add the current suggestion. The event is consumed by
        // returning true, so the list does not handle the same key again.
        if (current && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            addSuggestion(current->data(pathRole).toString().toStdString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DisabledApplicationsView::saveAndDismiss() {
    // A list that could not be saved stays in the sheet, beside the alert that says why.
    if (settings::storeStringListPreference(settings::keys::disabledApplications, state_.pathsToStore())) accept();
}

} // namespace tavlin::flateditor
