/*
 * Shows every stored key-binding row in one list, grouped under section header items, with command
 * buttons and shortcuts for new, edit, duplicate and delete, plus the disabled-applications,
 * input-monitoring and settings buttons. `render` rebuilds the model from the stored rows into
 * `sections_`, which the row delegate reads through the pointer it was given. Store, key-name and
 * application-name changes arrive through observers and are merged by `schedule` into one deferred
 * full render or a cheaper `renameApplications`. The selection is held as a row id,
 * `selectedRowID_`, and is put back after each rebuild. Editing opens a row sheet whose result
 * comes back to `rowSaved`.
 */
#include "flateditor/SettingsContentView.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "engine/ui/MarkdownText.h"
#include "flateditor/DisabledApplicationsView.h"
#include "flateditor/FlatListCommands.h"
#include "flateditor/InputMonitoringGrantView.h"
#include "flateditor/KeysAndActionRowView.h"
#include "flateditor/ListenEventAccess.h"
#include "flateditor/RowTexts.h"
#include "flateditor/SectionHeader.h"
#include "flateditor/SymbolIcons.h"
#include "model/KeyNames.h"
#include "model/Settings.h"
#include "platform/base/Diagnostics.h"
#include "platform/qt/FocusRing.h"
#include "platform/qt/HeaderlessTreeView.h"
#include "platform/qt/PeopleWordsQt.h"
#include "platform/qt/ReturnKeys.h"

namespace tavlin::flateditor {
namespace {

using Role = KeysAndActionRowView::Role;
using Kind = KeysAndActionRowView::Kind;

// One handler shared by every view, set through `setOpenSettingsHandler`.
std::function<void()>& openSettingsHandler() {
    static std::function<void()> handler;
    return handler;
}

// Turns markdown into HTML, reads it back as plain text and collapses the whitespace, e.g. a
// two-line description becomes one line with a single space.
QString plainDescription(const std::string& text) {
    InertTextDocument document;
    document.setHtml(markdownHtml(text));
    return document.toPlainText().simplified();
}

// The row's keys, a space, then the action text. Rich action texts are reduced to plain text
// first.
QString rowText(const FlatKeysAndActionRow& row) {
    const ActionText action = actionText(row.action);
    const QString actionString = action.rich ? plainDescription(action.text) : QString::fromStdString(action.text);
    return QString::fromStdString(rowKeysText(row)) + QLatin1Char(' ') + actionString;
}

// A row of the list. Its fixed roles are answered from what it keeps rather than stored as
// values: a list of thousands of rows would otherwise grow each item's values one role at a
// time, most of the cost of drawing the list the first time.
class RowItem final : public QStandardItem {
public:
    RowItem(const QString& text, int section, int row, QString id)
        : QStandardItem(text), section_(section), row_(row), id_(std::move(id)) {}

