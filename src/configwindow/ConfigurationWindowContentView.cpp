/*
 * Builds and drives the configuration window's content: a stacked widget that switches among a
 * flat-editor page, a load-error page and a tree page, with a bottom bar of quit and file links.
 * The model observer calls refresh, which picks the page from the model's error and from whether
 * the configuration is generated. The settings observer calls refreshSettings, which updates the
 * background note and the decision-border toggle. The tree page and the flat editor are only
 * filled in when first shown. Sheets and the sort question reach a window through static presenter
 * closures that look up the most recently constructed view at call time. Commands from menus and
 * from the tree all pass through run to the injected command handler.
 */
#include "configwindow/ConfigurationWindowContentView.h"

#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include "configwindow/ActionComposeSheet.h"
#include "configwindow/DecisionTreeView.h"
#include "configwindow/LeaderKeyColumn.h"
#include "configwindow/PatternComposeSheet.h"
#include "configwindow/core/ContextMenu.h"
#include "configwindow/core/MenuItem.h"
#include "engine/HotKeyManager.h"
#include "model/Settings.h"
#include "platform/desktop/Workspace.h"
#include "platform/qt/FocusRing.h"
#include "platform/qt/QtText.h"
#include "platform/qt/ReturnKeys.h"
#include "sandbox/BundleNames.h"

namespace tavlin {

namespace {

// The most recently constructed view. Being a QPointer, it reads null once that view is destroyed
// instead of dangling.
QPointer<ConfigurationWindowContentView>& newestView() {
    static QPointer<ConfigurationWindowContentView> view;
    return view;
}

// Shows a non-blocking warning and reports through answer. The answer is true only when Confirm
// was the clicked button, so Cancel, Escape or closing the box all give false.
void askWithWarningBox(QWidget* parent, std::function<void(bool)> answer) {
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("The configuration will be sorted by pattern."),
                                QMessageBox::NoButton, parent);
    box->setInformativeText(QStringLiteral("The proper working of your configuration may depend on the order of the patterns."));
    auto* confirm = box->addButton(QStringLiteral("Confirm"), QMessageBox::AcceptRole);
    auto* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    confirm->setAccessibleName(QStringLiteral("Confirm"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    // Sorting cannot be undone: only a deliberate choice confirms it. Focus on Confirm does not
    // make it the default; Return presses it only while it has the focus.
    confirm->setAutoDefault(false);
    qt::returnPressesFocusedButton(*box);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With a parent it blocks only that parent's window. Without one, as in the presenter's
    // fallback, it blocks the whole application.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The box is the connection's context, so the connection ends with it. open() returns at once,
    // so answer always runs later, after the box finishes.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, confirm, answer = std::move(answer)](int) { answer(box->clickedButton() == confirm); });
    box->open();
}

// A function-local static, made on first use and shared by every view. setSortConfirmer replaces
// it.
ConfigurationWindowContentView::SortConfirmer& sortConfirmer() {
    static ConfigurationWindowContentView::SortConfirmer confirmer = askWithWarningBox;
    return confirmer;
}

// A flat button drawn as a link, with a focus ring while it has the keyboard focus.
class LinkButton final : public QPushButton {
public:
    // Copies the palette's Link colour into ButtonText so the text reads as a link. Turning
    // autoDefault off keeps Return in the window from pressing it.
    LinkButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setAutoDefault(false);
        setAccessibleName(title);
        QPalette palette = this->palette();
        palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
        setPalette(palette);
    }

protected:
    // The ring is drawn after the base painting, so it lies on top of the flat button.
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        if (hasFocus()) qt::drawFocusRing(*this, rect());
    }
};

QPushButton* linkButton(const QString& title, QWidget* parent) { return new LinkButton(title, parent); }

} // namespace

