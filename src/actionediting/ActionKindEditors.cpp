/*
 * Builds the editor widget for one action kind's parameters. makeParamsEditor returns nothing for
 * four kinds and otherwise a KindEditor, which copies the sheet's parameters and, through
 * std::visit, calls the build overload for the case they hold. Each build adds rows to one
 * vertical layout: text fields, pickers, path rows with choosers, delay fields, or a keystroke or
 * input-method editor. Every control's change goes through write<P>, which edits the copy and
 * hands the whole value, with the kind, to the sheet's setParams. Controls tied to a validation
 * error are registered through focusTarget, and flags in the context's rules decide which optional
 * rows appear.
 */
#include "actionediting/ActionKindEditors.h"

#include <type_traits>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "actionediting/InputMethodList.h"
#include "actionediting/KeystrokeEditor.h"
#include "actionediting/PathChooser.h"
#include "actionediting/PathRow.h"
#include "actionediting/core/ActionKinds.h"
#include "engine/InputSources.h"
#include "model/FileHelper.h"
#include "platform/desktop/Workspace.h"
#include "platform/files/FileUrl.h"
#include "platform/qt/ComboBoxNames.h"
#include "platform/qt/FieldWidth.h"
#include "platform/qt/LocaleDoubleField.h"
#include "platform/qt/PeopleWordsQt.h"
#include "platform/qt/QtText.h"

namespace tavlin {
namespace {

using ChooserKind = PathChooserKind;
namespace p = actionparams;

QString qString(const std::string& text) { return QString::fromStdString(text); }

// Where a chooser opens for a path already chosen: the folder that holds it, or the item itself.
std::optional<std::string> containingFolderURL(const std::string& path) {
    // An empty path gives no start, so the chooser opens where it would by default; for
    // "/opt/tool/run" the start is the URL with the last component dropped.
    if (path.empty()) return std::nullopt;
    return FileUrl(path, false).deletingLastPathComponent().absoluteString();
}
std::optional<std::string> itemURL(const std::string& path, bool isDirectory) {
    // The directory flag is passed on, so a folder's path is made into a directory URL rather than
    // a file URL.
    if (path.empty()) return std::nullopt;
    return FileUrl(path, isDirectory).absoluteString();
}

// The editor of one kind. It starts from the sheet's entry and keeps its own copy up to date, so
// that each control writes the entry with every earlier change of the others in it: the sheet
// does not rebuild the editor while the user types.
class KindEditor final : public QWidget {
public:
    // The copy of context.params is what every later write edits. With fieldsKeepTheirWidth,
    // aligning the layout left and top keeps widgets from stretching across the sheet. The visit
    // must come after layout_ exists, since each build adds to it.
    explicit KindEditor(const ParamsEditorContext& context) : context_(context), current_(context.params) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        if (context_.rules.fieldsKeepTheirWidth) layout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        std::visit([this](auto& params) { build(params); }, current_);
    }

private:
    // Applies `change` to the current value of case P and hands the whole value to the sheet.
    template <class P, class Change>
    void write(Change&& change) {
        // std::get<P> only succeeds for the case current_ already holds; every caller is a control
        // built for that case by the visit, and no write replaces the case, so the two stay
        // matched.
        std::forward<Change>(change)(std::get<P>(current_));
        // Without a setParams handler the change stays in the local copy and the sheet never sees
        // it.
        if (context_.setParams) context_.setParams(current_, context_.kind);
    }
    template <class P>
    P& value() {
        return std::get<P>(current_);
    }

    // An error-to-widget pair is recorded only when the sheet supplies a registrar; otherwise the
    // call does nothing.
    void focusTarget(ActionFieldError error, QWidget* widget) {
        if (context_.registerFocusTarget) context_.registerFocusTarget(error, widget);
    }

