/*
 * Edits one key-binding row in a window-modal sheet. The constructor builds the scope, leader-key
 * and trigger-key groups, then either a read-only description or the action, validation and
 * complex-mode controls. Each control reports to `state_`, and the sheet redraws through the
 * `show*` methods, which end in `relayout` and `fitToScreen`: these size the window to the whole
 * content's hint, bounded by the screen, while the buttons stay outside the scroll area.
 * `presenter` rejects any sheet still open, which it finds through a static `QPointer`, and then
 * opens a new one. Saving, cancelling and closing all pass through `state_` before the base class
 * finishes.
 */
#include "flateditor/RowComposeSheetDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "actionediting/ActionKindEditors.h"
#include "actionediting/ConfigurationLeaderKeyView.h"
#include "actionediting/PathChooser.h"
#include "actionediting/SheetGroup.h"
#include "engine/Engine.h"
#include "engine/ShellServices.h"
#include "flateditor/ActionDescriptionEditorView.h"
#include "flateditor/ApplicationScopeEditorView.h"
#include "flateditor/TriggerKeyEditorView.h"
#include "model/LaidOutText.h"
#include "model/Settings.h"
#include "platform/desktop/HelperApplication.h"
#include "platform/qt/ComboBoxNames.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/QtText.h"
#include "shortcutkit/qt/RecorderControl.h"