    // The four fixed roles come from the fields, and the accessible text repeats the display text.
    // Everything else, including the check state and the display text itself, goes to the stored
    // values.
    QVariant data(int role) const override {
        switch (role) {
        case Role::kindRole: return static_cast<int>(Kind::row);
        case Role::sectionRole: return section_;
        case Role::rowRole: return row_;
        case Role::rowIDRole: return id_;
        case Qt::AccessibleTextRole: return text();
        default: return QStandardItem::data(role);
        }
    }

private:
    int section_, row_;
    QString id_;
};

// `help` serves as the tooltip, the text and the accessible description.
QToolButton* commandButton(QWidget* parent, const std::string& symbol, const QString& help, const QString& accessibleName) {
    auto* button = new QToolButton(parent);
    setSymbol(button, symbol);
    button->setToolTip(help);
    button->setText(help);
    button->setAccessibleName(accessibleName);
    button->setAccessibleDescription(help);
    button->setAutoRaise(false);
    return button;
}

QPushButton* textButton(QWidget* parent, const QString& title) {
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(title);
    // Not auto-default, so Return in the view does not go to this button unless it has focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

void SettingsContentView::setOpenSettingsHandler(std::function<void()> handler) { openSettingsHandler() = std::move(handler); }

SettingsContentView::SettingsContentView(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Key bindings"));
    auto* layout = new QVBoxLayout(this);

    model_ = new QStandardItemModel(this);
    list_ = new qt::HeaderlessTreeView(this);
    list_->setAccessibleName(QStringLiteral("Key bindings"));
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    // Lets the view take one row's height for all rows instead of measuring each, which matters
    // for long lists; headers and rows share that height.
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMinimumHeight(284);
    qt::showFocusRing(*list_);
    list_->setModel(model_);
    // The delegate keeps a pointer to `sections_`, so `sections_` must be replaced before
    // `rowsChanged` tells the delegate to reread it.
    rowView_ = new KeysAndActionRowView(&sections_, list_);
    list_->setItemDelegate(rowView_);
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);

    auto* bar = new QHBoxLayout();
    auto* commands = new QWidget(this);
    commands->setFixedWidth(120);
    auto* commandLayout = new QHBoxLayout(commands);
    commandLayout->setContentsMargins(0, 0, 0, 0);
    commandLayout->setSpacing(0);
    newButton_ = commandButton(commands, "plus", QStringLiteral("New"), QStringLiteral("New"));
    deleteButton_ = commandButton(commands, "minus", QStringLiteral("Delete"), QStringLiteral("Delete"));
    editButton_ = commandButton(commands, "square.and.pencil", QStringLiteral("Edit"), QStringLiteral("Edit"));
    duplicateButton_ = commandButton(commands, "doc.on.doc", QStringLiteral("New with selected row"),
                                     QStringLiteral("New with selected row"));
    for (QToolButton* button : {newButton_, deleteButton_, editButton_, duplicateButton_}) commandLayout->addWidget(button);
    bar->addWidget(commands);
    disabledApplicationsButton_ = textButton(this, QStringLiteral("Disable in these applications"));
    bar->addWidget(disabledApplicationsButton_);
    bar->addStretch(1);
    inputMonitoringButton_ = textButton(this, words::qt(words::grantInputMonitoring));
    bar->addWidget(inputMonitoringButton_);
    openSettingsButton_ = textButton(this, QStringLiteral("Open Settings"));
    bar->addWidget(openSettingsButton_);
    layout->addLayout(bar);

    connect(newButton_, &QToolButton::clicked, this, &SettingsContentView::newRow);
    connect(deleteButton_, &QToolButton::clicked, this, &SettingsContentView::deleteRow);
    connect(editButton_, &QToolButton::clicked, this, &SettingsContentView::editRow);
    connect(duplicateButton_, &QToolButton::clicked, this, &SettingsContentView::newRowWithSelected);
    connect(disabledApplicationsButton_, &QPushButton::clicked, this, &SettingsContentView::showDisabledApplications);
    connect(inputMonitoringButton_, &QPushButton::clicked, this, &SettingsContentView::showInputMonitoringGrant);
    // Calls the handler when one is set; otherwise it only writes a diagnostic line.
    connect(openSettingsButton_, &QPushButton::clicked, this, [] {
        if (openSettingsHandler()) openSettingsHandler()();
        else diag::printLine(diag::Category::editor, "");
    });

    // Command is Control in windows here. A disabled button's shortcut does nothing.
    const auto shortcut = [this](const QKeySequence& keys, QToolButton* button, QWidget* scope) {
        auto* action = new QShortcut(keys, scope);
        // The view's shortcuts fire anywhere inside it. Those scoped to the list fire only while
        // the list itself has focus.
        action->setContext(scope == this ? Qt::WidgetWithChildrenShortcut : Qt::WidgetShortcut);
        connect(action, &QShortcut::activated, button, [button] {
            if (button->isEnabled()) button->click();
        });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_N), newButton_, this);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_D), duplicateButton_, this);
    // Return edits only from the list: on a focused button it presses that button.
    shortcut(QKeySequence(Qt::Key_Return), editButton_, list_);
    shortcut(QKeySequence(Qt::Key_Enter), editButton_, list_);
    shortcut(QKeySequence(Qt::Key_Backspace), deleteButton_, this);
    shortcut(QKeySequence(Qt::Key_Delete), deleteButton_, this);
    qt::returnPressesFocusedButton(*this);

    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SettingsContentView::selectionChanged);
    connect(model_, &QStandardItemModel::itemChanged, this, &SettingsContentView::itemChanged);
    connect(list_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on a header finds no row and does nothing. Otherwise the row is selected
        // first, so `editRow` edits the row clicked.
        const FlatKeysAndActionRow* row = rowView_->rowAt(index);
        if (!row) return;
        selectRow(row->id);
        editRow();
    });

    store_ = settings::appGroupStore();
    const QPointer<SettingsContentView> self(this);
    // Sessions store their own values in the same suite: only a change of the rows is drawn.
    observer_ = store_->addObserver([self] {
        // Compares the stored text with the text last rendered: equal text means some other value
        // changed, and the list is left alone.
        if (self && self->store_->string(settings::keys::flatKeysAndActionRows) != self->renderedRowsText_)
            self->scheduleRender();
    });
    namesObserver_ = NotificationCenter::local().addObserver(std::string(words::applicationNamesDidChange),
                                                             [self](const Notification&) {
                                                                 if (self) self->scheduleNames();
                                                             });
    // The badges name keys as the keyboard layout does: it may change while the list shows.
    keyNamesObserver_ = NotificationCenter::local().addObserver(std::string(keyNamesDidChange), [self](const Notification&) {
        if (self) self->scheduleRender();
    });
    // The first drawing happens at construction, before any observer has fired.
    render();
}

