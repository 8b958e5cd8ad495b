#include "configwindow/LeaderKeyColumn.h"

#include <algorithm>

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include "actionediting/ConfigurationLeaderKeyView.h"
#include "configwindow/ConfigurationAddHotKeySheet.h"
#include "configwindow/ConfigurationHotKeyRow.h"
#include "configwindow/core/LeaderKeyOperations.h"
#include "engine/HotKeyManager.h"
#include "platform/qt/FocusRing.h"

namespace tavlin {

namespace {

// Read out as the button it acts as, which a screen reader can press.
class AccessibleClickableLabel final : public QAccessibleWidget {
public:
    AccessibleClickableLabel(QWidget* label, std::function<void()> press)
        : QAccessibleWidget(label, QAccessible::Button), press_(std::move(press)) {}
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString& name) override {
        if (name == pressAction()) press_();
        else QAccessibleWidget::doAction(name);
    }

private:
    std::function<void()> press_;
};

// A text that acts as a link: a click, or Return or Space while it has focus.
class ClickableLabel final : public QLabel {
public:
    ClickableLabel(const QString& text, std::function<void()> activated, QWidget* parent)
        : QLabel(text, parent), activated_(std::move(activated)) {
        // Registered here: a factory would come after the stock one, which reads a label as text.
        QAccessible::registerAccessibleInterface(new AccessibleClickableLabel(this, [this] { activated_(); }));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        // Room for the focus ring around the text.
        setContentsMargins(3, 2, 3, 2);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (!hasFocus()) return;
        // Round the text, not the whole width the column gives the label.
        const QRect text = style()->itemTextRect(fontMetrics(), contentsRect(), alignment(), true, this->text());
        qt::drawFocusRing(*this, text.marginsAdded(contentsMargins()).intersected(rect()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activated_();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            activated_();
            return;
        }
        QLabel::keyPressEvent(event);
    }

private:
    std::function<void()> activated_;
};

// Holds a share of a long list of rows, for painting only: a screen reader never meets it.
class RowsBlock final : public QWidget {
public:
    using QWidget::QWidget;
};

// Holds the editors and the add link, and is what a screen reader reads them in.
class Editors final : public QWidget {
public:
    Editors(const LeaderKeyColumn& column, QWidget* parent) : QWidget(parent), column(column) {}
    const LeaderKeyColumn& column;
};

// A row belongs to the editors however deep the blocks around it are.
class AccessibleRow final : public QAccessibleWidget {
public:
    explicit AccessibleRow(QWidget* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    QAccessibleInterface* parent() const override {
        QWidget* holder = widget()->parentWidget();
        while (dynamic_cast<RowsBlock*>(holder)) holder = holder->parentWidget();
        return QAccessible::queryAccessibleInterface(holder);
    }
};

// The editors' own widgets, then all rows in order: one list, whatever blocks hold the rows.
class AccessibleEditors final : public QAccessibleWidget {
public:
    explicit AccessibleEditors(Editors* editors) : QAccessibleWidget(editors), editors_(editors) {}
    int childCount() const override { return static_cast<int>(ownWidgets().size() + rows().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> own = ownWidgets();
        if (index < 0) return nullptr;
        if (index < own.size()) return QAccessible::queryAccessibleInterface(own[index]);
        const auto row = static_cast<std::size_t>(index - own.size());
        return row < rows().size() ? QAccessible::queryAccessibleInterface(rows()[row]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object()) return -1;
        const QList<QWidget*> own = ownWidgets();
        if (const auto found = std::ranges::find(own, child->object()); found != own.end())
            return static_cast<int>(found - own.begin());
        const auto found = std::ranges::find(rows(), child->object());
        return found == rows().end() ? -1 : static_cast<int>(own.size() + (found - rows().begin()));
    }

private:
    const std::vector<ConfigurationHotKeyRow*>& rows() const { return editors_->column.rows(); }
    QList<QWidget*> ownWidgets() const {
        QList<QWidget*> own;
        for (QObject* object : editors_->children()) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget && !widget->isWindow() && !dynamic_cast<RowsBlock*>(widget) &&
                !dynamic_cast<ConfigurationHotKeyRow*>(widget))
                own.append(widget);
        }
        return own;
    }
    Editors* editors_;
};

// The leader keys are read out as the list they are, not as fillers around their texts.
QAccessibleInterface* accessibleLeaderKeyRow(const QString&, QObject* object) {
    if (auto* row = dynamic_cast<ConfigurationHotKeyRow*>(object)) return new AccessibleRow(row);
    if (auto* editors = dynamic_cast<Editors*>(object)) return new AccessibleEditors(editors);
    return nullptr;
}

// As wide as what it holds, as tall as it is made.
class EditorsArea final : public QScrollArea {
public:
    explicit EditorsArea(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
    }
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        QSize size = widget()->sizeHint();
        if (size.height() > height()) size.rwidth() += verticalScrollBar()->sizeHint().width();
        return {size.width(), height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

// The editors' layout, counting its passes.
class LeaderKeyColumn::EditorsLayout final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    void setGeometry(const QRect& rect) override {
        ++passes;
        QVBoxLayout::setGeometry(rect);
    }
    std::size_t passes = 0;
};

std::size_t LeaderKeyColumn::layoutPasses() const { return editors_->passes; }

LeaderKeyColumn::LeaderKeyColumn(ConfigurationWindowModel& model, HotKeyManager& manager, QWidget* parent)
    : QWidget(parent), model_(model), manager_(manager) {
    [[maybe_unused]] static const bool announced = (QAccessible::installFactory(accessibleLeaderKeyRow), true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Leader Key:"), this);
    title->setAccessibleName(title->text());
    layout->addWidget(title);
    editorsArea_ = new EditorsArea(this);
    auto* editors = new Editors(*this, editorsArea_);
    editors_ = new EditorsLayout(editors);
    editors_->setContentsMargins(0, 0, 0, 0);
    editors_->setSpacing(4);
    addMore_ = new ClickableLabel(
        QStringLiteral("Click to add more"), [this] { showAddSheet(); }, editors);
    QFont footnote = addMore_->font();
    footnote.setPointSizeF(footnote.pointSizeF() * 0.85);
    addMore_->setFont(footnote);
    editors_->addWidget(addMore_);
    editors_->addStretch();
    editorsArea_->setWidget(editors);
    editors->setAutoFillBackground(false);
    {
        // The single editor's height, measured on one that stores nothing: a single modifier
        // leaves every recorded shortcut as it is.
        const ConfigurationLeaderKeyView measure(shortcutkit::Name("prefs-window"),
                                                 HotKey::singleModifier(HotKey::SingleTapModifier::command), nullptr, nullptr,
                                                 this);
        editorsArea_->setFixedHeight(measure.sizeHint().height() + editors_->spacing() + addMore_->sizeHint().height());
    }
    layout->addWidget(editorsArea_);
    token_ = model_.addObserver({nullptr, [this] { refresh(); }});
    refresh();
}

LeaderKeyColumn::~LeaderKeyColumn() {
    model_.removeObserver(token_);
    // The editors read their rows from here while a screen reader asks: gone before the list is.
    rows_.clear();
    delete editorsArea_;
}

void LeaderKeyColumn::clearEditors() {
    // Later: this may run inside a handler of the widget it removes.
    if (editor_) editor_->deleteLater();
    editor_ = nullptr;
    for (auto* row : rows_) row->deleteLater();
    rows_.clear();
    for (auto* block : blocks_) block->deleteLater();
    blocks_.clear();
    list_ = block_ = superBlock_ = nullptr;
    shownRows_.clear();
    // The shares of the list still to be made are not made any more.
    ++generation_;
    // All but the add link and the stretch under it, taken from the end of the list (taking
    // the first would move all the others each time).
    while (editors_->count() > 2) delete editors_->takeAt(editors_->count() - 3);
}

void LeaderKeyColumn::addEditor(QWidget* widget) { editors_->insertWidget(editors_->count() - 2, widget); }

// Laid out once all editors are in: a pass per editor would place every editor before it again.
void LeaderKeyColumn::editorsAdded() {
    editors_->activate();
    editorsArea_->updateGeometry();
    if (editorsRemade_) editorsRemade_();
}

void LeaderKeyColumn::refresh() {
    const auto configuration = model_.configuration();
    // A load error shows no column; the editor keeps what it showed.
    if (!configuration) return;
    const std::vector<HotKey> hotKeys = configuration->hotKeys;
    addMore_->setVisible(!hotKeys.empty());
    const std::optional<HotKey> first = hotKeys.empty() ? std::nullopt : std::optional<HotKey>(hotKeys.front());
    if (hotKeys.size() < 2) {
        if (editor_) {
            editor_->sync(first);
            return;
        }
        clearEditors();
        editor_ = new ConfigurationLeaderKeyView(
            shortcutkit::Name("prefs-window"), first,
            [this](const std::optional<HotKey>& hotKey) { replaceLeaderHotKey(model_, manager_, hotKey); },
            // Leader keys stay armed while this recorder has focus.
            [](bool) {}, this);
        addEditor(editor_);
        editorsAdded();
        return;
    }
    if (!editor_ && shownRows_ == hotKeys) return;
    clearEditors();
    shownRows_ = hotKeys;
    rows_.reserve(hotKeys.size());
    addRows(0, generation_);
}

// The rows are made a share at a time, each share on a turn of the event loop of its own: Qt
// compares an event a widget posts while it has one waiting with every event posted since the
// loop last ran, and each row's widgets do, so thousands made at once would cost the square
// of their count. Those after the first share are shown once all are made, laid out and painted
// once. For painting, which walks all siblings of a widget, past a block's worth of rows they
// sit in nested blocks.
void LeaderKeyColumn::addRows(std::size_t from, std::uint64_t generation) {
    const std::size_t count = shownRows_.size();
    // The first share is one block: it is made in the turn that makes the window, which the
    // program's start waits for, and the area shows a row or two of it.
    const std::size_t end = std::min(count, from == 0 ? blockSize : from + rowsPerTurn);
    // The first share shows at once (it takes the focus as the window opens), the rest once made.
    if (from == blockSize) {
        list_ = newBlock(editors_->parentWidget());
        list_->hide();
        superBlock_ = nullptr;
        if (count > blockSize * blockSize) {
            superBlock_ = newBlock(list_);
            list_->layout()->addWidget(superBlock_);
        }
    }
    QWidget* outer = list_ ? list_ : editors_->parentWidget();
    const auto place = [this](QWidget* widget, QWidget* holder) {
        if (holder == editors_->parentWidget()) addEditor(widget);
        else holder->layout()->addWidget(widget);
    };
    for (std::size_t index = from; index < end; ++index) {
        if (count > blockSize && index % blockSize == 0) {
            if (count > blockSize * blockSize && index % (blockSize * blockSize) == 0) {
                superBlock_ = newBlock(outer);
                place(superBlock_, outer);
            }
            QWidget* holder = superBlock_ ? superBlock_ : outer;
            block_ = newBlock(holder);
            place(block_, holder);
        }
        const HotKey hotKey = shownRows_[index];
        QWidget* holder = block_ ? block_ : outer;
        auto* row = new ConfigurationHotKeyRow(
            hotKey, [this, index, hotKey] { removeHotKey(model_, manager_, index, hotKey); }, holder);
        place(row, holder);
        rows_.push_back(row);
    }
    if (end < count) {
        // A timer, not a queued call: what others queue meanwhile (the start's ready among
        // them) runs before the next share instead of behind it.
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, timer, end, generation] {
            timer->deleteLater();
            if (generation == generation_) addRows(end, generation);
        });
        timer->start(0);
    } else if (list_) {
        addEditor(list_);
        list_->show();
    }
    if (from == 0 || end == count) editorsAdded();
}

QWidget* LeaderKeyColumn::newBlock(QWidget* parent) {
    auto* block = new RowsBlock(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(editors_->spacing());
    blocks_.push_back(block);
    return block;
}

void LeaderKeyColumn::showAddSheet() {
    if (addSheet_) return;
    addSheet_ = new ConfigurationAddHotKeySheet([this](const HotKey& hotKey) { addHotKey(model_, manager_, hotKey); },
                                                std::nullopt, shortcutkit::Name("extra_hotkey"), this);
    addSheet_->setAttribute(Qt::WA_DeleteOnClose);
    addSheet_->setWindowModality(Qt::WindowModal);
    addSheet_->open();
}

} // namespace tavlin