// build runs before the observers are added, because their callbacks touch the widgets it makes.
// The final refresh and refreshSettings bring those widgets in line with the current state.
ConfigurationWindowContentView::ConfigurationWindowContentView(ConfigurationWindowModel& model, Selection& selection,
                                                               HotKeyManager& hotKeys, CommandHandler commandHandler,
                                                               QWidget* parent)
    : QWidget(parent), model_(model), selection_(selection), hotKeys_(hotKeys), commandHandler_(std::move(commandHandler)) {
    setAccessibleName(QStringLiteral("Configuration"));
    build();
    // Only the second callback is supplied, so the view refreshes after a change and does nothing
    // before it.
    modelToken_ = model_.addObserver({nullptr, [this] { refresh(); }});
    selectionToken_ = selection_.addObserver([this] {
        if (nodeEditMenuChanged_) nodeEditMenuChanged_();
    });
    settingsStore_ = settings::appGroupStore();
    settingsToken_ = settingsStore_->addObserver([this] { refreshSettings(); });
    newestView() = this;
    refresh();
    refreshSettings();
}

// Each observer's callback captures this, so each one is removed before the view's members go
// away.
ConfigurationWindowContentView::~ConfigurationWindowContentView() {
    settingsStore_->removeObserver(settingsToken_);
    selection_.removeObserver(selectionToken_);
    model_.removeObserver(modelToken_);
}

ConfigurationWindowContentView* ConfigurationWindowContentView::newest() { return newestView().data(); }

// Adds the pages in the order flat, error, tree. The tree page stays an empty placeholder until
// buildTreePage fills it.
void ConfigurationWindowContentView::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_, 1);

    // The flat editor's page; the flat list itself lives in the flat editor.
    flatPage_ = new QWidget(pages_);
    auto* flatLayout = new QVBoxLayout(flatPage_);
    const auto file = Configuration::fileURL();
    // The label is empty when the configuration has no file location.
    auto* location = new QLabel(file ? qt::qString(file->string()) : QString(), flatPage_);
    location->setTextFormat(Qt::PlainText);
    location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    location->setAlignment(Qt::AlignCenter);
    location->setAccessibleName(location->text());
    flatLayout->addWidget(location);
    pages_->addWidget(flatPage_);

    errorPage_ = new QWidget(pages_);
    auto* errorLayout = new QVBoxLayout(errorPage_);
    errorLabel_ = new QLabel(errorPage_);
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addWidget(errorLabel_);
    errorLayout->addStretch();
    pages_->addWidget(errorPage_);

    // The tree editor is made when first shown: a generated configuration shows the flat list
    // instead, and a tree of many chances costs time, memory and an accessibility walk for
    // nothing while hidden.
    treePage_ = new QWidget(pages_);
    pages_->addWidget(treePage_);
    buildBottomBar();
}

void ConfigurationWindowContentView::setFlatEditorMaker(std::function<QWidget*(QWidget* page)> maker) {
    flatEditorMaker_ = std::move(maker);
    // If the flat page is already showing, the editor is built now. Otherwise refresh builds it
    // when it first switches to that page.
    if (pages_->currentWidget() == flatPage_) buildFlatEditor();
}

