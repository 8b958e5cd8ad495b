/*
 * Exposes a tree view with no header to screen readers as one flat list of its shown rows. Each
 * row that is not hidden comes in drawn order, descending into expanded rows, and is taken at
 * column 0. ViewInterface, installed through a factory the first view registers, answers for the
 * view and asks it for the row count, the rows and their positions. Each row is a RowInterface
 * registered with QAccessible and kept in cells_ until the model's rows change. The row list is
 * built lazily and dropped after every expansion, collapse or layout, and changes of current row
 * and selection are sent as events carrying a row's position.
 */
#include "platform/qt/HeaderlessTreeView.h"

#include <QtCore/QItemSelectionModel>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QAccessibleWidget>

namespace tavlin::qt {
namespace {

// A view with neither root decoration nor expandable items reads as a list (List and ListItem
// roles); any other reads as a tree.
bool isList(const QTreeView& view) { return !view.rootIsDecorated() && !view.itemsExpandable(); }

// One shown row for assistive tools: it holds the view through a QPointer and the row as a
// persistent index, so it turns invalid rather than dangling when either goes.
class RowInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowInterface(HeaderlessTreeView* view, const QModelIndex& index) : view_(view), index_(index) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Only the action interface is offered; any other interface type gets null.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    bool isValid() const override { return view_ && index_.isValid(); }
    QModelIndex index() const { return index_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text text) const override {
        if (text == QAccessible::Description) return index_.data(Qt::AccessibleDescriptionRole).toString();
        if (text != QAccessible::Name) return {};
        const QVariant name = index_.data(Qt::AccessibleTextRole);
        // The accessible text role wins when it is set; otherwise the shown text is used, so a row
        // showing "notes" with no accessible text is named "notes".
        return name.isValid() ? name.toString() : index_.data(Qt::DisplayRole).toString();
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect shown = view_->visualRect(index_);
        // visualRect is in viewport coordinates, while assistive tools take screen coordinates.
        return {view_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }
    QAccessible::Role role() const override { return view_ && isList(*view_) ? QAccessible::ListItem : QAccessible::TreeItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) return state;
        const Qt::ItemFlags flags = index_.flags();
        state.focusable = view_->focusPolicy() != Qt::NoFocus;
        state.focused = view_->hasFocus() && view_->currentIndex() == index_;
        state.disabled = !(flags & Qt::ItemIsEnabled);
        // A row scrolled out of the viewport is still a child, only marked offscreen.
        state.offscreen = !view_->viewport()->rect().intersects(view_->visualRect(index_));
        state.selectable = selectable();
        state.selected = state.selectable && view_->selectionModel()->isSelected(index_);
        state.checkable = (flags & Qt::ItemIsUserCheckable) != 0;
        state.checked = state.checkable && index_.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // A list never expands, whatever the model says about children.
        state.expandable = !isList(*view_) && index_.model()->hasChildren(index_);
        state.expanded = state.expandable && view_->isExpanded(index_);
        return state;
    }