    // A single-line field whose title is its placeholder, and its label too when `labelled`
    // (a placeholder is gone once something is typed); every keystroke is a change.
    template <class P>
    QLineEdit* addTextField(const QString& title, const std::string& text, std::string P::*field, bool labelled = false) {
        auto* edit = new QLineEdit(qString(text), this);
        edit->setPlaceholderText(title);
        edit->setAccessibleName(title);
        qt::keepPlaceholderWhole(*edit);
        // textEdited fires on user edits and not on programmatic text changes, so building the
        // field with its initial text writes nothing back.
        connect(edit, &QLineEdit::textEdited, this,
                [this, field](const QString& typed) { write<P>([&](P& params) { params.*field = typed.toStdString(); }); });
        // Unlabelled fields rely on the placeholder alone, which disappears once text is entered.
        if (!labelled) {
            layout_->addWidget(edit);
            return edit;
        }
        auto* row = new QHBoxLayout();
        auto* label = new QLabel(title + QStringLiteral(":"), this);
        label->setTextFormat(Qt::PlainText);
        // The buddy lets the label's mnemonic move focus to the field.
        label->setBuddy(edit);
        row->addWidget(label);
        row->addWidget(edit, 1);
        layout_->addLayout(row);
        return edit;
    }

    // A picker with a title, whose options carry their values.
    template <class P, class Value>
    QComboBox* addPicker(const QString& title, const std::vector<std::pair<QString, Value>>& options, Value P::*field) {
        // Wraps the member pointer into a getter and setter so both overloads share one body.
        return addPicker<P, Value>(
            title, options, [field](const P& params) { return params.*field; },
            [field](P& params, Value chosen) { params.*field = chosen; });
    }
    template <class P, class Value, class Get, class Set>
    QComboBox* addPicker(const QString& title, const std::vector<std::pair<QString, Value>>& options, Get get, Set set) {
        auto* row = new QHBoxLayout();
        auto* label = new QLabel(title, this);
        label->setAccessibleName(title.trimmed());
        auto* picker = new QComboBox(this);
        qt::nameByLabel(*picker, *label);
        // Each option's value is stored as int item data, so Value must convert to and from int,
        // as the enum cases used here do.
        for (const auto& [text, option] : options) picker->addItem(text, static_cast<int>(option));
        // If the stored value is not among the options, findData gives -1 and the picker shows no
        // selection.
        picker->setCurrentIndex(picker->findData(static_cast<int>(get(value<P>()))));
        // activated fires only on a user choice, so setting the initial index above does not
        // write. The negative index check guards against a choice with no item.
        connect(picker, &QComboBox::activated, this, [this, picker, set](int index) {
            if (index < 0) return;
            const auto chosen = static_cast<Value>(picker->itemData(index).toInt());
            write<P>([&](P& params) { set(params, chosen); });
        });
        row->addWidget(label);
        row->addWidget(picker);
        row->addStretch();
        layout_->addLayout(row);
        return picker;
    }

    // Runs the chooser; a choice is written into `field` and shown in `row`, a cancel changes nothing.
    template <class P, class Field>
    void choose(ChooserKind kind, const std::optional<std::string>& folderURL, Field P::*field, PathRow* row) {
        // The QPointer becomes null if this editor is destroyed while the chooser runs, which the
        // check after the chooser relies on.
        const QPointer<KindEditor> alive(this);
        const auto& rules = context_.rules;
        // The start location is used only when the rules say choosers start at the current path;
        // otherwise none is passed.
        const auto chosen = choosePath(kind, rules.choosersStartAtCurrentPath ? folderURL : std::nullopt, rules);
        // The chooser runs its own event loop, in which the sheet may have gone.
        if (!chosen || !alive) return;
        write<P>([&](P& params) { params.*field = *chosen; });
        // The row is updated after the write, so what is shown matches what the sheet was given.
        row->setPath(*chosen);
    }

    template <class P>
    PathRow* addPathRow(const QString& buttonTitle, std::string P::*field, ChooserKind kind, ActionFieldError focus,
                        std::optional<std::string> (*startFolder)(const std::string&)) {
        // The last argument is true only for application choosers.
        auto* row = new PathRow(QString(), buttonTitle, value<P>().*field, this, kind == ChooserKind::application);
        connect(row->button(), &QPushButton::clicked, this,
                [this, row, field, kind, startFolder] { choose<P>(kind, startFolder(value<P>().*field), field, row); });
        focusTarget(focus, row->button());
        layout_->addWidget(row);
        return row;
    }

