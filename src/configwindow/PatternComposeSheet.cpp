/*
 * Composes a pattern. A kind picker chooses among the item's offered kinds, and a stacked widget
 * shows that kind's editor: a key picker or key list for the key kind, a regular-expression field
 * with a problem label for the message kind, and an empty page for any other kind. Each editor
 * writes into params_, keyed by kind, so switching kinds keeps what each kind was given.
 * showEditor matches the stack to currentKind_, update refreshes the expression's problem and the
 * Save button, and save builds the pattern from the current kind and params and hands it to the
 * item's handler.
 */
#include "configwindow/PatternComposeSheet.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include "actionediting/KeyTypeAhead.h"
#include "actionediting/core/KeyPickerKeys.h"
#include "model/KeyNames.h"
#include "platform/qt/ComboBoxNames.h"
#include "platform/qt/QtText.h"
#include "platform/text/Regex.h"

namespace tavlin {

namespace {
using PK = Pattern::ConfigurationKind;
} // namespace

// The initializer list reads item_ after moving into it, which relies on item_ being declared
// before currentKind_ and params_.
PatternComposeSheet::PatternComposeSheet(PatternSheetItem item, QWidget* parent)
    : SheetFrame(QStringLiteral("Pattern"), {}, parent), item_(std::move(item)), currentKind_(item_.startKind()),
      params_(item_.paramsByKind) {
    auto* layout = makeContent();

    auto* kindRow = new QHBoxLayout();
    auto* kindLabel = new QLabel(QStringLiteral("Kind: "), this);
    kindPicker_ = new QComboBox(this);
    qt::nameByLabel(*kindPicker_, *kindLabel);
    // Each entry carries its kind as an int, which findData below and the change handler read
    // back; if the start kind is not offered, findData gives -1 and nothing is selected.
    for (const PK kind : item_.allPatternKinds) kindPicker_->addItem(qt::qString(patternKindTitle(kind)), static_cast<int>(kind));
    kindPicker_->setCurrentIndex(kindPicker_->findData(static_cast<int>(currentKind_)));
    connect(kindPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 comes from a cleared selection, which names no kind.
        if (index < 0) return;
        currentKind_ = static_cast<PK>(kindPicker_->itemData(index).toInt());
        showEditor();
    });
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(kindPicker_, 1);
    layout->addLayout(kindRow);

    editors_ = new QStackedWidget(this);
    keyEditor_ = new QWidget(editors_);
    auto* keyRow = new QHBoxLayout(keyEditor_);
    keyRow->setContentsMargins(0, 0, 0, 0);
    auto* keyLabel = new QLabel(QStringLiteral("Key: "), keyEditor_);
    keyPicker_ = new QComboBox(keyEditor_);
    qt::nameByLabel(*keyPicker_, *keyLabel);
    for (const int code : keyPickerCodes()) keyPicker_->addItem(qt::qString(shownKeyName(code)), code);
    installKeyTypeAhead(*keyPicker_);
    keyList_ = new QLabel(keyEditor_);
    keyList_->setTextFormat(Qt::PlainText);
    keyRow->addWidget(keyLabel);
    keyRow->addWidget(keyPicker_, 1);
    keyRow->addWidget(keyList_, 1);
    connect(keyPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        // Picking a key replaces the whole key list with that one code, so any other allowed keys
        // are dropped.
        params_[PK::key] = {PatternParams::key{{keyPicker_->itemData(index).toInt()}}};
        update();
    });

    messageEditor_ = new QWidget(editors_);
    auto* messageColumn = new QVBoxLayout(messageEditor_);
    messageColumn->setContentsMargins(0, 0, 0, 0);
    regexField_ = new QLineEdit(messageEditor_);
    regexField_->setPlaceholderText(QStringLiteral("Regular Expression"));
    regexField_->setAccessibleName(QStringLiteral("Regular Expression"));
    // Read out under its own text, and as the field's description while the field has the focus.
    regexProblem_ = new QLabel(messageEditor_);
    regexProblem_->setTextFormat(Qt::PlainText);
    regexProblem_->setWordWrap(true);
    messageColumn->addWidget(regexField_);
    messageColumn->addWidget(regexProblem_);
    if (const auto* message = std::get_if<PatternParams::message>(&params_[PK::message].value))
        regexField_->setText(qt::qString(message->regex));
    connect(regexField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Every edit is stored, an empty text included, so the message kind always has an entry
        // once the field was touched.
        params_[PK::message] = {PatternParams::message{text.toStdString()}};
        update();
    });

    noEditor_ = new QWidget(editors_);
    editors_->addWidget(keyEditor_);
    editors_->addWidget(messageEditor_);
    editors_->addWidget(noEditor_);
    layout->addWidget(editors_);

    makeButtons(true, true);
    showEditor();
}

void PatternComposeSheet::showEditor() {
    if (currentKind_ == PK::key) {
        editors_->setCurrentWidget(keyEditor_);
        const auto* key = std::get_if<PatternParams::key>(&params_[PK::key].value);
        // The picker can only show exactly one key; zero or several keys fall back to the
        // read-only list.
        const bool single = key && key->allowedKeyCodes.size() == 1;
        keyPicker_->setVisible(single);
        keyList_->setVisible(!single);
        if (single) {
            // Without the blocker, selecting the stored key would run the picker's handler, which
            // rewrites params_ and calls update.
            const QSignalBlocker blocker(keyPicker_);
            keyPicker_->setCurrentIndex(keyPicker_->findData(QVariant::fromValue<qlonglong>(key->allowedKeyCodes.front())));
        } else {
            // Several keys (or none) cannot be changed here; Save keeps them.
            QStringList names;
            // The names go inside brackets, joined by ", "; with no keys the label reads "[]".
            for (const auto& name : shownKeyNames(key ? key->allowedKeyCodes : std::vector<std::int64_t>{}))
                names << qt::qString(quotedText(name));
            keyList_->setText(QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']'));
            keyList_->setAccessibleName(keyList_->text());
        }
    } else if (currentKind_ == PK::message) {
        editors_->setCurrentWidget(messageEditor_);
    } else {
        editors_->setCurrentWidget(noEditor_);
    }
    update();
}

void PatternComposeSheet::update() {
    // An expression that does not compile is saved as typed all the same; the reason is shown.
    std::string reason;
    if (const auto* message = std::get_if<PatternParams::message>(&params_[PK::message].value))
        if (!message->regex.empty()) Regex::compile(message->regex, nullptr, &reason);
    const QString problem = reason.empty() ? QString()
                                           : QStringLiteral("This regular expression is invalid: %1.").arg(qt::qString(reason));
    // Compared before setText, so the sheet is resized only when the shown text actually differs.
    const bool changed = problem != regexProblem_->text();
    regexProblem_->setText(problem);
    regexProblem_->setVisible(!problem.isEmpty());
    regexField_->setAccessibleDescription(problem);
    // The reason wraps, and the sheet grows to show all of its lines.
    if (changed && isVisible()) adjustSize();
    // Save needs an entry for the current kind, except alwaysMatch, which takes no values.
    saveButton()->setEnabled(params_.count(currentKind_) || currentKind_ == PK::alwaysMatch);
}

void PatternComposeSheet::save() {
    const auto pattern = makePattern(currentKind_, params_);
    // When the values make no pattern, the sheet stays open and nothing is handed on.
    if (!pattern) return;
    if (item_.newPatternHandler) item_.newPatternHandler(*pattern);
    accept();
}

} // namespace tavlin