    // "Toggle" switches a row that has a check box, as a click on the box does; any other row it
    // selects or takes out of the selection, as in Qt's own rows.
    QStringList actionNames() const override { return selectable() ? QStringList{toggleAction()} : QStringList(); }
    void doAction(const QString& name) override {
        if (name != toggleAction() || !selectable()) return;
        if (index_.flags() & Qt::ItemIsUserCheckable) {
            const bool checked = index_.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // The index hands out only a const model, hence the cast; the check box is flipped
            // through setData as a click on it would.
            const_cast<QAbstractItemModel*>(index_.model())
                ->setData(index_, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return;
        }
        QItemSelectionModel* selection = view_->selectionModel();
        // With row selection the whole row is selected or deselected; otherwise NoUpdate adds
        // nothing, and only this index is touched.
        const QItemSelectionModel::SelectionFlags rows = view_->selectionBehavior() == QAbstractItemView::SelectRows
                                                             ? QItemSelectionModel::Rows
                                                             : QItemSelectionModel::NoUpdate;
        // A selected row leaves the selection; in single selection a new one replaces the old and
        // becomes current; in other modes it joins the selection.
        if (selection->isSelected(index_)) selection->select(index_, QItemSelectionModel::Deselect | rows);
        else if (view_->selectionMode() == QAbstractItemView::SingleSelection)
            selection->setCurrentIndex(index_, QItemSelectionModel::ClearAndSelect | rows);
        else selection->select(index_, QItemSelectionModel::Select | rows);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool selectable() const {
        // The view must allow selection, and the row must be both enabled and selectable.
        return isValid() && view_->selectionMode() != QAbstractItemView::NoSelection &&
               (index_.flags() & (Qt::ItemIsEnabled | Qt::ItemIsSelectable)) == (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }

    QPointer<HeaderlessTreeView> view_;
    QPersistentModelIndex index_;
};

// Its children are the view's shown rows, not Qt's own cell interfaces.
class ViewInterface final : public QAccessibleWidget {
public:
    explicit ViewInterface(HeaderlessTreeView* view) : QAccessibleWidget(view, QAccessible::Tree) {}

    QAccessible::Role role() const override { return isList(*view()) ? QAccessible::List : QAccessible::Tree; }
    int childCount() const override { return view()->accessibleRowCount(); }
    QAccessibleInterface* child(int position) const override { return view()->accessibleCell(position); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const RowInterface*>(child);
        return row && row->isValid() ? view()->accessiblePosition(row->index()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        // A point over no row gives an invalid index, whose position is -1, and child(-1) returns
        // null.
        return child(view()->accessiblePosition(index));
    }

private:
    HeaderlessTreeView* view() const { return static_cast<HeaderlessTreeView*>(widget()); }
};

// Answers only for HeaderlessTreeView objects; for any other object it returns null so other
// factories can answer.
QAccessibleInterface* accessibleView(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<HeaderlessTreeView*>(object)) return new ViewInterface(view);
    return nullptr;
}

} // namespace

HeaderlessTreeView::HeaderlessTreeView(QWidget* parent) : QTreeView(parent) {
    // Installed once per process, by the first view built; the comma expression makes the call a
    // static initialisation.
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(accessibleView), true);
    setHeaderHidden(true);
    // Expansion and collapse change which rows are shown, so the flat list is rebuilt; the cell
    // interfaces stay, keyed by their index.
    connect(this, &QTreeView::expanded, this, [this] { forgetRows(); });
    connect(this, &QTreeView::collapsed, this, [this] { forgetRows(); });
}

HeaderlessTreeView::~HeaderlessTreeView() {
    for (const auto& connection : modelConnections_) disconnect(connection);
    forgetCells();
    // The view's interface reads the rows kept here: it goes with them, not later with the widget.
    if (QAccessibleInterface* view = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(view));
}

void HeaderlessTreeView::setModel(QAbstractItemModel* model) {
    // Connections to the previous model are cut before the switch, so its later changes no longer
    // clear this view's cells.
    for (const auto& connection : modelConnections_) disconnect(connection);
    modelConnections_.clear();
    QTreeView::setModel(model);
    // Interfaces made for the old model's rows are deleted.
    forgetCells();
    if (!model) return;
    // Rows that come, go or move leave every kept row interface behind.
    const auto changed = [this] { forgetCells(); };
    modelConnections_ = {connect(model, &QAbstractItemModel::modelReset, this, changed),
                         connect(model, &QAbstractItemModel::layoutChanged, this, changed),
                         connect(model, &QAbstractItemModel::rowsInserted, this, changed),
                         connect(model, &QAbstractItemModel::rowsRemoved, this, changed),
                         connect(model, &QAbstractItemModel::rowsMoved, this, changed)};
}

int HeaderlessTreeView::accessibleRowCount() const {
    // rowsKnown_ is set before the walk, so a model with no rows is not walked again on every
    // call.
    if (!rowsKnown_) {
        rowsKnown_ = true;
        if (model()) collectRows(rootIndex());
    }
    return static_cast<int>(rows_.size());
}

QModelIndex HeaderlessTreeView::accessibleRow(int position) const {
    // Calling accessibleRowCount builds rows_ if needed before it is indexed.
    if (position < 0 || position >= accessibleRowCount()) return {};
    return rows_[static_cast<std::size_t>(position)];
}

int HeaderlessTreeView::accessiblePosition(const QModelIndex& index) const {
    // Called only to build the rows if needed; any column maps to its row through column 0, so
    // column 2 of row 5 finds row 5's position.
    accessibleRowCount();
    return positions_.value(index.siblingAtColumn(0), -1);
}

QAccessibleInterface* HeaderlessTreeView::accessibleCell(int position) const {
    const QModelIndex index = accessibleRow(position);
    if (!index.isValid()) return nullptr;
    // An id of zero, or one whose interface is gone, falls through to a new interface that
    // replaces the entry.
    if (const QAccessible::Id id = cells_.value(index))
        if (QAccessibleInterface* cell = QAccessible::accessibleInterface(id)) return cell;
    auto* cell = new RowInterface(const_cast<HeaderlessTreeView*>(this), index);
    // Registering hands the interface to QAccessible; forgetCells deletes it by its id.
    cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QModelIndex HeaderlessTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    // With no current row, End or PageDown first makes the first row current, so the key moves
    // from there.
    if ((cursorAction == MoveEnd || cursorAction == MovePageDown) && !currentIndex().isValid() && selectionModel()) {
        const QModelIndex first = QTreeView::moveCursor(MoveHome, modifiers);
        if (first.isValid()) {
            // Only the start of the move: the key's own move sets the current row, and says so.
            const QSignalBlocker quiet(selectionModel());
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        }
    }
    return QTreeView::moveCursor(cursorAction, modifiers);
}

void HeaderlessTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Not QTreeView's: it announces cells of its own, which are not the rows a reader meets here.
    QAbstractItemView::currentChanged(current, previous); // NOLINT(bugprone-parent-virtual-call)
    // When focus is drawn across the whole row, the old and new rows are repainted over the
    // viewport's full width, so the focus moves across every column.
    if (allColumnsShowFocus()) {
        for (const QModelIndex& index : {previous, current}) {
            if (!index.isValid()) continue;
            const QRect row = visualRect(index);
            viewport()->update(QRect(0, row.y(), viewport()->width(), row.height()));
        }
    }
    // Focus is announced only while the view has keyboard focus; a current row set while it is
    // unfocused stays silent.
    if (current.isValid() && hasFocus()) announce(QAccessible::Focus, current);
}

void HeaderlessTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected); // NOLINT(bugprone-parent-virtual-call): as above
    // Only the first index of each change is announced; an empty change gives an invalid index,
    // which announce ignores.
    announce(QAccessible::SelectionAdd, selected.indexes().value(0));
    announce(QAccessible::SelectionRemove, deselected.indexes().value(0));
}