    // "Open with:" of the kinds that open an item with a chosen application. Nothing clears it.
    template <class P>
    void addOpenWithRow() {
        // With no stored application the row shows empty text; the chooser can set it but no
        // control resets it to none.
        const std::string shown = value<P>().applicationPath.value_or(std::string());
        auto* row = new PathRow(QString::fromUtf8(context_.rules.openWithTitle), QStringLiteral("Choose Application"), shown,
                                this, true);
        connect(row->button(), &QPushButton::clicked, this, [this, row] {
            // Starts the chooser at the folder holding the current application, or nowhere
            // particular if there is none.
            const auto start = containingFolderURL(value<P>().applicationPath.value_or(std::string()));
            choose<P>(ChooserKind::application, start, &P::applicationPath, row);
        });
        layout_->addWidget(row);
    }

    // The title field is labelled and registered as the target for an empty title error.
    void build(p::notification&) {
        focusTarget(ActionFieldError::emptyNotificationTitle,
                    addTextField(QStringLiteral("Title"), value<p::notification>().title, &p::notification::title, true));
    }
    void build(p::openURL& params) {
        focusTarget(ActionFieldError::openURLInvalidURL, addTextField(QStringLiteral("URL"), params.url, &p::openURL::url, true));
        // The stored application stays in the entry while the row is hidden.
        if (context_.helperRunning) addOpenWithRow<p::openURL>();
    }
    void build(p::openApp& params) {
        // For applications the chooser starts in the folder holding the current path, unlike files
        // and folders, which start at the item itself.
        addPathRow(QString::fromUtf8(context_.rules.openAppButton), &p::openApp::path, ChooserKind::application,
                   ActionFieldError::openAppInvalidPath, containingFolderURL);
        // The rules select either the hide checkbox or the picker, never both.
        if (!context_.rules.actionIfRunningPicker) {
            auto* hide = new QCheckBox(QStringLiteral("Hide App If Running"), this);
            hide->setAccessibleName(hide->text());
            hide->setChecked(params.hideAppIfRunning);
            connect(hide, &QCheckBox::toggled, this,
                    [this](bool on) { write<p::openApp>([&](p::openApp& open) { open.hideAppIfRunning = on; }); });
            layout_->addWidget(hide);
        }
        using A = p::ActionIfRunning;
        // The picker reads and writes through the free functions actionIfRunning and
        // setActionIfRunning rather than a member pointer.
        if (context_.rules.actionIfRunningPicker)
            addPicker<p::openApp, A>(
                QStringLiteral("Action If Already Running"),
                std::vector<std::pair<QString, A>>{{QStringLiteral("None"), A::none},
                                                   {QStringLiteral("Hide"), A::hideApp},
                                                   {QStringLiteral("Switch to Previous App"), A::switchToPreviousApp}},
                p::actionIfRunning, p::setActionIfRunning);
        // Launch arguments appear only while the helper runs, and, when the rules require it, only
        // in complex mode.
        if (context_.helperRunning && (context_.complexMode || !context_.rules.launchArgumentsNeedComplexMode))
            addTextField(QStringLiteral("Launch Arguments"), params.launchArgumentsText, &p::openApp::launchArgumentsText);
    }
    void build(p::openFile&) {
        addPathRow(QStringLiteral("Choose File Path"), &p::openFile::filePath, ChooserKind::file,
                   ActionFieldError::openFileInvalidPath, [](const std::string& path) { return itemURL(path, false); });
        addOpenWithRow<p::openFile>();
    }
    void build(p::openFolder&) {
        addPathRow(QStringLiteral("Choose Folder Path"), &p::openFolder::folderPath, ChooserKind::folder,
                   ActionFieldError::openFolderInvalidPath, [](const std::string& path) { return itemURL(path, true); });
        addOpenWithRow<p::openFolder>();
    }
    void build(p::runAppleScript&) {
        // The scripts folder note and link come before the path row only when the rules ask for
        // them.
        if (context_.rules.showsScriptsFolder) addScriptsFolder();
        addPathRow(QStringLiteral("Choose"), &p::runAppleScript::path, ChooserKind::appleScript,
                   ActionFieldError::runAppleScriptInvalidPath, [](const std::string& path) { return itemURL(path, false); });
    }
    void addScriptsFolder() {
        auto* note = new QLabel(words::qt(words::scriptsFolderNote), this);
        note->setTextFormat(Qt::PlainText);
        note->setAccessibleName(note->text());
        layout_->addWidget(note);
        // With no scripts folder the button shows empty text and clicking it does nothing.
        const auto folder = FileHelper::applicationScriptsDirectory();
        auto* link = new QPushButton(qString(folder ? folder->string() : std::string()), this);
        link->setFlat(true);
        link->setAutoDefault(false);
        link->setCursor(Qt::PointingHandCursor);
        link->setAccessibleName(link->text());
        connect(link, &QPushButton::clicked, this, [folder] {
            if (folder) Workspace::shared().openURL(FileUrl::fromPath(folder->string()).absoluteString(), nullptr);
        });
        layout_->addWidget(link, 0, Qt::AlignLeft);
    }
    // Built by hand rather than with addTextField because the rules choose between a stacked label
    // and field and a single row with a help button.
    void build(p::menuCommand& params) {
        auto* title = new QLabel(QStringLiteral("Menu Title"), this);
        title->setTextFormat(Qt::PlainText);
        title->setAccessibleName(title->text());
        auto* edit = new QLineEdit(qString(params.menuTitle), this);
        edit->setPlaceholderText(QStringLiteral("Enter the exact name of the menu command you want to add."));
        edit->setAccessibleName(QStringLiteral("Menu Title"));
        qt::keepPlaceholderWhole(*edit);
        title->setBuddy(edit);
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& typed) {
            write<p::menuCommand>([&](p::menuCommand& command) { command.menuTitle = typed.toStdString(); });
        });
        focusTarget(ActionFieldError::invalidMenuTitle, edit);
        if (!context_.rules.menuTitleRow) {
            layout_->addWidget(title);
            layout_->addWidget(edit);
            return;
        }
        auto* row = new QHBoxLayout();
        auto* help = new QToolButton(this);
        help->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
        help->setText(QStringLiteral("Help"));
        help->setToolTip(QStringLiteral("Keyboard shortcuts for menu commands"));
        help->setAccessibleName(QStringLiteral("Help on keyboard shortcuts for menu commands"));
        // Icon only when the theme supplies the help icon; otherwise the button falls back to its
        // text.
        help->setToolButtonStyle(help->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        connect(help, &QToolButton::clicked, this,
                [] { Workspace::shared().openURL(std::string(menuCommandShortcutsHelpURL), nullptr); });
        row->addWidget(title);
        row->addWidget(edit, 1);
        row->addWidget(help);
        layout_->addLayout(row);
    }
    void build(p::executeFile& params) {
        addPathRow(QStringLiteral("Choose"), &p::executeFile::path, ChooserKind::executable,
                   ActionFieldError::executeFileInvalidPath, [](const std::string& path) { return itemURL(path, false); });
        // Without the helper running only the path row is shown, and any stored arguments stay in
        // the entry untouched.
        if (!context_.helperRunning) return;
        auto* edit = new QLineEdit(qString(params.argumentsText.value_or(std::string())), this);
        edit->setPlaceholderText(QStringLiteral("Arguments"));
        edit->setAccessibleName(QStringLiteral("Arguments"));
        qt::keepPlaceholderWhole(*edit);
        // Once typed, even an emptied field stores the empty text; untouched, none stays none.
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& typed) {
            write<p::executeFile>([&](p::executeFile& file) { file.argumentsText = typed.toStdString(); });
        });
        layout_->addWidget(edit);
        auto* note = new QLabel(qt::qString(executeFileNote), this);
        note->setTextFormat(Qt::PlainText);
        note->setAccessibleName(note->text());
        QFont font = note->font();
        // The note is drawn at 85 percent of the default point size.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        note->setFont(font);
        layout_->addWidget(note);
    }
    void build(p::simulateKeystroke& params) {
        // The keystroke editor reports a whole keystroke, which replaces the stored one outright.
        layout_->addWidget(new KeystrokeEditor(
            params,
            [this](const p::simulateKeystroke& keystroke) {
                write<p::simulateKeystroke>([&](p::simulateKeystroke& stored) { stored = keystroke; });
            },
            this));
    }
    void build(p::switchInputMethod& params) {
        // The list is filled from the selectable input sources and starts at the stored
        // identifier; it reports an optional id, so a deselection can store none.
        auto* list = new InputMethodList(
            InputSourceManager::selectableInputSources(), params.inputSourceID,
            [this](const std::optional<std::string>& id) {
                write<p::switchInputMethod>([&](p::switchInputMethod& method) { method.inputSourceID = id; });
            },
            this);
        focusTarget(ActionFieldError::inputMethodNotSelected, list);
        layout_->addWidget(list);
    }
    // A title that never wraps or shrinks, and the delay in the user's locale.
    template <class P>
    void addDelayRow(const QString& title, const QString& prompt, double delay) {
        auto* row = new QHBoxLayout();
        auto* label = new QLabel(title, this);
        label->setTextFormat(Qt::PlainText);
        label->setAccessibleName(title);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* field = new qt::LocaleDoubleField(prompt, this);
        field->setAccessibleName(title);
        field->setValue(delay);
        // Stored as soon as the text reads as a number: a save by its shortcut does not end the
        // editing first, and must not lose what was typed.
        field->setCommitsWhileTyping(true);
        // Each value the field reports replaces the delay of case P.
        field->setValueHandler([this](double value) { write<P>([&](P& params) { params.delay = value; }); });
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field);
        row->addStretch();
        layout_->addLayout(row);
        // The interruption delay gets a minimum width and the stop delay a maximum, so the two
        // rows lay out differently.
        if constexpr (std::is_same_v<P, p::continueFromInterruption>) field->setMinimumWidth(50);
        else field->setMaximumWidth(36);
    }
    void build(p::continueFromInterruption& params) {
        addDelayRow<p::continueFromInterruption>(QStringLiteral("Continue From Interruption After Seconds:"),
                                                 QStringLiteral("0.05"), params.delay);
    }
    void build(p::stopKeySequenceAfterDelay& params) {
        addDelayRow<p::stopKeySequenceAfterDelay>(QStringLiteral("Stop Key Sequence After Delay (seconds):"),
                                                  QStringLiteral("0.5"), params.delay);
    }
    void build(p::getFrontmostApp&) {
        using K = GetFrontmostAppKind;
        // P and Value are deduced from the member pointer, so the member-pointer overload of
        // addPicker is used.
        addPicker(QStringLiteral("App Information Kind"),
                  std::vector<std::pair<QString, K>>{{words::qt(tavlin::shownText(K::bundleURL)), K::bundleURL},
                                                     {words::qt(tavlin::shownText(K::localizedName)), K::localizedName},
                                                     {words::qt(tavlin::shownText(K::bundleIdentifier)), K::bundleIdentifier}},
                  &p::getFrontmostApp::appInfoKind);
    }
    void build(p::getLeaderKey&) {
        using K = GetLeaderKeyKind;
        addPicker(QStringLiteral("Leader Key Information Kind"),
                  std::vector<std::pair<QString, K>>{{QStringLiteral("Display Name"), K::displayName},
                                                     {QStringLiteral("Key Code Text"), K::keyCodeText}},
                  &p::getLeaderKey::leaderKeyInfoKind);
    }

    // Held by value, so the callbacks and rules outlive whatever context the caller passed.
    ParamsEditorContext context_;
    // The working copy of the parameters, always the same case it started as.
    ActionParams current_;
    QVBoxLayout* layout_ = nullptr;
};

} // namespace

QWidget* makeParamsEditor(const ParamsEditorContext& context) {
    // These four kinds get a null widget, and the caller must handle that; every other kind gets a
    // KindEditor built from context.params.
    switch (context.kind) {
    case ActionConfigurationKind::openFinder:
    case ActionConfigurationKind::toggleConfigurationWindow:
    case ActionConfigurationKind::switchWindow:
    case ActionConfigurationKind::sleep: return nullptr;
    default: return new KindEditor(context);
    }
}

} // namespace tavlin
