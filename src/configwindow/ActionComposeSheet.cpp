/*
 * A sheet that shows an action or composes one. For a read-only item it shows only the old
 * action's text. Otherwise it offers a kind picker, the chosen kind's parameter fields, a
 * description field and a delayed Markdown preview. Parameters are kept per kind in params_, so
 * going back to a kind brings back the edits made in it. Each change runs makeAction, and Save is
 * enabled only when that yields an action.
 */
#include "configwindow/ActionComposeSheet.h"

#include <algorithm>

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include "actionediting/ActionKindEditors.h"
#include "configwindow/SafeTextDocument.h"
#include "engine/ui/MarkdownText.h"
#include "model/LaidOutText.h"
#include "platform/desktop/HelperApplication.h"
#include "platform/qt/ComboBoxNames.h"
#include "platform/qt/FieldWidth.h"
#include "platform/qt/FocusRing.h"
#include "platform/qt/QtText.h"

namespace tavlin {

namespace {
// Typing into a long description re-renders it after a pause, not at every key.
constexpr int previewDelayMilliseconds = 150;
} // namespace

// currentKind_ and params_ read item_, not the moved-from argument, so item_ must be declared
// before them.
ActionComposeSheet::ActionComposeSheet(ActionSheetItem item, QWidget* parent)
    : SheetFrame(QStringLiteral("Action"), {}, parent), item_(std::move(item)), currentKind_(item_.startKind()),
      params_(item_.paramsByKind) {
    if (item_.isReadOnly()) buildReadOnly();
    else buildEditor();
}

void ActionComposeSheet::buildReadOnly() {
    // A read-only item is taken to be an edit of an existing action; std::get throws
    // bad_variant_access for any other change kind.
    const auto& old = std::get<ActionSheetItem::Edit>(item_.changeKind).oldAction;
    auto* layout = makeContent();
    auto* title = new QLabel(QStringLiteral("Readonly Action:"), this);
    auto* description = new QLabel(qt::qString(laidOutPart(old.kind.shownText())), this);
    // Plain text, so markup in the description shows as typed.
    description->setTextFormat(Qt::PlainText);
    for (QLabel* label : {title, description}) {
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setAccessibleName(label->text());
        layout->addWidget(label);
    }
    makeButtons(false, true);
}

void ActionComposeSheet::buildEditor() {
    auto* layout = makeContent();

    auto* kindRow = new QHBoxLayout();
    auto* kindLabel = new QLabel(QStringLiteral("Kind: "), this);
    kindPicker_ = new QComboBox(this);
    qt::nameByLabel(*kindPicker_, *kindLabel);
    // Each entry's data is the kind as an int, which is read back when the choice changes.
    for (const auto kind : item_.allKinds) kindPicker_->addItem(qt::qString(title(kind)), static_cast<int>(kind));
    // A kind not offered now (an experimental one being edited) shows as a blank choice.
    kindPicker_->setCurrentIndex(kindPicker_->findData(static_cast<int>(currentKind_)));
    connect(kindPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means no current entry; currentKind_ keeps its last kind.
        if (index < 0) return;
        currentKind_ = static_cast<ActionConfigurationKind>(kindPicker_->itemData(index).toInt());
        // The order matters: new fields first, then the tab chain that includes them, then Save's
        // state, then the size.
        rebuildFields();
        orderTabs();
        paramsChanged();
        fitHeight();
    });
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(kindPicker_, 1);
    layout->addLayout(kindRow);

    fieldsSlot_ = new QVBoxLayout();
    layout->addLayout(fieldsSlot_);
    rebuildFields();

    auto* descriptionLabel = new QLabel(QStringLiteral("Action Description (Support Markdown/HTML)"), this);
    descriptionField_ = new QLineEdit(this);
    descriptionField_->setAccessibleName(descriptionLabel->text());
    descriptionField_->setPlaceholderText(descriptionLabel->text());
    qt::keepPlaceholderWhole(*descriptionField_);
    descriptionField_->setText(qt::qString(item_.actionDescription));
    descriptionLabel->setBuddy(descriptionField_);
    layout->addWidget(descriptionLabel);
    layout->addWidget(descriptionField_);