SettingsContentView::~SettingsContentView() {
    if (store_) store_->removeObserver(observer_);
    NotificationCenter::local().removeObserver(namesObserver_);
    NotificationCenter::local().removeObserver(keyNamesObserver_);
}

void SettingsContentView::scheduleRender() { schedule(Pending::everything); }

void SettingsContentView::scheduleNames() { schedule(Pending::names); }

void SettingsContentView::schedule(Pending what) {
    // Keeps the larger request, so `everything` wins over `names`. Only the first request since
    // the last run posts a timer: names then everything in one turn gives a single render.
    const Pending was = std::exchange(pending_, std::max(pending_, what));
    if (was != Pending::nothing) return;
    // A zero-delay single shot runs once the current events are done. With `this` as context it is
    // dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        const Pending what = std::exchange(pending_, Pending::nothing);
        if (what == Pending::everything) render();
        else renameApplications();
    });
}

void SettingsContentView::render() {
    // The reading the configuration's generation made of the same text, and the text itself.
    const auto stored = settings::storedFlatKeysAndActionRows();
    // Replaced before the model is rebuilt, so the delegate and the new items index the same
    // sections.
    sections_ = groupRows(stored->rows);
    renderedRowsText_ = stored->text;
    ++renders_;
    rowView_->rowsChanged();
    rowView_->fitBadgeColumn(list_->font());
    {
        // The view must see the reset; only the selection's signals are held back.
        const QSignalBlocker blockSelection(list_->selectionModel());
        // Makes `itemChanged` ignore the check states set during the rebuild, which would
        // otherwise be written back to the store.
        rendering_ = true;
        model_->clear();
        QStandardItem* root = model_->invisibleRootItem();
        // All items are collected and appended in one call rather than one at a time.
        QList<QStandardItem*> items;
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            const Section& section = sections_[s];
            const SectionHeader sectionHeader(section.sectionAppScope);
            auto* header = new QStandardItem(sectionHeader.accessibleText());
            header->setData(QString::fromStdString(sectionHeader.symbolName()), Role::symbolRole);
            // Not enabled: keyboard moves and clicks pass over headers.
            header->setFlags(Qt::NoItemFlags);
            header->setData(static_cast<int>(Kind::header), Role::kindRole);
            header->setData(static_cast<int>(s), Role::sectionRole);
            header->setData(header->text(), Qt::AccessibleTextRole);
            items.append(header);
            for (std::size_t r = 0; r < section.rows.size(); ++r) {
                const auto& row = section.rows[r];
                auto* item = new RowItem(rowText(row), static_cast<int>(s), static_cast<int>(r),
                                         QString::fromStdString(row.id.string()));
                // User-checkable: a toggle by the user reaches `itemChanged`, which stores the
                // row's enabled flag.
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setCheckState(row.enabled ? Qt::Checked : Qt::Unchecked);
                items.append(item);
            }
        }
        root->appendRows(items);
        // Runs under the blocker, so `selectionChanged` does not rederive the id; `updateButtons`
        // below covers the buttons instead.
        restoreSelection();
        rendering_ = false;
    }
    list_->viewport()->update();
    updateButtons();
}

