/*
 * Lets the user pick a scope kind from a combo box and, for every kind but the first, shows a list
 * of application paths with add and remove buttons. The view keeps no scope of its own: each user
 * choice goes out through a `Handlers` callback, and the owner sends the new state back with
 * `setScope`, which rebuilds the picker and list. Signals are blocked during that rebuild so the
 * pushed state does not come straight back as a selection. Icons are cached by path for as long as
 * the view lives.
 */
#include "flateditor/ApplicationScopeEditorView.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "actionediting/ApplicationInfo.h"
#include "flateditor/SymbolIcons.h"
#include "platform/qt/ComboBoxNames.h"
#include "platform/qt/PlainText.h"

namespace tavlin::flateditor {
namespace {

// Item data role holding the full path; the visible text is only the application's name, so the
// selection handler reads the path from here.
constexpr int pathRole = Qt::UserRole + 1;
// Upper bound in pixels for the list height computed at the end of `setScope`.
constexpr int maximumListHeight = 150;

QToolButton* symbolButton(QWidget* parent, const std::string& symbol, const QString& name) {
    auto* button = new QToolButton(parent);
    setSymbol(button, symbol);
    button->setText(name);
    button->setToolTip(name);
    button->setAccessibleName(name);
    return button;
}

} // namespace

ApplicationScopeEditorView::ApplicationScopeEditorView(const std::vector<std::string>& kindTitles, Handlers handlers,
                                                       QWidget* parent)
    : QWidget(parent), handlers_(std::move(handlers)) {
    setAccessibleName(QStringLiteral("Available in the applications"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* kindRow = new QHBoxLayout();
    auto* kindLabel = new QLabel(QStringLiteral("Scope: "), this);
    kindLabel->setTextFormat(Qt::PlainText);
    kindPicker_ = new QComboBox(this);
    qt::nameByLabel(*kindPicker_, *kindLabel);
    for (const auto& title : kindTitles) kindPicker_->addItem(QString::fromStdString(title));
    // A negative index is ignored, so `kindChosen` only ever receives a real row of the picker.
    connect(kindPicker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && handlers_.kindChosen) handlers_.kindChosen(index);
    });
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(kindPicker_);
    kindRow->addStretch(1);
    layout->addLayout(kindRow);

    listPart_ = new QWidget(this);
    auto* listLayout = new QVBoxLayout(listPart_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(listPart_);
    list_->setAccessibleName(QStringLiteral("Applications"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setIconSize(QSize(16, 16));
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->setMinimumSize(300, 71);
    listLayout->addWidget(list_);
    // A row of -1 means no row is current, reported as `nullopt`. Any other row is reported by the
    // path stored under `pathRole`, not by its shown name.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!handlers_.select) return;
        if (row < 0) handlers_.select(std::nullopt);
        else handlers_.select(list_->item(row)->data(pathRole).toString().toStdString());
    });

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(0);
    buttons->addStretch(1);
    add_ = symbolButton(listPart_, "plus", QStringLiteral("Add application"));
    remove_ = symbolButton(listPart_, "minus", QStringLiteral("Remove application"));
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    listLayout->addLayout(buttons);
    connect(add_, &QToolButton::clicked, this, [this] {
        if (handlers_.add) handlers_.add();
    });
    connect(remove_, &QToolButton::clicked, this, [this] {
        if (handlers_.removeSelected) handlers_.removeSelected();
    });
    layout->addWidget(listPart_);
    // Starts at kind 0 with no paths, so the list part is hidden until the owner calls `setScope`.
    setScope(0, {}, std::nullopt);
}

// Each path's icon is looked up once and then reused from `icons_`; entries are never removed.
QIcon ApplicationScopeEditorView::iconFor(const std::string& path) {
    auto found = icons_.find(path);
    if (found == icons_.end()) found = icons_.emplace(path, ApplicationInfo::icon(path)).first;
    return found->second;
}

void ApplicationScopeEditorView::setScope(int kindIndex, const std::vector<std::string>& paths,
                                          const std::optional<std::string>& selectedPath) {
    {
        // Scoped so that only the index change is silenced; the list gets its own blocker below.
        const QSignalBlocker block(kindPicker_);
        kindPicker_->setCurrentIndex(kindIndex);
    }
    // Kind 0 hides the list together with its add and remove buttons.
    listPart_->setVisible(kindIndex != 0);
    // Held to the end of the function: `clear` and `setCurrentRow` would otherwise emit
    // `currentRowChanged` and send `handlers_.select` the very state being applied.
    const QSignalBlocker block(list_);
    list_->clear();
    int selected = -1;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Names and paths as plain text: a path may hold anything, line breaks included.
        const QString path = QString::fromStdString(paths[i]);
        auto* item = new QListWidgetItem(iconFor(paths[i]), ApplicationInfo::name(paths[i]));
        item->setData(pathRole, path);
        item->setToolTip(qt::toolTipText(path));
        item->setData(Qt::AccessibleTextRole, item->text());
        item->setData(Qt::AccessibleDescriptionRole, path);
        list_->addItem(item);
        // Only the first row equal to `selectedPath` is chosen. If no row matches, `selected`
        // stays -1 and no row is current.
        if (selected < 0 && selectedPath == paths[i]) selected = static_cast<int>(i);
    }
    list_->setCurrentRow(selected);
    // Follows whether a selection was passed in, even when that path matched no row.
    remove_->setEnabled(selectedPath.has_value());
    // As tall as its rows within its bounds, so that a short list leaves the sheet short.
    int rows = 2 * list_->frameWidth();
    // Frame on both sides plus every row's height: with a frame of 1 and three rows of 20 the sum
    // is 62, which the clamp raises to the minimum of 71. Ten such rows give 202, cut to 150.
    for (int row = 0; row < list_->count(); ++row) rows += list_->sizeHintForRow(row);
    list_->setMaximumHeight(std::clamp(rows, list_->minimumHeight(), maximumListHeight));
}

} // namespace tavlin::flateditor