namespace tavlin::flateditor {
namespace {

// Returns the kind's position among the first three entries of `allApplicationScopeKinds`, the
// order the scope editor's titles were built in, and 0 when the kind is not among them.
int scopeKindIndex(ApplicationScopeKind kind) {
    for (int i = 0; i < 3; ++i)
        if (allApplicationScopeKinds[i] == kind) return i;
    return 0;
}

// The sheet's content, scrolled when the screen is too small for it: its hint is the whole
// content (not the scroll area's bounded one), which the sheet then bounds by its screen.
class ContentScroller final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Asks for the content's full hint plus the frame on both sides, e.g. content 400x600 with a
    // frame width of 1 gives 402x602. Without a widget it falls back to the scroll area's own
    // hint.
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

// The sheet open now, closed when the list asks for another.
QPointer<RowComposeSheetDialog>& openSheet() {
    // One slot per process. The `QPointer` turns null once the sheet is deleted on close, so the
    // presenter never rejects a sheet that is already gone.
    static QPointer<RowComposeSheetDialog> sheet;
    return sheet;
}

} // namespace

// The parent function is called at each presentation rather than once, so the parent is looked up
// when the sheet opens. An empty function gives a sheet without a parent.
RowComposeSheet::Presenter RowComposeSheetDialog::presenter(std::function<QWidget*()> parent) {
    return [parent = std::move(parent)](const RowComposeSheet::ChangeKind& changeKind, RowComposeSheet::RowSaved rowSaved) {
        // The old sheet runs its cancel or close path through `reject` before the new sheet takes
        // the slot.
        if (auto& open = openSheet()) open->reject();
        auto* sheet = new RowComposeSheetDialog(RowComposeSheet::SheetItem(changeKind, std::move(rowSaved)),
                                                parent ? parent() : nullptr);
        // Recorded before `open` so that a presentation triggered while this one is showing finds
        // it.
        openSheet() = sheet;
        // `open` shows the sheet window-modal and returns at once: the presenter does not wait for
        // the result.
        sheet->open();
    };
}

RowComposeSheetDialog::RowComposeSheetDialog(RowComposeSheet::SheetItem item, QWidget* parent)
    // Return saves nothing: no button of the sheet is ever the default one.
    : SheetFrame(QStringLiteral("Key Binding"), {.returnSaves = false, .controlSSaves = true}, parent), state_(std::move(item)),
      store_(settings::appGroupStore()) {
    // Deleted when closed, which is what clears the `openSheet` slot.
    setAttribute(Qt::WA_DeleteOnClose);
    // The content scrolls and the buttons below it stay: a sheet taller than the screen would
    // put Save out of reach.
    auto* outer = new QVBoxLayout(this);
    // Only the scroller gets stretch in the outer layout, so extra height goes to the content and
    // the button row below keeps its size.
    scroller_ = new ContentScroller(this);
    scroller_->setAccessibleName(QStringLiteral("Key Binding"));
    scroller_->setFocusPolicy(Qt::NoFocus);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);
    content_ = new QWidget(scroller_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    scroller_->setWidget(content_);
    // Lets `eventFilter` hear the content's layout requests, so a change inside it reaches the
    // sheet's size.
    content_->installEventFilter(this);
    outer->addWidget(scroller_, 1);

    auto* scopeGroup = new SheetGroup(QStringLiteral("Available in the applications:"), this);
    scopeGroup_ = scopeGroup;
    auto* scopeLayout = scopeGroup->contentLayout();
    std::vector<std::string> scopeTitles;
    for (const auto kind : allApplicationScopeKinds) scopeTitles.emplace_back(title(kind));
    scopeEditor_ = new ApplicationScopeEditorView(
        scopeTitles,
        {[this](int index) {
             // `index` is a position in `allApplicationScopeKinds`, the same order in which
             // `scopeTitles` was filled.
             state_.scopeEditor().setKind(allApplicationScopeKinds[index]);
             showScope();
             showConflict();
         },
         [this] {
             // An empty result means the chooser was cancelled: nothing is added and nothing is
             // redrawn.
             const auto path = choosePath(PathChooserKind::application, state_.scopeEditor().chooserFolder(), rowEditorRules);
             if (!path) return;
             state_.scopeEditor().addApplication(*path);
             showScope();
             showConflict();
         },
         [this] {
             state_.scopeEditor().removeSelectedApplication();
             showScope();
             showConflict();
         },
         [this](const std::optional<std::string>& path) {
             // Not built again within its own selection change.
             state_.scopeEditor().select(path);
             scopeEditor_->removeButton()->setEnabled(state_.scopeEditor().canRemove());
         }},
        scopeGroup_);
    scopeLayout->addWidget(scopeEditor_);
    layout->addWidget(scopeGroup_);

    auto* leaderKeyGroup = new SheetGroup(QStringLiteral("Leader key:\n(the first key / key combination you press)"), this);
    leaderKeyGroup_ = leaderKeyGroup;
    leaderKeyGroup_->setAccessibleName(QStringLiteral("Leader key:"));
    auto* leaderLayout = leaderKeyGroup->contentLayout();
    // Made once and kept while hidden: made again it would show the initial key, not the one
    // that will be saved, and store that key under its name.
    leaderKeyEditor_ = new ConfigurationLeaderKeyView(
        shortcutkit::Name("sl-prefs-flat-row"), state_.leaderKeyView().optionForPress(),
        [this](const std::optional<HotKey>& hotKey) {
            // Reports come from the combination and the modifier only: a held key is given up.
            if (state_.leaderKeyView().currentKind() == LeaderKey::Kind::hold) state_.leaderKeyHeldChanged(false);
            // The trigger-keys title depends on the leader key, so it is rewritten on every
            // report, along with the conflict text.
            state_.leaderKeyHotKeyChanged(hotKey);
            triggerKeysTitle_->setText(qt::qString(state_.triggerKeysTitle()));
            showConflict();
        },
        [this](bool focused) { state_.recorderFocusChanged(focused); }, leaderKeyGroup_);
    // A held leader key is shown as what it is, and kept unless another kind is chosen.
    if (const auto* hold = state_.leaderKeyView().initialLeaderKey().holdInfo()) {
        // Offered only when the row started with a held leader key. Choosing it marks the key as
        // held again and refreshes the same title and conflict.
        leaderKeyEditor_->offerOtherLeaderKey(qt::qString(heldLeaderKeyTitle(*hold)), [this] {
            state_.leaderKeyHeldChanged(true);
            triggerKeysTitle_->setText(qt::qString(state_.triggerKeysTitle()));
            showConflict();
        });
    }
    leaderLayout->addWidget(leaderKeyEditor_);
    layout->addWidget(leaderKeyGroup_);

    auto* triggerKeysGroup = new SheetGroup(QString(), this);
    triggerKeysGroup_ = triggerKeysGroup;
    triggerKeysGroup_->setAccessibleName(QStringLiteral("Action trigger keys:"));
    auto* triggerLayout = triggerKeysGroup->contentLayout();
    triggerKeysTitle_ = triggerKeysGroup->titleLabel();
    triggerKeysTitle_->setVisible(true);
    // The picker's items are chosen by whether the row has no trigger keys yet.
    triggerKeys_ = new TriggerKeyEditorView(triggerKeyPickerItems(state_.currentKeys().empty()),
                                            {[this](std::int64_t keyCode) {
                                                 state_.appendKey(keyCode);
                                                 keysChanged();
                                             },
                                             [this](std::size_t position) {
                                                 state_.deleteKey(position);
                                                 keysChanged();
                                                 // Focus goes back to the picker because the key
                                                 // buttons are made anew by `showKeys`, and the one
                                                 // just pressed is gone.
                                                 triggerKeys_->picker()->setFocus(Qt::OtherFocusReason);
                                             },
                                             [this] {
                                                 state_.deleteAllKeys();
                                                 keysChanged();
                                                 triggerKeys_->picker()->setFocus(Qt::OtherFocusReason);
                                             }},
                                            triggerKeysGroup_);
    triggerLayout->addWidget(triggerKeys_);
    layout->addWidget(triggerKeysGroup_);

    // A read-only sheet never creates the kind picker, the params slot, the description editor,
    // the validation label or the complex-mode toggle. The methods that use them test each pointer
    // first.
    if (state_.isReadOnly()) buildReadOnly(layout, outer);
    else buildEditable(layout, outer);

    // The first drawing. `relayout` does nothing while the sheet is hidden; its first size comes
    // from `showEvent`.
    showScope();
    showKeys();
    showConflict();
    showValidation();
    showComplexMode();

    // The conflict text reads the stored rows, which another process may change meanwhile.
    const QPointer<RowComposeSheetDialog> self(this);
    // The observer may be called after this dialog is gone, so it checks the guarded pointer
    // before redrawing.
    storeObserver_ = store_->addObserver([self] {
        if (self) self->showConflict();
    });
}

RowComposeSheetDialog::~RowComposeSheetDialog() {
    // The observer goes first, so a store change cannot redraw a sheet that is half torn down.
    store_->removeObserver(storeObserver_);
    state_.closed();
    // The filter is removed before the children are deleted, so `eventFilter` never sees a content
    // widget that is being destroyed.
    content_->removeEventFilter(this);
    // The controls report to the state, which goes before QWidget deletes them.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void RowComposeSheetDialog::buildReadOnly(QVBoxLayout* layout, QVBoxLayout* outer) {
    // Two gray labels: a heading, then the row's action description laid out as plain text.
    for (const QString& text :
         {QStringLiteral("Readonly Action:"), qt::qString(laidOutPart(state_.readOnlyActionDescription()))}) {
        QLabel* label = qt::plainLabel(text, this);
        label->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(label);
    }
    outer->addLayout(makeButtons(false, false));
}

void RowComposeSheetDialog::buildEditable(QVBoxLayout* layout, QVBoxLayout* outer) {
    auto* actionGroup = new SheetGroup(QStringLiteral("Action:"), this);
    auto* actionLayout = actionGroup->contentLayout();
    auto* kindRow = new QHBoxLayout();
    auto* kindLabel = qt::plainLabel(QStringLiteral("Kind: "), actionGroup);
    kindPicker_ = new QComboBox(actionGroup);
    qt::nameByLabel(*kindPicker_, *kindLabel);
    // Each item carries its kind's integer value, which the activation handler turns back into an
    // `ActionConfigurationKind`.
    for (const auto kind : state_.sheetItem().allKinds) kindPicker_->addItem(qt::qString(title(kind)), static_cast<int>(kind));
    // A kind the picker does not offer (one being edited) shows as a blank choice and still works.
    kindPicker_->setCurrentIndex(kindPicker_->findData(static_cast<int>(state_.currentKind())));
    connect(kindPicker_, &QComboBox::activated, this, [this](int index) {
        // Guards against -1, where `itemData` would give an invalid value.
        if (index < 0) return;
        const auto kind = static_cast<ActionConfigurationKind>(kindPicker_->itemData(index).toInt());
        // Choosing the kind already shown does nothing, so the params editor is not rebuilt and
        // its unsaved input stays.
        if (kind == state_.currentKind()) return;
        state_.setCurrentKind(kind);
        rebuildParamsEditor();
    });
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(kindPicker_);
    kindRow->addStretch(1);
    actionLayout->addLayout(kindRow);
    paramsSlot_ = new QVBoxLayout();
    actionLayout->addLayout(paramsSlot_);
    descriptionEditor_ = new ActionDescriptionEditorView(
        state_.actionDescription(), [this](const std::string& text) { state_.setActionDescription(text); }, actionGroup);
    actionLayout->addWidget(descriptionEditor_);
    layout->addWidget(actionGroup);

    validationLabel_ = new QLabel(this);
    validationLabel_->setTextFormat(Qt::PlainText);
    QPalette red = validationLabel_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    validationLabel_->setPalette(red);
    QFont small = validationLabel_->font();
    // Shrinks the label to 85% of its font, e.g. 10 pt becomes 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    validationLabel_->setFont(small);
    // Below the content, so that a failed save shows why however the content is scrolled.
    outer->addWidget(validationLabel_);

    complexModeToggle_ = new QCheckBox(QStringLiteral("Complex Mode"), this);
    complexModeToggle_->setAccessibleName(complexModeToggle_->text());
    complexModeToggle_->setChecked(state_.complexMode());
    // The state changes first; then visibility follows it, and the params editor is rebuilt,
    // because it reads `complexMode` from the state when it is made.
    connect(complexModeToggle_, &QCheckBox::toggled, this, [this](bool on) {
        state_.setComplexMode(on);
        showComplexMode();
        rebuildParamsEditor();
    });
    outer->addLayout(makeButtons(true, false, complexModeToggle_));

    // Built last, after `complexModeToggle_` exists, because `orderTabs` inside it places the
    // toggle in the tab chain.
    rebuildParamsEditor();
}

// Any change of the trigger keys can change the badges, the conflict with other rows and the
// validation text, in that order.
void RowComposeSheetDialog::keysChanged() {
    showKeys();
    showConflict();
    showValidation();
}

void RowComposeSheetDialog::showKeys() {
    // The key buttons are made anew here, so the tab order is rebuilt right after.
    triggerKeys_->setKeys(state_.currentKeys());
    orderTabs();
    relayout();
}

void RowComposeSheetDialog::showConflict() {
    triggerKeys_->setConflictMessage(state_.keyBindingConflictText());
    relayout();
}

void RowComposeSheetDialog::showScope() {
    const auto& scope = state_.scopeEditor();
    scopeEditor_->setScope(scopeKindIndex(scope.kind()), scope.paths(), scope.selectedPath());
    relayout();
}

void RowComposeSheetDialog::showValidation() {
    // Null on a read-only sheet, which has no validation text to show.
    if (!validationLabel_) return;
    const auto text = state_.visibleValidationText();
    // Hidden when the state has no text, so no empty line takes room.
    validationLabel_->setVisible(text.has_value());
    validationLabel_->setText(text ? qt::qString(*text) : QString());
    validationLabel_->setAccessibleName(validationLabel_->text());
    relayout();
}

void RowComposeSheetDialog::showComplexMode() {
    const bool on = state_.complexMode();
    // The scope and leader-key groups show only in complex mode; the description editor is hidden
    // with them when it exists.
    scopeGroup_->setVisible(on);
    leaderKeyGroup_->setVisible(on);
    if (descriptionEditor_) descriptionEditor_->setVisible(on);
    if (complexModeToggle_) {
        complexModeToggle_->setToolTip(on ? QStringLiteral("Click to show less settings")
                                          : QStringLiteral("Click to show more settings"));
        complexModeToggle_->setAccessibleDescription(complexModeToggle_->toolTip());
    }
    // The trigger-keys title depends on the mode, and it also serves as the group's accessible
    // description.
    triggerKeysTitle_->setText(qt::qString(state_.triggerKeysTitle()));
    triggerKeysGroup_->setAccessibleDescription(triggerKeysTitle_->text());
    relayout();
}

void RowComposeSheetDialog::rebuildParamsEditor() {
    if (!paramsSlot_) return;
    // The targets point into the old editor, so they are dropped before it is deleted. The new
    // editor registers its own through `registerFocusTarget`.
    paramsFocusTargets_.clear();
    delete paramsEditor_;
    paramsEditor_ = nullptr;
    const auto kind = state_.currentKind();
    // When the state has no params for the kind, no editor is made and the slot stays empty.
    if (const ActionParams* params = state_.params(kind)) {
        ParamsEditorContext context;
        context.kind = kind;
        context.params = *params;
        context.complexMode = state_.complexMode();
        context.helperRunning = isHelperRunning();
        context.setParams = [this](const ActionParams& changed, ActionConfigurationKind changedKind) {
            state_.setParams(changed, changedKind);
        };
        context.registerFocusTarget = [this](ActionFieldError error, QWidget* widget) {
            // Only errors that map to a sheet field are kept. A later widget for the same field
            // replaces an earlier one.
            if (const auto target = field(ValidationError(error))) paramsFocusTargets_[*target] = widget;
        };
        paramsEditor_ = makeParamsEditor(context);
    }
    if (paramsEditor_) {
        paramsSlot_->addWidget(paramsEditor_);
        // Return does not save here, so no button inside the params editor is allowed to become
        // the default one either.
        for (auto* button : paramsEditor_->findChildren<QPushButton*>()) button->setAutoDefault(false);
    }
    orderTabs();
}

// Three fields map to fixed controls; every other field is looked up among the targets the params
// editor registered. Returns null when none is known.
QWidget* RowComposeSheetDialog::focusTarget(RowComposeSheet::Field field) const {
    using Field = RowComposeSheet::Field;
    switch (field) {
    case Field::leaderKeySetting:
        // The kind selector: focusing the recorder would switch every leader key off.
        return leaderKeyEditor_->checkedKindButton();
    case Field::newKeyToAppendPicker: return triggerKeys_->picker();
    case Field::keyBindingConflictMessage: return triggerKeys_->conflictLabel();
    default: {
        const auto found = paramsFocusTargets_.find(field);
        return found == paramsFocusTargets_.end() ? nullptr : found->second;
    }
    }
}

void RowComposeSheetDialog::focus(RowComposeSheet::Field field) {
    QWidget* target = focusTarget(field);
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    // Scrolls the content so that a field below the visible part comes into view with its focus.
    scroller_->ensureWidgetVisible(target);
}

// Worked example: a hint of 500x900, available height 800 and frame margins of 30 top and 8 bottom
// give room 762. The height drops to 762 and the width grows by the scroll bar's extent, e.g. 16
// to 516. The width is then capped at the available width less the side margins.
void RowComposeSheetDialog::fitToScreen(bool force) {
    const QSize wanted = sizeHint();
    // A size the user chose stays until the content changes.
    if (!force && wanted == fittedHint_) return;
    fittedHint_ = wanted;
    const QRect available = screen()->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    QSize size = wanted;
    const int room = available.height() - frame.top() - frame.bottom();
    if (size.height() > room) {
        size.setHeight(room);
        // A vertical scroll bar will appear and take width from the content; widening by its
        // extent keeps a horizontal bar from appearing as well.
        size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller_->verticalScrollBar());
    }
    size.setWidth(std::min(size.width(), available.width() - frame.left() - frame.right()));
    resize(size);
    // Before the first show there is no placement yet: the dialog places itself over its parent
    // when shown.
    if (!isVisible()) return;
    const QRect placed = frameGeometry();
    // The upper bound is kept at least at the lower one, since `std::clamp` needs lo <= hi. E.g.
    // left 0, right 1919 and width 600 keep x within 0..1320; a window wider than the screen is
    // pinned to the left edge.
    const int x = std::clamp(placed.x(), available.left(), std::max(available.left(), available.right() + 1 - placed.width()));
    const int y = std::clamp(placed.y(), available.top(), std::max(available.top(), available.bottom() + 1 - placed.height()));
    if (QPoint(x, y) != placed.topLeft()) move(x, y);
}

