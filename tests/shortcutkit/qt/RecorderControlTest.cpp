/*
 * Checks RecorderControl, the field that records a keyboard shortcut under a Name, in a window
 * with a menu bar whose Quit item uses Ctrl+Shift+Q, the recorder, and a line edit beside it. The
 * fixture swaps the control's beep and alert hooks for a counter and a pointer, and collects every
 * shortcut the control reports. The base class supplies type, getShortcut, setShortcut, the list
 * of changed names and a registrar that counts grabs and probes. Tests drive the control with
 * clicks, focus changes and typed keys, then check the recording state, the stored and shown
 * shortcut, the reports, beeps and alerts.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "QtShortcutKitTest.h"
#include "platform/files/UserDefaults.h"
#include "platform/qt/MainMenu.h"
#include "shortcutkit/qt/Recorder.h"
#include "shortcutkit/qt/RecorderControl.h"
#include "support/PaintRecorder.h"

namespace tavlin::shortcutkit {
namespace {

// Stored, this is key code 38 with modifiers 6144 (0x1800), the same pair the held-elsewhere test
// marks as taken.
const Shortcut controlOptionJ(keys::j.rawValue, carbon::control | carbon::option);
const Shortcut commandK(keys::k.rawValue, carbon::command);

// A window with a menu bar (the main menu), a recorder and a field beside it.
class RecorderControlTest : public test::QtShortcutKitTest {
protected:
    void SetUp() override {
        QtShortcutKitTest::SetUp();
        // The hooks are set through static functions and the lambdas capture this, so TearDown
        // must reset them to nullptr.
        RecorderControl::setBeep([this] { ++beeps; });
        // alert is a QPointer, so it turns null by itself when the box is deleted, as the last
        // window test relies on.
        RecorderControl::setAlertOpened([this](QMessageBox* box) { alert = box; });
        window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        menuBar = new QMenuBar(window);
        QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
        quit = file->addAction(QStringLiteral("&Quit"));
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
        QObject::connect(quit, &QAction::triggered, [this] { ++quits; });
        layout->setMenuBar(menuBar);
        // The menu bar is made the main menu so the recorder can find Quit's combination and
        // refuse it while recording.
        qt::setMainMenu(menuBar);
        recorder = new RecorderControl(
            name, [this](const std::optional<Shortcut>& s) { reported.push_back(s); }, window);
        other = new QLineEdit(window);
        other->setAccessibleName(QStringLiteral("Other"));
        layout->addWidget(recorder);
        layout->addWidget(other);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // One turn of the event loop: a newly shown recorder takes the focus only after it, as the
        // first test shows.
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        delete window;
        RecorderControl::setBeep(nullptr);
        RecorderControl::setAlertOpened(nullptr);
        QtShortcutKitTest::TearDown();
    }

    // A click, which also starts again on the idle recorder that kept the focus.
    void startRecording() {
        QTest::mouseClick(recorder, Qt::LeftButton);
        ASSERT_TRUE(recorder->isRecording());
    }
    bool type(Qt::Key key, const Key& code, Qt::KeyboardModifiers modifiers = {}) {
        // The Key's raw value is passed as the native key code; the result is the base helper's,
        // true when Quit handled the key and false while the recorder took it.
        return QtShortcutKitTest::type(key, static_cast<int>(code.rawValue), modifiers, window);
    }
    void answerAlert() {
        ASSERT_TRUE(alert);
        // The box is held in a local pointer and alert cleared before the click, so a box opened
        // by answering this one is not taken for it.
        QPointer<QMessageBox> box = alert.data();
        alert = nullptr;
        box->button(QMessageBox::Ok)->click();
        // Lets the recorder act on the closed alert; it records again only after this.
        QCoreApplication::processEvents();
    }

    // The stored value lives under this name with the prefix ShortcutKit_, as a later test reads
    // it.
    const Name name{"sl-prefs-flat-row"};
    QWidget* window = nullptr;
    QMenuBar* menuBar = nullptr;
    QAction* quit = nullptr;
    RecorderControl* recorder = nullptr;
    QLineEdit* other = nullptr;
    int beeps = 0;
    int quits = 0;
    QPointer<QMessageBox> alert;
    std::vector<std::optional<Shortcut>> reported;
};

TEST_F(RecorderControlTest, takesFocusOnlyATurnAfterItIsFirstShownAndThenRecords) {
    auto* fresh = new RecorderControl(Name("fresh"), {}, window);
    window->layout()->addWidget(fresh);
    fresh->show();
    // Before the event loop has turned once, the focus is refused.
    fresh->setFocus();
    EXPECT_FALSE(fresh->hasFocus());
    EXPECT_EQ(fresh->placeholderText(), "Click to record shortcut");
    // The field is at least 130 pixels wide.
    EXPECT_GE(fresh->sizeHint().width(), 130); // and wider where its prompt needs it
    EXPECT_FALSE(fresh->accessibleName().isEmpty());
    QCoreApplication::processEvents();

    std::vector<bool> focus;
    // Connected only after the refused attempt, so the recorded sequence starts with the first
    // real gain of focus.
    QObject::connect(fresh, &RecorderControl::focusChanged, [&](bool focused) { focus.push_back(focused); });
    fresh->setFocus();
    EXPECT_TRUE(fresh->hasFocus());
    EXPECT_TRUE(fresh->isRecording());
    EXPECT_EQ(fresh->placeholderText(), QString::fromUtf8("Press the shortcut\u2026"));
    // Losing the focus ends recording and brings back the idle prompt.
    other->setFocus();
    EXPECT_FALSE(fresh->isRecording());
    EXPECT_EQ(fresh->placeholderText(), "Click to record shortcut");
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));
}

// The empty field's prompt is on screen, not only told to a reader: the idle one, and while it
// records (focused, which hides a centred field's placeholder) the recording one, centred.
TEST_F(RecorderControlTest, theEmptyFieldShowsItsPromptWhileItRecords) {
    ASSERT_TRUE(recorder->text().isEmpty());
    const QString recording = QString::fromUtf8("Press the shortcut\u2026");
    // Where each drawing of `prompt` has its middle, as the field's own font measures it.
    const auto middles = [this](const QString& prompt) {
        // PaintRecorder keeps each text drawn with its position, and render paints the field into
        // it.
        tavlin::test::PaintRecorder painted(recorder->size());
        recorder->render(&painted);
        std::vector<double> found;
        for (const auto& text : painted.texts)
            if (text.text.startsWith(prompt.left(5)))
                found.push_back(text.at.x() + recorder->fontMetrics().horizontalAdvance(prompt) / 2.0);
        return found;
    };

    other->setFocus();
    auto drawn = middles(QStringLiteral("Click to record shortcut"));
    ASSERT_EQ(drawn.size(), 1u);
    // Within 4 pixels of the field's centre.
    EXPECT_NEAR(drawn[0], recorder->width() / 2.0, 4);
    startRecording();
    ASSERT_TRUE(recorder->hasFocus());
    drawn = middles(recording);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0], recorder->width() / 2.0, 4);
    // The recording prompt is also given to accessibility as the description.
    EXPECT_EQ(recorder->accessibleDescription(), recording);
    // A field not centred shows its placeholder as any field does, and only that.
    recorder->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Left-aligned, exactly one drawing remains.
    EXPECT_EQ(middles(recording).size(), 1u);
}

TEST_F(RecorderControlTest, aWindowComingUpOrBackNeverStartsRecording) {
    // The recorder is the window's only control: activation offers it the focus.
    QWidget sheet;
    // Being the sheet's only control, the recorder is offered the focus each time the sheet
    // becomes active.
    auto* first = new RecorderControl(Name("first"), {}, &sheet);
    (new QVBoxLayout(&sheet))->addWidget(first);
    const auto activate = [](QWidget* target) {
        target->show();
        target->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(target));
        QCoreApplication::processEvents();
    };
    activate(&sheet);
    activate(window);
    activate(&sheet);
    EXPECT_FALSE(first->isRecording());
    // A focus given by Tab does start recording, unlike activation.
    first->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(first->isRecording());
}

TEST_F(RecorderControlTest, aModifiedCombinationIsStoredShownReportedAndNotGrabbed) {
    startRecording();
    // There is nothing to clear yet, so the clear action stays hidden.
    EXPECT_FALSE(recorder->clearAction()->isVisible());
    type(Qt::Key_J, keys::j, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(getShortcut(name), controlOptionJ);
    // The row sheet's name keeps what it records in the standard suite.
    EXPECT_EQ(UserDefaults::standard()->string("ShortcutKit_sl-prefs-flat-row"),
              R"({"carbonKeyCode":38,"carbonModifiers":6144})");
    EXPECT_EQ(recorder->text(), QStringLiteral("Ctrl+Alt+J"));
    EXPECT_EQ(reported, std::vector<std::optional<Shortcut>>{controlOptionJ});
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(recorder->hasFocus()); // idle: Tab goes on from here
    EXPECT_TRUE(recorder->clearAction()->isVisible());
    // The stored change is announced once, under this name only.
    EXPECT_EQ(changes, std::vector<std::string>{name.rawValue});
    // Recording only stores the shortcut; nothing is registered with the registrar.
    EXPECT_TRUE(registrar.grabs.empty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(RecorderControlTest, aKeyReleaseAloneRecordsNothing) {
    startRecording();
    // Only a key-up for Ctrl+Alt+J, with J's X keycode; without a key-down nothing is taken.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier, *keycodes::xKeycode(keys::j.rawValue),
                      0, 0);
    QApplication::sendEvent(recorder, &release);
    EXPECT_FALSE(getShortcut(name));
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(beeps, 0);
}

TEST_F(RecorderControlTest, combinationsWithoutAModifierBeepUnlessTheyAreFunctionKeys) {
    startRecording();
    // Shift alone is not enough of a modifier: both Shift+A and bare A beep, and recording goes
    // on.
    type(Qt::Key_A, keys::a, Qt::ShiftModifier);
    type(Qt::Key_A, keys::a);
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(getShortcut(name));
    EXPECT_TRUE(recorder->isRecording());

    // A modifier key alone is no key-down: no beep.
    for (const auto key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Super_L, Qt::Key_CapsLock, Qt::Key_AltGr})
        type(key, keys::shift, Qt::ShiftModifier);
    EXPECT_EQ(beeps, 2);

    // Function keys need no modifier: Shift+F5 and bare F5 are both taken without a beep.
    type(Qt::Key_F5, keys::f5, Qt::ShiftModifier);
    EXPECT_EQ(getShortcut(name), Shortcut(keys::f5.rawValue, carbon::shift));
    // Taking F5 ended recording, so it is started again.
    startRecording();
    type(Qt::Key_F5, keys::f5);
    EXPECT_EQ(getShortcut(name), Shortcut(keys::f5.rawValue, 0));
    EXPECT_EQ(beeps, 2);
}

TEST_F(RecorderControlTest, escapeAndTabEndRecordingButEscapeWithAModifierIsACombination) {
    setShortcut(commandK, name);
    startRecording();
    // Escape leaves the stored shortcut as it was.
    type(Qt::Key_Escape, keys::escape);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(getShortcut(name), commandK);

    startRecording();
    type(Qt::Key_Tab, keys::tab);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(QApplication::focusWidget(), recorder->clearButton()); // Tab passes on and moves focus

    startRecording();
    // The Meta modifier becomes carbon::command, shown as Super, so Super+Escape is stored.
    type(Qt::Key_Escape, keys::escape, Qt::MetaModifier);
    EXPECT_EQ(getShortcut(name), Shortcut(keys::escape.rawValue, carbon::command));
}

TEST_F(RecorderControlTest, deleteAndTheClearButtonClearAndKeepRecording) {
    setShortcut(commandK, name);
    EXPECT_EQ(recorder->text(), QStringLiteral("Super+K"));
    startRecording();
    // Backspace arrives as keys::deleteKey: the shortcut is cleared, reported as nullopt, and
    // recording goes on.
    type(Qt::Key_Backspace, keys::deleteKey);
    EXPECT_FALSE(getShortcut(name));
    EXPECT_EQ(reported, std::vector<std::optional<Shortcut>>{std::nullopt});
    EXPECT_TRUE(recorder->text().isEmpty());
    EXPECT_FALSE(recorder->clearAction()->isVisible());
    EXPECT_TRUE(recorder->hasFocus());
    EXPECT_TRUE(recorder->isRecording());
    // Nothing left to clear: Delete is only swallowed.
    type(Qt::Key_Delete, keys::deleteForward);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(beeps, 0);

    setShortcut(commandK, name);
    other->setFocus();
    QToolButton* button = nullptr;
    // The clear button is found among the child tool buttons by its default action.
    for (auto* candidate : recorder->findChildren<QToolButton*>())
        if (candidate->defaultAction() == recorder->clearAction()) button = candidate;
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->accessibleName().isEmpty());
    startRecording();
    // Clicking clear also keeps the control recording.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(getShortcut(name));
    EXPECT_TRUE(recorder->isRecording());
}

TEST_F(RecorderControlTest, aMenuItemsCombinationShowsTheMenuAlertAndKeepsTheOldShortcut) {
    // Not recording, the combination is the menu item's.
    other->setFocus();
    // Not recording, the key reaches Quit through its menu shortcut.
    EXPECT_TRUE(type(Qt::Key_Q, keys::q, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(quits, 1);

    setShortcut(commandK, name);
    startRecording();
    // Recording, the same key does not reach Quit; the control opens the alert instead.
    EXPECT_FALSE(type(Qt::Key_Q, keys::q, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(quits, 1);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QString::fromUtf8("The menu item \u201cQuit\u201d already uses this shortcut."));
    EXPECT_TRUE(alert->informativeText().isEmpty());
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    // The warning is modal to the window, not to the whole application.
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(getShortcut(name), commandK);
    EXPECT_TRUE(reported.empty());
    // The menu conflict is found before the registrar is probed at all.
    EXPECT_EQ(registrar.probes, 0);

    // Answering the alert starts recording again.
    answerAlert();
    EXPECT_TRUE(recorder->isRecording());
}

TEST_F(RecorderControlTest, aCombinationAnotherProgramHoldsShowsTheSystemAlertButBareF12IsNotAsked) {
    // Code 38 with 0x1800 is Ctrl+Alt+J; code 111 with no modifiers is bare F12, as the stored
    // shortcut below shows.
    registrar.heldElsewhere.insert({38, 0x1800});
    registrar.heldElsewhere.insert({111, 0});
    startRecording();
    type(Qt::Key_J, keys::j, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Another program or the desktop already uses this shortcut.");
    EXPECT_EQ(alert->informativeText(), "Choose another combination, or free this one in your desktop's keyboard settings.");
    EXPECT_FALSE(getShortcut(name));
    answerAlert();
    ASSERT_TRUE(recorder->isRecording());

    const int probes = registrar.probes;
    type(Qt::Key_F12, keys::f12);
    // Bare F12 is stored without a probe, though the registrar marks it as held elsewhere.
    EXPECT_EQ(registrar.probes, probes);
    EXPECT_EQ(getShortcut(name), Shortcut(111, 0));
}

TEST_F(RecorderControlTest, aClickOutsideEndsRecordingAndStillReachesItsTarget) {
    auto* button = new QPushButton(QStringLiteral("Elsewhere"), window);
    button->setFocusPolicy(Qt::NoFocus);
    window->layout()->addWidget(button);
    button->show();
    QCoreApplication::processEvents();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    startRecording();
    // A click on the recorder itself keeps it recording.
    QTest::mouseClick(recorder, Qt::LeftButton);
    EXPECT_TRUE(recorder->isRecording());
    // A click elsewhere ends recording; the button takes no focus, so the click alone must do it.
    QTest::mouseClick(button, Qt::RightButton);
    EXPECT_FALSE(recorder->isRecording());
    startRecording();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(recorder->isRecording());
    // Only the left click counts, so the click reached the button as well as ending recording.
    EXPECT_EQ(clicks, 1);
}

TEST_F(RecorderControlTest, onlyItsOwnNamesChangesChangeTheText) {
    setShortcut(commandK, name);
    const QString shown = recorder->text();
    // A change stored under another name leaves this field's text alone.
    setShortcut(controlOptionJ, Name("another"));
    EXPECT_EQ(recorder->text(), shown);
    setShortcut(controlOptionJ, name);
    EXPECT_EQ(recorder->text(), QStringLiteral("Ctrl+Alt+J"));
    // Switching names shows the shortcut stored under the new name, here Ctrl+Alt+J.
    recorder->setShortcutName(Name("another"));
    EXPECT_EQ(recorder->text(), QStringLiteral("Ctrl+Alt+J"));
    // A name with nothing stored leaves the field empty.
    recorder->setShortcutName(Name("empty"));
    EXPECT_TRUE(recorder->text().isEmpty());
}

TEST_F(RecorderControlTest, aWindowThatGoesWhileItsAlertIsOpenLeavesNothingBehind) {
    startRecording();
    type(Qt::Key_Q, keys::q, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(alert);
    // Hidden: answering the alert does not record again.
    window->hide();
    answerAlert();
    EXPECT_FALSE(recorder->isRecording());

    window->show();
    QCoreApplication::processEvents();
    startRecording();
    type(Qt::Key_Q, keys::q, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(alert);
    // Deleting the window deletes its open alert too, so the QPointer turns null.
    delete window;
    window = nullptr;
    EXPECT_FALSE(alert);
    // Runs whatever was queued, now that the window and its alert are gone.
    QCoreApplication::processEvents();
}

TEST_F(RecorderControlTest, aRecorderWithATitleLabelsItsControl) {
    // With a title the recorder gets a label that is the control's buddy and gives the control its
    // accessible name; without one there is no label.
    Recorder labelled(QStringLiteral("Leader key:"), Name("labelled"));
    ASSERT_TRUE(labelled.hasLabel());
    EXPECT_EQ(labelled.label()->text(), "Leader key:");
    EXPECT_EQ(labelled.label()->buddy(), labelled.control());
    EXPECT_EQ(labelled.control()->accessibleName(), "Leader key:");
    Recorder bare(Name("bare"));
    EXPECT_FALSE(bare.hasLabel());
    EXPECT_TRUE(bare.control());
}

} // namespace
} // namespace tavlin::shortcutkit