    preview_ = new QTextEdit(this);
    preview_->setDocument(new SafeTextDocument(preview_));
    preview_->setReadOnly(true);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview_->setAccessibleName(QStringLiteral("Description Preview"));
    // Four text lines high.
    preview_->setFixedHeight(preview_->fontMetrics().height() * 4);
    layout->addWidget(preview_);
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(previewDelayMilliseconds);
    connect(previewTimer_, &QTimer::timeout, this, &ActionComposeSheet::updatePreview);
    connect(descriptionField_, &QLineEdit::textChanged, this, [this] {
        // Each keystroke restarts the timer: keys typed 100 ms apart render once, 150 ms after the
        // last; Save's state is checked at once.
        previewTimer_->start();
        paramsChanged();
    });
    // Runs before makeButtons, so orderTabs returns early here; the chain is set at 772.
    updatePreview();

    makeButtons(true, false);
    orderTabs();
    paramsChanged();
}

// Top to bottom, as the sheet reads: a kind's fields are made anew at each change of kind and
// would otherwise come after Cancel.
void ActionComposeSheet::orderTabs() {
    if (!saveButton()) return;
    qt::chainFocus({kindPicker_, fieldsEditor_, descriptionField_, preview_, saveButton(), cancelButton()});
}

void ActionComposeSheet::rebuildFields() {
    // Deleting the old editor also takes it out of fieldsSlot_.
    delete fieldsEditor_;
    fieldsEditor_ = nullptr;
    if (const auto found = params_.find(currentKind_); found != params_.end()) {
        ParamsEditorContext context;
        context.kind = currentKind_;
        context.params = found->second;
        context.helperRunning = isHelperRunning();
        context.rules = treeEditorRules;
        context.setParams = [this](const ActionParams& changed, ActionConfigurationKind kind) {
            // Stored under the kind the editor reports, so other kinds' parameters stay as they
            // were.
            params_.insert_or_assign(kind, changed);
            paramsChanged();
        };
        fieldsEditor_ = makeParamsEditor(context);
    }
    // A kind without fields shows nothing.
    if (!fieldsEditor_) fieldsEditor_ = new QWidget();
    fieldsEditor_->setParent(this);
    fieldsSlot_->addWidget(fieldsEditor_);
}

void ActionComposeSheet::fitHeight() {
    // A hidden sheet is not resized; its layout sizes it when it is shown.
    if (!isVisible()) return;
    layout()->activate();
    const int width = std::max(this->width(), minimumSizeHint().width());
    // A layout with wrapping text asks for the height at this width; otherwise the size hint is
    // used.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    resize(width, std::max(height, minimumSizeHint().height()));
}

void ActionComposeSheet::paramsChanged() {
    // No Save button on a read-only sheet, or before the buttons are made.
    if (!saveButton()) return;
    saveButton()->setEnabled(makeAction(descriptionField_->text().toStdString(), currentKind_, params_).has_value());
}

void ActionComposeSheet::updatePreview() {
    if (!preview_) return;
    preview_->setHtml(markdownHtml(descriptionField_->text().toStdString()));
    // Nothing to read or select in an empty preview: Tab passes it by.
    const Qt::FocusPolicy policy = descriptionField_->text().isEmpty() ? Qt::NoFocus : Qt::StrongFocus;
    // The tab chain is rebuilt only when the policy actually changes.
    if (policy == preview_->focusPolicy()) return;
    preview_->setFocusPolicy(policy);
    orderTabs();
}

void ActionComposeSheet::save() {
    const auto action = makeAction(descriptionField_->text().toStdString(), currentKind_, params_);
    // Save does nothing unless the fields still make a valid action.
    if (!action) return;
    if (item_.newActionHandler) item_.newActionHandler(*action);
    accept();
}

} // namespace tavlin