// Only the texts that name applications change: the headers' and those of the rows whose
// action names one in its own text. The items stay, and with them the selection and the place.
void SettingsContentView::renameApplications() {
    // Expects one item per section plus one per row, e.g. two sections of 3 and 4 rows give 9. Any
    // other count means the rows changed shape, and a full render follows.
    std::size_t items = sections_.size();
    for (const Section& section : sections_) items += section.rows.size();
    if (static_cast<std::size_t>(model_->rowCount()) != items) {
        render();
        return;
    }
    rowView_->applicationsChanged();
    // `setText` emits `itemChanged`; this flag keeps those emissions from reaching the store.
    rendering_ = true;
    int item = 0;
    for (const Section& section : sections_) {
        QStandardItem* header = model_->item(item++);
        const QString title = SectionHeader(section.sectionAppScope).accessibleText();
        if (header->text() != title) {
            header->setText(title);
            header->setData(title, Qt::AccessibleTextRole);
        }
        for (const auto& row : section.rows) {
            QStandardItem* rowItem = model_->item(item++);
            const auto path = row.action.kind.applicationPath();
            // Rows with their own description, or whose action names no application path, keep
            // their text.
            if (row.action.actionDescription || !path || path->empty()) continue;
            if (const QString text = rowText(row); rowItem->text() != text) rowItem->setText(text);
        }
    }
    rendering_ = false;
    list_->viewport()->update();
}