void HeaderlessTreeView::updateGeometries() {
    // Called after every layout of the rows, also after expandAll(), which reports no expansion.
    forgetRows();
    QTreeView::updateGeometries();
}

void HeaderlessTreeView::announce(QAccessible::Event type, const QModelIndex& index) {
    // Skipped when no assistive tool listens, so the row list is not built for nothing.
    if (!QAccessible::isActive() || !index.isValid()) return;
    const int position = accessiblePosition(index);
    // A row not in the flat list, hidden or under a collapsed parent, is not announced.
    if (position < 0) return;
    QAccessibleEvent event(this, type);
    event.setChild(position);
    QAccessible::updateAccessibility(&event);
}

// Depth-first with parents before their children, so positions follow the drawn order: A, its
// expanded children A1 and A2, then B get 0, 1, 2 and 3.
void HeaderlessTreeView::collectRows(const QModelIndex& parent) const {
    const int count = model()->rowCount(parent);
    for (int row = 0; row < count; ++row) {
        if (isRowHidden(row, parent)) continue;
        const QModelIndex index = model()->index(row, 0, parent);
        positions_.insert(index, static_cast<int>(rows_.size()));
        rows_.push_back(index);
        // Children of a collapsed row are left out, as they are not shown.
        if (isExpanded(index)) collectRows(index);
    }
}

// Drops only the row list and positions; the cell interfaces stay.
void HeaderlessTreeView::forgetRows() const {
    rowsKnown_ = false;
    rows_.clear();
    positions_.clear();
}

void HeaderlessTreeView::forgetCells() const {
    forgetRows();
    // cells_ is emptied before the loop, which deletes the interfaces from the taken copy.
    const auto cells = std::exchange(cells_, {});
    for (const QAccessible::Id id : cells) QAccessible::deleteAccessibleInterface(id);
}

} // namespace tavlin::qt
