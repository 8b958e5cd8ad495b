/*
 * Shows a modal list of the listed application entries, lets the user narrow it by typing, and
 * returns the path of the one picked. The constructor turns the entries into Candidate records
 * sorted by name and adds one list item per candidate in that same order, so each item starts out
 * sharing its candidate's index. setFilter then ranks, hides and reorders the items by packing
 * rank and that index into orderRole, which the item's operator< sorts by. Choose, a double-click
 * or "Other…" sets chosen_ and accepts the dialog. The static choose refreshes the shared catalog
 * and waits for it before building the dialog.
 */
#include "actionediting/ApplicationChooserDialog.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <QCollator>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "actionediting/ApplicationInfo.h"
#include "actionediting/core/TypeAhead.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/ReturnKeys.h"
#include "platform/qt/ScreenFit.h"

namespace tavlin {
namespace {

// Holds the entry's path as a string; chooseCurrent reads it back as the answer.
constexpr int pathRole = Qt::UserRole + 1;
// Holds rank * count + index, where index is the candidate's place in name order; e.g. with 10
// items, rank 2 and index 3 give 23, and 23 % 10 gives back 3.
constexpr int orderRole = Qt::UserRole + 2; // how well it answers the filter, then its place by name

QString programOf(const xdg::ApplicationCatalog::Entry& entry) {
    // The last component of the executable path, e.g. /usr/bin/firefox gives firefox, so the
    // filter can find an entry by the program it starts.
    return QString::fromStdString(std::filesystem::path(entry.executable).filename().string());
}

// Looks its icon up only when it is first drawn: most entries never come on screen.
class ApplicationItem final : public QListWidgetItem {
public:
    ApplicationItem(const QString& name, std::string iconName, QListWidget* list)
        : QListWidgetItem(name, list), iconName_(std::move(iconName)) {}