void RowComposeSheetDialog::relayout() {
    // A hidden sheet is sized by `showEvent`, so its layouts are not forced while unseen.
    if (!isVisible()) return;
    // Activates inner to outer, so the scroller's hint, and then the sheet's `sizeHint` read by
    // `fitToScreen`, already include the new content.
    content_->layout()->activate();
    scroller_->updateGeometry();
    layout()->activate();
    fitToScreen(false);
}

bool RowComposeSheetDialog::event(QEvent* event) {
    // The base class handles the event first; the sheet only reacts to the size that results.
    const bool handled = SheetFrame::event(event);
    switch (event->type()) {
    case QEvent::LayoutRequest:
        if (isVisible()) fitToScreen(false);
        break;
    case QEvent::WindowActivate:
        // The window manager's frame is known once the window is on screen.
        if (!framedOnce_ && windowHandle() && !windowHandle()->frameMargins().isNull()) {
            framedOnce_ = true;
            fitToScreen(true);
        }
        break;
    default: break;
    }
    return handled;
}

bool RowComposeSheetDialog::eventFilter(QObject* watched, QEvent* event) {
    // The content changed its size: the sheet takes the new size at its next layout.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) scroller_->updateGeometry();
    return SheetFrame::eventFilter(watched, event);
}

// Top to bottom, as the sheet reads; key buttons are made anew at each change and would
// otherwise come last.
void RowComposeSheetDialog::orderTabs() {
    // The chain lists the widgets top to bottom, skipping null ones, e.g. the read-only sheet's
    // missing kind picker and toggle.
    std::vector<QWidget*> chain;
    const auto add = [&chain](QWidget* widget) {
        if (widget) chain.push_back(widget);
    };
    const auto addFocusable = [&chain](QWidget* parent) {
        if (!parent) return;
        // `findChildren` searches all descendants, so every tab-focusable control inside the scope
        // or params editor joins, in the order the children were created.
        for (QWidget* child : parent->findChildren<QWidget*>())
            if (child->focusPolicy() & Qt::TabFocus) chain.push_back(child);
    };
    addFocusable(scopeEditor_);
    // The recorder takes focus only from its second turn on screen; its place is fixed now.
    add(leaderKeyEditor_->comboButton());
    add(leaderKeyEditor_->singleModifierButton());
    add(leaderKeyEditor_->otherButton());
    add(leaderKeyEditor_->recorder());
    add(leaderKeyEditor_->recorder()->clearButton());
    // The modifier buttons and the leader-key controls are placed whether or not they are visible;
    // Qt skips hidden widgets when tabbing.
    for (const auto modifier : allSingleTapModifiers) add(leaderKeyEditor_->modifierButton(modifier));
    for (QPushButton* button : triggerKeys_->keyButtons()) add(button);
    add(triggerKeys_->picker());
    add(triggerKeys_->deleteAllButton());
    add(triggerKeys_->conflictLabel());
    add(kindPicker_);
    addFocusable(paramsEditor_);
    if (descriptionEditor_) add(descriptionEditor_->field());
    add(complexModeToggle_);
    add(saveButton());
    add(cancelButton());
    // Links each neighbour pair: a, b, c gives a→b, then b→c.
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void RowComposeSheetDialog::showEvent(QShowEvent* event) {
    // Sized before the dialog places itself over its parent, which keeps it on the screen.
    if (!shownOnce_) fitToScreen(true);
    SheetFrame::showEvent(event);
    // The helper start and the first focus happen once per sheet, not at each show.
    if (shownOnce_) return;
    shownOnce_ = true;
    // Runs only when the shell has supplied a way to open the helper application.
    if (const auto& openHelper = Engine::current().shell.openHelperApplication) openHelper();
    focus(RowComposeSheet::Field::newKeyToAppendPicker);
}

void RowComposeSheetDialog::save() {
    // A read-only sheet has nothing to store, even if a save is triggered by Control-S.
    if (state_.isReadOnly()) return;
    const RowSaveResult result = state_.save();
    // A save that closes ends the sheet through `accept`, which reaches `done` and with it
    // `state_.closed`.
    if (result.closes) {
        accept();
        return;
    }
    showValidation();
    showConflict();
    // The state names the field to fix, and the sheet focuses it and scrolls it into view.
    if (result.focus) focus(*result.focus);
}

void RowComposeSheetDialog::reject() {
    // Before the recorder can lose its focus with the window: the reload is made once.
    if (state_.isReadOnly()) state_.closed();
    else state_.cancel();
    SheetFrame::reject();
}

void RowComposeSheetDialog::done(int result) {
    // `state_` is told before the base class finishes the dialog and closing deletes it.
    state_.closed();
    SheetFrame::done(result);
}

} // namespace tavlin::flateditor