bool SettingsContentView::eventFilter(QObject* watched, QEvent* event) {
    // The badges' column is measured in the list's font; the list lays itself out again after.
    if (watched == list_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        rowView_->fitBadgeColumn(list_->font());
    return QWidget::eventFilter(watched, event);
}

void SettingsContentView::restoreSelection() {
    // Clears, then selects the first item with the kept id and scrolls to it. When no item has
    // that id, nothing is selected but the id is kept.
    list_->selectionModel()->clearSelection();
    if (!selectedRowID_) return;
    const QString id = QString::fromStdString(selectedRowID_->string());
    for (int i = 0; i < model_->rowCount(); ++i) {
        const QModelIndex index = model_->index(i, 0);
        if (index.data(Role::rowIDRole).toString() != id) continue;
        list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        list_->scrollTo(index);
        return;
    }
}

void SettingsContentView::selectionChanged() {
    const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
    // The selection is empty, an id is kept, and the current index is not a row: the selection is
    // put back. An empty selection otherwise forgets the id.
    if (selected.isEmpty() && selectedRowID_ && !rowView_->rowAt(list_->currentIndex())) {
        // A click beside the rows keeps the selection, as headers cannot be selected.
        const QSignalBlocker block(list_->selectionModel());
        restoreSelection();
    } else if (selected.isEmpty()) {
        selectedRowID_.reset();
    } else if (const auto id = Uuid::fromString(selected.front().data(Role::rowIDRole).toString().toStdString())) {
        selectedRowID_ = *id;
    }
    updateButtons();
}

void SettingsContentView::updateButtons() {
    // Only whether there is a selection counts: a selected row that has gone leaves them on.
    const bool selected = selectedRowID_.has_value();
    deleteButton_->setEnabled(selected);
    editButton_->setEnabled(selected);
    duplicateButton_->setEnabled(selected);
    // The button's text shows whether input monitoring is already granted, and its accessible name
    // follows.
    inputMonitoringButton_->setText(isListenEventAccessEnabled_ ? words::qt(words::inputMonitoringGranted)
                                                                : words::qt(words::grantInputMonitoring));
    inputMonitoringButton_->setAccessibleName(inputMonitoringButton_->text());
}

void SettingsContentView::itemChanged(QStandardItem* item) {
    // Changes made by `render` or `renameApplications` are not user edits.
    if (rendering_) return;
    const FlatKeysAndActionRow* row = rowView_->rowAt(item->index());
    if (!row) return;
    const bool enabled = item->checkState() == Qt::Checked;
    // Any item change that leaves the check as stored, such as a text change, writes nothing.
    if (enabled == row->enabled) return;
    FlatKeysAndActionRow changed = *row;
    changed.enabled = enabled;
    // Passes the row as shown together with the changed copy.
    updateStoredRow(changed, *row);
    // When nothing was stored (the row has gone), the check box still shows what is stored.
    scheduleRender();
}

void SettingsContentView::selectRow(const Uuid& rowID) {
    selectedRowID_ = rowID;
    // Blocked, so `selectionChanged` does not rederive the id just set.
    const QSignalBlocker block(list_->selectionModel());
    restoreSelection();
    updateButtons();
}

void SettingsContentView::present(const std::optional<RowComposeSheet::ChangeKind>& change) {
    // When no change is available, no sheet opens.
    if (!change) return;
    const QPointer<SettingsContentView> self(this);
    // The sheet can outlive this view, so the result is delivered only while the view still
    // exists.
    RowComposeSheet::present(*change, [self](const std::optional<FlatKeysAndActionRow>& row) {
        if (self) self->rowSaved(row);
    });
}

void SettingsContentView::newRow() { present(newRowChange()); }

void SettingsContentView::editRow() { present(editRowChange(selectedRowID_)); }

void SettingsContentView::newRowWithSelected() { present(newRowWithSelectedChange(selectedRowID_)); }

void SettingsContentView::deleteRow() {
    // Deletion works from the selected id, and the store change triggers the rerender that removes
    // the row.
    flateditor::deleteRow(selectedRowID_);
    // The store's observer renders the list again; until then the selection is the successor.
    const QSignalBlocker block(list_->selectionModel());
    restoreSelection();
    updateButtons();
}

void SettingsContentView::rowSaved(const std::optional<FlatKeysAndActionRow>& row) {
    // A saved row becomes the selection. With no row, the selection and the buttons are cleared.
    if (row) selectRow(row->id);
    else {
        selectedRowID_.reset();
        const QSignalBlocker block(list_->selectionModel());
        restoreSelection();
        updateButtons();
    }
}

void SettingsContentView::refreshInputMonitoring() {
    const auto& access = ListenEventAccess::shared();
    // A missing preflight function counts as not granted.
    isListenEventAccessEnabled_ = access.preflight && access.preflight();
    updateButtons();
}

void SettingsContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Read at each show, since the grant can change while the window is hidden.
    refreshInputMonitoring();
}

// The observer may start or stop while the list is up (the leader keys load after the window
// shows, the sheet turns it on): the label is read again whenever the window comes to the front.
bool SettingsContentView::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) refreshInputMonitoring();
    return QWidget::event(event);
}

void SettingsContentView::showDisabledApplications() {
    // Parented to this view, deleted on close, and opened window-modal without blocking.
    auto* sheet = new DisabledApplicationsView(settings::disabledApplications(), settings::suggestedDisabledApplicationPaths(),
                                               this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void SettingsContentView::showInputMonitoringGrant() {
    auto* sheet = new InputMonitoringGrantView(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace tavlin::flateditor