void ConfigurationWindowContentView::buildFlatEditor() {
    if (!flatEditorMaker_) return;
    // std::exchange empties the maker, so the editor is built at most once and later calls return
    // early.
    const auto maker = std::exchange(flatEditorMaker_, nullptr);
    // Deletes every direct child widget, including the location label, but the page's layout is
    // kept for the new editor.
    for (QWidget* placeholder : flatPage_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete placeholder;
    flatPage_->layout()->addWidget(maker(flatPage_));
}

void ConfigurationWindowContentView::buildTreePage() {
    // The page is built once; later refreshes reuse it.
    if (treeView_) return;
    auto* treeLayout = new QVBoxLayout(treePage_);
    auto* topRow = new QHBoxLayout();
    leaderKeyColumn_ = new LeaderKeyColumn(model_, hotKeys_, treePage_);
    borderToggle_ = new QCheckBox(QStringLiteral("Show Decision Border"), treePage_);
    borderToggle_->setAccessibleName(borderToggle_->text());
    connect(borderToggle_, &QCheckBox::toggled, this, [this](bool on) {
        // Returns when the stored value already matches or storing succeeds. If storing fails, the
        // box is set back to the stored value, with signals blocked so this handler does not run
        // again.
        if (settings::showDecisionBorder() == on || settings::storePreference(settings::keys::showDecisionBorder, on)) return;
        const QSignalBlocker blocker(borderToggle_);
        borderToggle_->setChecked(settings::showDecisionBorder());
    });
    topRow->addWidget(leaderKeyColumn_, 0, Qt::AlignTop);
    topRow->addStretch();
    topRow->addWidget(borderToggle_, 0, Qt::AlignTop);
    treeLayout->addLayout(topRow);

    auto* group = new QGroupBox(treePage_);
    group->setAccessibleName(QStringLiteral("Decision Tree"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    treeArea_ = new QStackedWidget(group);
    emptyTreePage_ = new QWidget(treeArea_);
    emptyTreePage_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(emptyTreePage_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { showContextMenu(emptyTreePage_, position); });
    auto* emptyLayout = new QHBoxLayout(emptyTreePage_);
    loadSampleButton_ = new QPushButton(QStringLiteral("Load Sample Decision"), emptyTreePage_);
    loadSampleButton_->setAccessibleName(loadSampleButton_->text());
    loadSampleButton_->setAutoDefault(false);
    connect(loadSampleButton_, &QPushButton::clicked, this, [this] { model_.loadSampleDecision(); });
    emptyLayout->addWidget(loadSampleButton_, 0, Qt::AlignTop);
    emptyLayout->addStretch();
    treeView_ = new DecisionTreeView(model_, selection_, treeArea_);
    // The tree's commands go through run, like the menu commands.
    treeView_->setCommandHandler([this](CommandKind kind) { run(kind); });
    connect(treeView_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { showContextMenu(treeView_->viewport(), position); });
    treeArea_->addWidget(emptyTreePage_);
    treeArea_->addWidget(treeView_);
    groupLayout->addWidget(treeArea_);
    treeLayout->addWidget(group, 1);
    // The column makes its editors anew as the model changes, so the tab chain is rebuilt each
    // time it does.
    leaderKeyColumn_->setEditorsRemade([this] { chainFocusInLayoutOrder(); });
    // The constructor's earlier refreshSettings returned before the tree existed. Now that
    // treeView_ is set, this call applies the border setting to the box and the tree.
    refreshSettings();
}

void ConfigurationWindowContentView::buildBottomBar() {
    bottomBar_ = new QWidget(this);
    auto* bottom = new QHBoxLayout(bottomBar_);
    backgroundNote_ = new QWidget(bottomBar_);
    auto* noteLayout = new QVBoxLayout(backgroundNote_);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    const std::string name = sandbox::appDisplayName();
    // Reads "Quit" followed by the application's display name, or just "Quit" when that name is
    // empty.
    quitButton_ = linkButton(name.empty() ? QStringLiteral("Quit") : QStringLiteral("Quit ") + qt::qString(name),
                             backgroundNote_);
    // As SIGTERM does: quitting would ask the window to close, and it only hides.
    connect(quitButton_, &QPushButton::clicked, this, [] { QCoreApplication::exit(0); });
    auto* note = new QLabel(QStringLiteral("Closing the window won't stop background running."), backgroundNote_);
    note->setAccessibleName(note->text());
    QFont small = note->font();
    // Shrinks the note to 85% of its font, for example 13 pt becomes 11.05 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    note->setFont(small);
    noteLayout->addWidget(quitButton_, 0, Qt::AlignLeft);
    noteLayout->addWidget(note);
    bottom->addWidget(backgroundNote_, 0, Qt::AlignBottom);
    bottom->addStretch();
    auto* files = new QVBoxLayout();
    openFileButton_ = linkButton(QStringLiteral("Open Configuration File"), bottomBar_);
    reloadFileButton_ = linkButton(QStringLiteral("Reload Configuration File"), bottomBar_);
    connect(openFileButton_, &QPushButton::clicked, this, [] {
        // Does nothing when the configuration has no file location.
        if (const auto file = Configuration::fileURL()) Workspace::shared().activateFileViewerSelecting(file->string());
    });
    connect(reloadFileButton_, &QPushButton::clicked, this, [this] { model_.reloadConfigurationFile(); });
    files->addWidget(openFileButton_, 0, Qt::AlignRight);
    files->addWidget(reloadFileButton_, 0, Qt::AlignRight);
    bottom->addLayout(files);
    layout()->addWidget(bottomBar_);
}

// The error takes precedence: a load error shows the error page even if a generated configuration
// is present. Next a generated configuration shows the flat page. Anything else, including no
// configuration, shows the tree page.
void ConfigurationWindowContentView::refresh() {
    const auto configuration = model_.configuration();
    if (const auto* error = model_.error()) {
        errorLabel_->setText(qt::qString(*error));
        errorLabel_->setAccessibleName(errorLabel_->text());
        pages_->setCurrentWidget(errorPage_);
    } else if (configuration && configuration->isGenerated()) {
        buildFlatEditor();
        pages_->setCurrentWidget(flatPage_);
    } else {
        buildTreePage();
        const auto root = configuration ? configuration->decision : nullptr;
        // The tree counts as empty when there is no root, or the root has no actions and no
        // chances. The area then shows the sample-decision button instead of the tree.
        const bool empty = !root || (root->actions.empty() && root->chances.empty());
        // The cast gives both branches of the conditional the same type.
        treeArea_->setCurrentWidget(empty ? emptyTreePage_ : static_cast<QWidget*>(treeView_));
        pages_->setCurrentWidget(treePage_);
    }
    // The bottom bar is hidden only on the flat page.
    bottomBar_->setVisible(pages_->currentWidget() != flatPage_);
    chainFocusInLayoutOrder();
}

// Tab follows the layout, top to bottom and left to right. The leader-key column makes its
// editors anew as the model changes, and says so.
void ConfigurationWindowContentView::chainFocusInLayoutOrder() {
    if (!leaderKeyColumn_) return; // the tree page is made when first shown
    // The pages and controls listed in on-screen order, top to bottom and left to right.
    qt::chainFocus({flatPage_, leaderKeyColumn_, leaderKeyColumn_->addMoreLabel(), borderToggle_, treeArea_, backgroundNote_,
                    openFileButton_, reloadFileButton_});
}

void ConfigurationWindowContentView::refreshSettings() {
    // The note is visible exactly while settings::hideDockIcon() is true. It appears on every page
    // except the flat one, because there the whole bar is hidden.
    backgroundNote_->setVisible(settings::hideDockIcon());
    if (!treeView_) return;
    const bool border = settings::showDecisionBorder();
    {
        // The blocker stops the toggled handler from storing the value it was just given.
        const QSignalBlocker blocker(borderToggle_);
        borderToggle_->setChecked(border);
    }
    treeView_->setShowDecisionBorder(border);
}

void ConfigurationWindowContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window opens with nothing focused, so no key reaches a control by surprise.
    QTimer::singleShot(0, this, [this] {
        if (QWidget* focused = window()->focusWidget()) focused->clearFocus();
    });
}

void ConfigurationWindowContentView::run(CommandKind kind) {
    if (commandHandler_) commandHandler_(kind);
}

std::vector<NodeEditMenuEntry> ConfigurationWindowContentView::nodeEditMenuEntries() {
    std::vector<NodeEditMenuEntry> entries;
    // Each command closure holds a QPointer, so choosing an entry after the view is gone does
    // nothing.
    QPointer<ConfigurationWindowContentView> self(this);
    for (const auto& item : nodeEditMenuItems(selection_.current())) {
        if (item.isSeparator) {
            // A divider carries no title and no command.
            entries.push_back({true, {}, false, nullptr});
            continue;
        }
        const CommandKind kind = item.kind;
        entries.push_back({false, qt::qString(item.title), item.available, [self, kind] {
                               if (self) self->run(kind);
                           }});
    }
    return entries;
}

QMenu* ConfigurationWindowContentView::makeContextMenu() {
    // Returns null while no configuration is loaded. Otherwise the menu deletes itself when
    // closed.
    if (!model_.configuration()) return nullptr;
    auto* menu = new QMenu(this);
    menu->setAccessibleName(QStringLiteral("Context Menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& entry : contextMenuEntries(selection_.current())) {
        switch (entry.type) {
        // Headers are added as disabled actions, so they show as titles that cannot be chosen.
        case ContextMenuEntry::Type::header: menu->addAction(qt::qString(entry.title))->setEnabled(false); break;
        case ContextMenuEntry::Type::divider: menu->addSeparator(); break;
        case ContextMenuEntry::Type::command: {
            const CommandKind kind = entry.kind;
            // With this as the context, the action's connection ends if the view is destroyed.
            menu->addAction(qt::qString(entry.title), this, [this, kind] { run(kind); });
            break;
        }
        }
    }
    return menu;
}

void ConfigurationWindowContentView::showContextMenu(QWidget* source, const QPoint& position) {
    // The position is given in the source widget's coordinates and mapped to the screen.
    if (QMenu* menu = makeContextMenu()) menu->popup(source->mapToGlobal(position));
}

void ConfigurationWindowContentView::present(QDialog* sheet) {
    // Only one sheet is open at a time: an open one is rejected and scheduled for deletion first.
    if (sheet_) {
        sheet_->reject();
        sheet_->deleteLater();
    }
    // sheet_ is a QPointer, so it reads null once the sheet deletes itself on close.
    sheet_ = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // open() returns at once; the sheet blocks only this view's window.
    sheet->open();
}

void ConfigurationWindowContentView::presentActionSheet(ActionSheetItem item) {
    present(new ActionComposeSheet(std::move(item), this));
}

void ConfigurationWindowContentView::presentPatternSheet(PatternSheetItem item) {
    present(new PatternComposeSheet(std::move(item), this));
}

// Uses the shared confirmer with this view as the parent.
void ConfigurationWindowContentView::confirmSort(std::function<void(bool)> answer) { sortConfirmer()(this, std::move(answer)); }

void ConfigurationWindowContentView::setSortConfirmer(SortConfirmer confirmer) {
    // Passing a null confirmer puts the warning box back.
    sortConfirmer() = confirmer ? std::move(confirmer) : SortConfirmer(askWithWarningBox);
}

// The closures capture no view. They call newest() when run, so they reach whichever view was made
// last. With no live view the sheets are dropped, while the sort question still goes to the
// confirmer with no parent.
NodeEditCommandExecutor::Presenter ConfigurationWindowContentView::presenter(std::function<void()> showConfigurationWindow) {
    NodeEditCommandExecutor::Presenter presenter;
    presenter.showConfigurationWindow = std::move(showConfigurationWindow);
    presenter.presentActionSheet = [](ActionSheetItem item) {
        if (auto* view = newest()) view->presentActionSheet(std::move(item));
    };
    presenter.presentPatternSheet = [](PatternSheetItem item) {
        if (auto* view = newest()) view->presentPatternSheet(std::move(item));
    };
    presenter.confirmSort = [](std::function<void(bool)> answer) {
        if (auto* view = newest()) view->confirmSort(std::move(answer));
        else sortConfirmer()(nullptr, std::move(answer));
    };
    return presenter;
}

} // namespace tavlin