    // data is const but caches: the first DecorationRole request resolves the icon from a bare
    // entry that carries only the icon name, and later requests return the stored QIcon.
    QVariant data(int role) const override {
        if (role == Qt::DecorationRole && !iconLoaded_) {
            xdg::ApplicationCatalog::Entry entry;
            entry.icon = iconName_;
            icon_ = ApplicationInfo::iconForEntry(entry);
            iconLoaded_ = true;
        }
        if (role == Qt::DecorationRole) return icon_;
        return QListWidgetItem::data(role);
    }
    // Used by QListWidget::sortItems; comparing orderRole alone orders items by rank and, within a
    // rank, by name, because the index part keeps the name order.
    bool operator<(const QListWidgetItem& other) const override {
        return data(orderRole).toInt() < other.data(orderRole).toInt();
    }

private:
    std::string iconName_;
    mutable QIcon icon_;
    mutable bool iconLoaded_ = false;
};

} // namespace

ApplicationChooserDialog::ApplicationChooserDialog(const std::vector<xdg::ApplicationCatalog::Entry>& entries, OtherChooser other,
                                                   QWidget* parent)
    : QDialog(parent), otherChooser_(std::move(other)) {
    setWindowTitle(QStringLiteral("Choose Application"));
    qt::keepOnScreen(this);
    setAccessibleName(QStringLiteral("Choose Application"));
    for (const auto& entry : entries) {
        // An entry marked as not listed gets no candidate and so no item.
        if (!entry.listed) continue;
        QString name = ApplicationInfo::nameForEntry(entry);
        // The newline between fields keeps a match from running from the end of one field into the
        // start of the next.
        const QString search =
            (name + QLatin1Char('\n') + QString::fromStdString(entry.id) + QLatin1Char('\n') + programOf(entry)).toCaseFolded();
        candidates_.push_back(
            {entry.path.string(), std::move(name), search, QString::fromStdString(entry.purpose).toCaseFolded(), entry.icon});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // stable_sort keeps catalog order among names the collator treats as equal; numeric mode puts
    // "App 2" before "App 10".
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [&collator](const Candidate& a, const Candidate& b) { return collator.compare(a.name, b.name) < 0; });

    auto* layout = new QVBoxLayout(this);
    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(QStringLiteral("Filter"));
    filter_->setAccessibleName(QStringLiteral("Filter"));
    filter_->setClearButtonEnabled(true);
    layout->addWidget(filter_);
    list_ = new QListWidget(this);
    list_->setAccessibleName(QStringLiteral("Applications"));
    list_->setIconSize(QSize(16, 16));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const auto& candidate : candidates_) {
        // Icons are looked up only when an item is first drawn.
        auto* item = new ApplicationItem(candidate.name, candidate.icon, list_);
        item->setData(pathRole, QString::fromStdString(candidate.path));
        item->setToolTip(qt::toolTipText(QString::fromStdString(candidate.path)));
        item->setData(Qt::AccessibleTextRole, candidate.name);
        // Before any filter, the rank is 0, so orderRole is just the item's row, which equals its
        // candidate's index.
        item->setData(orderRole, list_->count() - 1);
    }
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout();
    other_ = new QPushButton(QStringLiteral("Other…"), this);
    other_->setAccessibleName(QStringLiteral("Other…"));
    other_->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    choose_ = new QPushButton(QStringLiteral("Choose"), this);
    choose_->setAccessibleName(QStringLiteral("Choose"));
    choose_->setDefault(true);
    buttons->addWidget(other_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(choose_);
    layout->addLayout(buttons);
    resize(420, 480);

    // Down from the filter goes on into the list.
    filter_->installEventFilter(this);
    connect(filter_, &QLineEdit::textChanged, this, &ApplicationChooserDialog::setFilter);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { chooseCurrent(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    connect(choose_, &QPushButton::clicked, this, &ApplicationChooserDialog::chooseCurrent);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(other_, &QPushButton::clicked, this, &ApplicationChooserDialog::chooseOther);
    qt::returnPressesFocusedButton(*this);
    // Runs once so that Choose starts enabled only if the list already has a visible current item.
    updateButtons();
}

void ApplicationChooserDialog::setFilter(const QString& text) {
    const QString trimmed = text.trimmed();
    const QString folded = trimmed.toCaseFolded();
    const std::string typed = trimmed.toStdString();
    const int count = list_->count();
    // Updates stay off while items are hidden and re-sorted, so the list repaints once at the end.
    setUpdatesEnabled(false);
    // The exact name first, then names that start with it, then the rest that hold it anywhere
    // (name, id or program), then those whose purpose holds it, each in name order.
    for (int i = 0; i < count; ++i) {
        QListWidgetItem* item = list_->item(i);
        // After an earlier sort, row i no longer matches candidate i, so the index has to come
        // from the item; the modulo strips the rank that the last pass added.
        const int index = item->data(orderRole).toInt() % count;
        const Candidate& candidate = candidates_[static_cast<std::size_t>(index)];
        // An empty filter leaves every rank at 0: nothing is hidden and the list goes back to
        // plain name order.
        int rank = 0;
        if (!folded.isEmpty()) {
            const auto match = typeahead::match(candidate.name.toStdString(), typed);
            rank = match == typeahead::Match::exact        ? 0
                   : match == typeahead::Match::prefix     ? 1
                   : candidate.searchText.contains(folded) ? 2
                   : candidate.purpose.contains(folded)    ? 3
                                                           : 4;
        }
        item->setHidden(rank == 4);
        item->setData(orderRole, rank * count + index);
    }
    list_->sortItems();
    QListWidgetItem* firstShown = nullptr;
    for (int i = 0; i < count && !firstShown; ++i)
        if (!list_->item(i)->isHidden()) firstShown = list_->item(i);
    // A filter picks its best answer; without one, the choice so far stays.
    QListWidgetItem* current = list_->currentItem();
    // firstShown is null when every item is hidden, and setting it clears the current item.
    if (!folded.isEmpty() || !current || current->isHidden()) list_->setCurrentItem(firstShown);
    setUpdatesEnabled(true);
    if (list_->currentItem()) list_->scrollToItem(list_->currentItem());
    updateButtons();
}

bool ApplicationChooserDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != filter_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Other keys are not consumed and reach the line edit as usual; only a bare Down is taken.
    if (key->key() != Qt::Key_Down || key->modifiers() != Qt::NoModifier) return false;
    // Into the list, on its current item; a list that shows nothing keeps the focus here.
    QListWidgetItem* current = list_->currentItem();
    if (!current || current->isHidden()) {
        current = nullptr;
        for (int i = 0; i < list_->count() && !current; ++i)
            if (!list_->item(i)->isHidden()) current = list_->item(i);
        // Nothing is visible, so the event is still consumed and Down does nothing in the field.
        if (!current) return true;
        list_->setCurrentItem(current);
    }
    list_->setFocus(Qt::TabFocusReason);
    return true;
}

void ApplicationChooserDialog::updateButtons() {
    QListWidgetItem* current = list_->currentItem();
    // Choose is enabled only when there is a current item that the filter has not hidden.
    choose_->setEnabled(current && !current->isHidden());
}

void ApplicationChooserDialog::chooseCurrent() {
    QListWidgetItem* current = list_->currentItem();
    // Both double-click and Choose land here; a missing or hidden item does nothing, and the
    // dialog stays open.
    if (!current || current->isHidden()) return;
    chosen_ = current->data(pathRole).toString().toStdString();
    accept();
}

void ApplicationChooserDialog::chooseOther() {
    // With no OtherChooser, or when its panel returns nothing, the dialog stays open.
    auto path = otherChooser_ ? otherChooser_() : std::nullopt;
    if (!path) return;
    chosen_ = std::move(path);
    accept();
}

std::optional<std::string> ApplicationChooserDialog::choose(OtherChooser other) {
    auto& catalog = xdg::ApplicationCatalog::shared();
    // Kept only while the chooser is open: the catalog stays small in the idle launcher.
    const auto purposes = catalog.keepPurposes();
    // One fresh reading: what is installed now, with purposes.
    catalog.invalidate();
    // The reading runs on a thread of its own; events go on meanwhile.
    auto reading = std::make_shared<QEventLoop>();
    // Both are shared and captured by value, so the callback stays valid whenever it runs. If
    // whenCurrent calls it at once, read is already true and the loop is skipped; otherwise exec
    // waits until the callback quits it.
    auto read = std::make_shared<bool>(false);
    catalog.whenCurrent([reading, read] {
        *read = true;
        reading->quit();
    });
    if (!*read) reading->exec();
    ApplicationChooserDialog dialog(catalog.entries(), std::move(other));
    // Any result other than Accepted, including closing the window, counts as a cancel.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.chosenPath();
}

} // namespace tavlin
