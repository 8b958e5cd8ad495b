/*
 * Edits one simulated keystroke: a combo box picks the main key, and four check boxes set the
 * modifiers. Each edit updates the local copy keystroke_ and, when changed_ is set, passes the
 * whole keystroke to it. The picker's names come from keyPickerNames and its item data from
 * keyPickerCodes, which have to list the same keys in the same order so that item i names code i.
 */
#include "actionediting/KeystrokeEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "actionediting/KeyTypeAhead.h"
#include "actionediting/core/KeyPickerKeys.h"
#include "model/KeyNames.h"
#include "platform/qt/ComboBoxNames.h"
#include "platform/qt/PeopleWordsQt.h"

namespace tavlin {
namespace {

// Named once per key-name table (a layout change makes a new one): the editor is rebuilt on every
// kind switch.
const QStringList& keyPickerNames() {
    // The table is compared by address: a different shared table rebuilds the names, and the same
    // one returns the cached list.
    static const KeyNameTable* namedBy = nullptr;
    static QStringList names;
    if (namedBy != &KeyNameTable::shared()) {
        namedBy = &KeyNameTable::shared();
        names.clear();
        for (const int code : keyPickerCodes()) names.push_back(QString::fromStdString(shownKeyName(code)));
    }
    return names;
}

} // namespace

KeystrokeEditor::KeystrokeEditor(const actionparams::simulateKeystroke& keystroke, Changed changed, QWidget* parent)
    : QWidget(parent), keystroke_(keystroke), changed_(std::move(changed)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* keyRow = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Key: "), this);
    title->setAccessibleName(QStringLiteral("Key"));
    picker_ = new QComboBox(this);
    qt::nameByLabel(*picker_, *title);
    picker_->addItems(keyPickerNames());
    const std::vector<int> codes = keyPickerCodes();
    // Each item carries its key code as data, so the activated handler reads the code rather than
    // relying on the index.
    for (std::size_t i = 0; i < codes.size(); ++i) picker_->setItemData(static_cast<int>(i), codes[i]);
    installKeyTypeAhead(*picker_);
    // A stored key the picker does not offer shows no selection and stays until one is picked.
    int current = -1;
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == keystroke_.mainKeyCode) current = static_cast<int>(i);
    picker_->setCurrentIndex(current);
    // activated fires only on a user's choice, not on the setCurrentIndex above, so building the
    // editor reports no change.
    connect(picker_, &QComboBox::activated, this, [this](int chosen) {
        const QVariant code = picker_->itemData(chosen);
        // An item without a code changes nothing.
        if (!code.isValid()) return;
        keystroke_.mainKeyCode = code.toInt();
        if (changed_) changed_(keystroke_);
    });
    keyRow->addWidget(title);
    keyRow->addWidget(picker_);
    keyRow->addStretch();
    layout->addLayout(keyRow);

    auto* toggleRow = new QHBoxLayout();
    // Member pointers let one loop build all four boxes; super maps to cmd and alt to option, and
    // this order is the order of the boxes and of toggles_.
    const std::array<std::pair<std::string_view, bool actionparams::simulateKeystroke::*>, 4> flags = {{
        {words::superKey, &actionparams::simulateKeystroke::cmd},
        {words::shiftKey, &actionparams::simulateKeystroke::shift},
        {words::altKey, &actionparams::simulateKeystroke::option},
        {words::controlKey, &actionparams::simulateKeystroke::control},
    }};
    for (std::size_t i = 0; i < flags.size(); ++i) {
        // A plain variable, not a structured binding: the lambda captures it.
        const auto field = flags[i].second;
        auto* toggle = new QCheckBox(words::qt(flags[i].first), this);
        toggle->setAccessibleName(toggle->text());
        toggle->setChecked(keystroke_.*field);
        connect(toggle, &QCheckBox::toggled, this, [this, field](bool on) {
            keystroke_.*field = on;
            if (changed_) changed_(keystroke_);
        });
        toggleRow->addWidget(toggle);
        // toggles_ keeps the boxes in the same order as flags.
        toggles_[i] = toggle;
    }
    toggleRow->addStretch();
    layout->addLayout(toggleRow);
}

} // namespace tavlin
