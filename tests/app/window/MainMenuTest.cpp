// The main menu, the node-edit menu host and the windows the menu opens, through the real
// widgets on the offscreen platform.

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>

#include "app/ApplicationScenes.h"
#include "app/DeviceInfo.h"
#include "app/WindowOperations.h"
#include "engine/EngineHarness.h"
#include "engine/KeyEventHandler.h"
#include "engine/LeaderKeys.h"
#include "platform/desktop/BundleInfo.h"
#include "platform/keys/KeyboardLayout.h"
#include "platform/qt/MainMenu.h"
#include "shortcutkit/qt/QtMenuModel.h"
#include "support/QtTestApplication.h"

namespace tavlin::test {
namespace {

using app::ApplicationScenes;
using app::NodeEditMenuItem;
using app::NodeEditMenuSeparator;

// Builds a configuration with the given author, no hot keys and an empty decision. The node-edit
// menu tests use "flat_rows by me" to get a flat configuration and "someone" to get tree mode.
std::shared_ptr<Configuration> configurationWithAuthor(std::optional<std::string> author) {
    return std::make_shared<Configuration>(std::move(author), std::vector<HotKey>{}, Decision::make());
}

// As shown: without the mark of a mnemonic.
QString shown(const QAction* action) { return QString(action->text()).remove('&'); }

// Turns a whole menu into one comparable list by giving each action its shown title and each
// separator an em dash, e.g. {"Add Action", "—", "Delete"}.
QStringList titles(const QList<QAction*>& actions) {
    QStringList result;
    for (const QAction* action : actions) result << (action->isSeparator() ? QStringLiteral("—") : shown(action));
    return result;
}

// Matches the top-level menu by its shown title but the item by its raw text, so an item title
// carrying a mnemonic mark would not match. Top-level actions without a submenu are skipped, and
// nullptr comes back when nothing matches.
QAction* item(QMenuBar* bar, const QString& menu, const QString& title) {
    for (QAction* top : bar->actions())
        if (shown(top) == menu && top->menu())
            for (QAction* action : top->menu()->actions())
                if (action->text() == title) return action;
    return nullptr;
}

// Counting windows by exact title is how the tests prove that a command brought back its window
// instead of making a second one.
int windowsTitled(const QString& title) {
    int count = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isWindow() && widget->windowTitle() == title) ++count;
    return count;
}

// Gives each test fresh scenes whose quit callback only counts, and a configuration window that
// starts in tree mode.
class MainMenuTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Counting lets Quit be checked without ending the test process.
        scenes.emplace([this] { ++quits; });
        // A configuration with no author puts the Tree menu in the bar, which most tests expect
        // from the start.
        window().setConfiguration(configurationWithAuthor(std::nullopt));
    }
    void TearDown() override {
        // The scenes and their windows go first, before the injected bundle and device sources are
        // cleared and the harness is torn down.
        scenes.reset();
        setMainBundleInfo(std::nullopt);
        DeviceInfo::setSources(std::nullopt);
        EngineTest::TearDown();
    }

    app::ConfigurationWindow& window() { return scenes->configurationWindow(); }
    QMenuBar* bar() { return window().menuBar(); }
    // The node-edit menu is the one titled "Tree", and whether it is in the bar is what separates
    // tree mode from flat mode.
    bool nodeEditMenuInBar() { return titles(bar()->actions()).contains(QStringLiteral("Tree")); }

    // Shows the node-edit menu as a click on its title would, which builds its entries.
    QStringList shownNodeEditEntries() {
        QMenu& menu = window().nodeEditMenu().menu();
        // Pops the menu up at the origin so its show handling runs before the titles are read.
        menu.popup(QPoint(0, 0));
        const QStringList shown = titles(menu.actions());
        // Hides the menu again so no open popup is left behind to catch later keys or answer
        // activePopupWidget.
        menu.hide();
        return shown;
    }

    // As a member initialiser this runs before SetUp. The offscreen QApplication therefore exists
    // before the scenes are made.
    QApplication& application = offscreenApplication();
    // Kept optional so construction waits until EngineTest::SetUp has run and destruction can
    // happen early in TearDown.
    std::optional<ApplicationScenes> scenes;
    int quits = 0;
};

TEST_F(MainMenuTest, TheMenusTheirItemsShortcutsAndOrder) {
    EXPECT_EQ(qt::mainMenu(), bar());
    EXPECT_EQ(titles(bar()->actions()), (QStringList{"tavlin", "Tree", "Help"}));
    const QMenu* application = bar()->actions()[0]->menu();
    ASSERT_TRUE(application);
    // Each em dash is a separator, so the application menu has three groups: About, the two
    // windows, and Quit.
    EXPECT_EQ(titles(application->actions()), (QStringList{"About tavlin", "—", "Configuration", "Settings…", "—", "Quit"}));
    EXPECT_EQ(titles(bar()->actions()[2]->menu()->actions()), QStringList{"Support"});
    // No new-item command anywhere; each menu's mnemonic is a letter of its own.
    EXPECT_EQ(bar()->actions()[0]->text(), "t&avlin");
    for (QAction* top : bar()->actions()) {
        if (top != bar()->actions()[0]) {
            // Every other top-level menu marks its first letter, e.g. "&Help" is shown as "Help".
            EXPECT_EQ(top->text(), '&' + shown(top));
        }
        for (const QAction* action : top->menu()->actions()) EXPECT_FALSE(action->text().startsWith("New"));
    }

    const QAction* settings = item(bar(), "tavlin", "Settings…");
    const QAction* quit = item(bar(), "tavlin", "Quit");
    EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    // PortableText pins the written form of the key sequence no matter what the platform calls the
    // keys.
    EXPECT_EQ(quit->shortcut().toString(QKeySequence::PortableText), "Ctrl+Shift+Q");
    // ApplicationShortcut lets these fire from any of the application's windows, which the
    // Settings test needs when only that window is shown.
    EXPECT_EQ(settings->shortcutContext(), Qt::ApplicationShortcut);
    EXPECT_EQ(quit->shortcutContext(), Qt::ApplicationShortcut);
    // The remaining three items carry no shortcut, and the streamed text names whichever one
    // fails.
    for (const QAction* other :
         {item(bar(), "tavlin", "About tavlin"), item(bar(), "tavlin", "Configuration"), item(bar(), "Help", "Support")})
        EXPECT_TRUE(other->shortcut().isEmpty()) << other->text().toStdString();
}

// Recording a shortcut warns about the menu's own bindings.
TEST_F(MainMenuTest, TheShortcutRecordersMenuCheckSeesTheBindings) {
    using shortcutkit::Shortcut;
    // Fixing a US layout decides which raw key code stands for q in the lookup.
    setCurrentKeyboardLayout(KeyboardLayout::fromNames({.layout = "us"}));
    // Control+Shift+q is found as the Quit item, the same binding the Quit action carries.
    EXPECT_EQ(shortcutkit::mainMenuItemUsing(Shortcut(shortcutkit::keys::q.rawValue, carbon::control | carbon::shift)), "Quit");
    constexpr int comma = 43;
    // The raw code named comma with Control is found as Settings…, matching that item's Ctrl+Comma
    // shortcut.
    EXPECT_EQ(shortcutkit::mainMenuItemUsing(Shortcut(comma, carbon::control)), "Settings…");
    // The same key with command in place of control matches no item, so the lookup tells the
    // modifiers apart.
    EXPECT_FALSE(shortcutkit::mainMenuItemUsing(Shortcut(shortcutkit::keys::q.rawValue, carbon::command | carbon::shift)));
}

TEST_F(MainMenuTest, QuitRunsTheTerminationOnceWithoutAsking) {
    window().show();
    item(bar(), "tavlin", "Quit")->trigger();
    EXPECT_EQ(quits, 1);
    // No dialog is left open, so Quit asked for no confirmation.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// While a window grabs the keyboard (a session), the shortcuts give way to it.
TEST_F(MainMenuTest, ShortcutsGiveWayWhileAWindowHoldsTheKeyboard) {
    window().show();
    const auto overridden = [&] {
        // Qt sends a ShortcutOverride before it matches shortcuts. A receiver that accepts the
        // event keeps the key for itself, and the Quit shortcut then does not fire.
        QKeyEvent event(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
        // A new QEvent starts out accepted, so it is ignored first and only the window's own
        // handling can accept it.
        event.ignore();
        QCoreApplication::sendEvent(&window(), &event);
        return event.isAccepted();
    };
    // Without a keyboard grab the window leaves the key to the shortcut.
    EXPECT_FALSE(overridden());
    QWidget session;
    session.show();
    // A plain widget holding the keyboard grab plays the part of a session window.
    session.grabKeyboard();
    EXPECT_TRUE(overridden());
    session.releaseKeyboard();
    // Once the grab is released the shortcut gets the key again.
    EXPECT_FALSE(overridden());
}

TEST_F(MainMenuTest, F10AndAltWithTheirLettersOpenTheMenus) {
    window().show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // Clicks the keys, reports the accessible name of whatever popup opened (empty if none), and
    // closes it so each press starts with every menu shut.
    const auto opened = [&](QKeyCombination keys) {
        QTest::keyClick(&window(), keys.key(), keys.keyboardModifiers());
        QWidget* popup = QApplication::activePopupWidget();
        const QString title = popup ? popup->accessibleName() : QString();
        if (popup) popup->close();
        return title;
    };
    EXPECT_EQ(opened(Qt::Key_F10), "tavlin");
    EXPECT_EQ(opened(Qt::ALT | Qt::Key_H), "Help");
    // Alt+A opens the application menu because "a" is its mnemonic.
    EXPECT_EQ(opened(Qt::ALT | Qt::Key_A), "tavlin");
    EXPECT_EQ(opened(Qt::ALT | Qt::Key_T), "Tree");
    // A second Alt+T after closing still opens Tree, so a closed menu leaves no state that would
    // swallow the key.
    EXPECT_EQ(opened(Qt::ALT | Qt::Key_T), "Tree");
}

// A lone Alt that is a leader key opens a session; the menu bar must not take the focus too.
TEST_F(MainMenuTest, ALoneAltLeaderKeyLeavesTheFocusWhereItWasAndAltWithALetterStillOpensAMenu) {
    // Writes a configuration whose only hot key is a single tap of the option modifier, which is
    // the lone Alt of this test.
    writeConfiguration(Decision::make({}, {keyChance(0, {})}), {HotKey::singleModifier(HotKey::SingleTapModifier::option)});
    reloadLeaderKeys(false);
    // A list widget is a focus target other than the menu bar. The window takes it over as
    // content.
    auto* focused = new QListWidget;
    window().setContent(focused);
    window().show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    focused->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focused);
    QTest::keyClick(focused, Qt::Key_Alt);
    // The lone Alt tap left the focus on the list and did not move it into the menu bar.
    EXPECT_EQ(QApplication::focusWidget(), focused);
    // Alt with a letter still opens its menu although Alt alone is a leader key.
    QTest::keyClick(focused, Qt::Key_H, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->accessibleName(), "Help");
    popup->close();
}

// Escape and Ctrl+W close the Settings window; Ctrl+W the configuration window.
TEST_F(MainMenuTest, EscapeAndControlWCloseTheWindows) {
    // Triggering Settings… creates the settings window, which does not exist beforehand.
    item(bar(), "tavlin", "Settings…")->trigger();
    // Shows and activates the window, clicks the keys, and reports whether the window ended up
    // hidden.
    const auto closes = [](QWidget* shownWindow, QKeyCombination keys) {
        shownWindow->show();
        shownWindow->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(shownWindow));
        QTest::keyClick(shownWindow, keys.key(), keys.keyboardModifiers());
        return !shownWindow->isVisible();
    };
    EXPECT_TRUE(closes(scenes->settingsWindow(), Qt::Key_Escape));
    // The helper shows the settings window again, so this checks Ctrl+W on a window that Escape
    // had already closed once.
    EXPECT_TRUE(closes(scenes->settingsWindow(), Qt::CTRL | Qt::Key_W));
    EXPECT_TRUE(closes(&window(), Qt::CTRL | Qt::Key_W));
    // Escape leaves the configuration window open, unlike the settings window.
    EXPECT_FALSE(closes(&window(), Qt::Key_Escape));
}

TEST_F(MainMenuTest, ConfigurationBringsBackAHiddenWindow) {
    window().show();
    // Hidden, not closed, so the same window object stays alive.
    window().hide();
    item(bar(), "tavlin", "Configuration")->trigger();
    EXPECT_TRUE(window().isVisible());
    // One window with that title, so the hidden one came back and no second one was made.
    EXPECT_EQ(windowsTitled("Configuration"), 1);
}

TEST_F(MainMenuTest, SettingsTwiceGivesOneWindowThatHidesOnClose) {
    // The settings window is only made on the first trigger.
    EXPECT_EQ(scenes->settingsWindow(), nullptr);
    QAction* settings = item(bar(), "tavlin", "Settings…");
    settings->trigger();
    app::SettingsWindow* first = scenes->settingsWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    settings->trigger();
    // A second trigger while the window is shown hands back the same window.
    EXPECT_EQ(scenes->settingsWindow(), first);
    EXPECT_EQ(windowsTitled("tavlin Settings"), 1);

    // close() reports success, yet the window only hides and the next trigger shows the same
    // object again.
    EXPECT_TRUE(first->close());
    EXPECT_FALSE(first->isVisible());
    settings->trigger();
    EXPECT_EQ(scenes->settingsWindow(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->content());
    EXPECT_FALSE(first->content()->accessibleName().isEmpty());
    // The shortcuts still work while only this window is on screen.
    EXPECT_TRUE(first->actions().contains(item(bar(), "tavlin", "Quit")));
    EXPECT_TRUE(first->actions().contains(item(bar(), "tavlin", "Settings…")));
}

TEST_F(MainMenuTest, AboutShowsTheNameAndVersionInOneBox) {
    // The injected name, version and build appear in the box as "Version 1.2 (34)": the version,
    // then the build in parentheses.
    setMainBundleInfo(BundleInfo{"tavlin", "1.2", "34"});
    item(bar(), "tavlin", "About tavlin")->trigger();
    QMessageBox* box = scenes->aboutBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    // The box is not modal, so the rest of the application stays usable while it is open.
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->windowTitle(), "About tavlin");
    EXPECT_EQ(box->text(), "tavlin");
    EXPECT_EQ(box->informativeText(), "Version 1.2 (34)");
    // The window manager's title bar shows the title whole, in bold; the box holds its content at
    // its own hinted width.
    QFont bold = box->font();
    bold.setBold(true);
    // Measures the title in a bold copy of the box's font. Being wider than that means the title
    // bar can show the title whole.
    EXPECT_GT(box->width(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()));
    EXPECT_GE(box->width(), box->layout()->sizeHint().width());
    EXPECT_GE(box->height(), box->layout()->minimumSize().height());
    item(bar(), "tavlin", "About tavlin")->trigger();
    // A second About reuses the same box.
    EXPECT_EQ(scenes->aboutBox(), box);
}

TEST_F(MainMenuTest, SupportOpensTheMailLink) {
    // The bundle info supplies the version line at the end of the mail body.
    setMainBundleInfo(BundleInfo{"tavlin", "1.2", "34"});
    item(bar(), "Help", "Support")->trigger();
    // The harness's workspace records every URL handed to it.
    ASSERT_EQ(workspace.openedURLs.size(), 1u);
    // rfind at position 0 equals 0 only when the URL starts with this prefix. So the address,
    // subject, leading line feeds and version line are checked, but any fact lines after them are
    // not. The URL is printed on failure.
    EXPECT_EQ(workspace.openedURLs[0].rfind(
                  "mailto:support@tavlin.example?subject=tavlin%20Support&body=%0A%0A%0A%0Atavlin%201.2%20%2834%29", 0),
              0u)
        << workspace.openedURLs[0];
}

TEST_F(MainMenuTest, TheNodeEditMenuLeavesTheBarOnlyForAFlatConfiguration) {
    window().show();
    EXPECT_TRUE(nodeEditMenuInBar()) << "tree mode";
    // An error message given in place of a configuration keeps tree mode and its menu.
    window().setConfiguration(std::string("The data couldn't be read because it isn't in the correct format."));
    EXPECT_TRUE(nodeEditMenuInBar()) << "an unreadable file";

    // A flat configuration takes the Tree menu out of the bar.
    window().setConfiguration(configurationWithAuthor("flat_rows by me"));
    EXPECT_FALSE(nodeEditMenuInBar());
    window().hide();
    window().show();
    // Hiding and showing again do not bring it back.
    EXPECT_FALSE(nodeEditMenuInBar()) << "shown again";
    settingsStore()->set(settings::keys::hideDockIcon, true);
    settingsStore()->set(settings::keys::hideDockIcon, false);
    // Neither does switching the hideDockIcon setting on and off.
    EXPECT_FALSE(nodeEditMenuInBar()) << "after toggling hideDockIcon";

    // A reload into tree mode brings it back, in its place.
    scenes->setConfiguration(configurationWithAuthor("someone"));
    // The menu returns in second place, between the application menu and Help, rather than at the
    // end of the bar.
    EXPECT_EQ(titles(bar()->actions()), (QStringList{"tavlin", "Tree", "Help"}));
}

TEST_F(MainMenuTest, AWindowMadeLaterHoldsTheSameConfigurationAndBecomesTheMainMenu) {
    // Set on the scenes, so a window made afterwards starts from this flat configuration.
    scenes->setConfiguration(configurationWithAuthor("flat_rows"));
    app::ConfigurationWindow* later = scenes->makeConfigurationWindow();
    // The newest configuration window's bar becomes the main menu.
    EXPECT_EQ(qt::mainMenu(), later->menuBar());
    EXPECT_FALSE(titles(later->menuBar()->actions()).contains("Tree"));
    EXPECT_TRUE(later->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(MainMenuTest, TheProvidersEntriesAppearWithTheirStateAndRunTheirCommands) {
    // Without a provider the menu has no entries.
    EXPECT_TRUE(shownNodeEditEntries().isEmpty()) << "no provider";

    std::vector<std::string> ran;
    // Captured by reference, so a later change shows in the provider's next result.
    std::string second = "Delete";
    // Each item is a title, an enabled flag and a command, and a separator is an entry of its own.
    window().nodeEditMenu().setProvider([&] {
        return std::vector<app::NodeEditMenuEntry>{
            NodeEditMenuItem{"Add Action", true, [&] { ran.push_back("add"); }},
            NodeEditMenuSeparator{},
            NodeEditMenuItem{second, false, [&] { ran.push_back("delete"); }},
        };
    });
    EXPECT_EQ(shownNodeEditEntries(), (QStringList{"Add Action", "—", "Delete"}));
    const auto actions = window().nodeEditMenu().menu().actions();
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[2]->isEnabled());
    actions[0]->trigger();
    actions[2]->trigger();
    // Only the enabled command ran; triggering the disabled one left `ran` unchanged.
    EXPECT_EQ(ran, std::vector<std::string>{"add"});

    // Worked out again on every show and on every selection change.
    second = "Delete Chance";
    // The changed title appears on the next show.
    EXPECT_EQ(shownNodeEditEntries().back(), "Delete Chance");
    second = "Delete Action";
    // selectionChanged rebuilds the entries without the menu being shown.
    window().nodeEditMenu().selectionChanged();
    EXPECT_EQ(titles(window().nodeEditMenu().menu().actions()).back(), "Delete Action");
}

TEST_F(MainMenuTest, ACommandThatChangesTheSelectionRebuildsTheMenuSafely) {
    int runs = 0;
    // Three entries at first; any command cuts the count to one and rebuilds while its own action
    // is still being triggered.
    std::size_t count = 3;
    window().nodeEditMenu().setProvider([&] {
        std::vector<app::NodeEditMenuEntry> entries;
        for (std::size_t i = 0; i < count; ++i)
            entries.emplace_back(NodeEditMenuItem{"Select Parent", true, [&] {
                                                      ++runs;
                                                      count = 1;
                                                      window().nodeEditMenu().selectionChanged();
                                                  }});
        return entries;
    });
    const auto before = window().nodeEditMenu().menu().actions();
    // The three entries exist right after setProvider, before any show.
    ASSERT_EQ(before.size(), 3);
    // A QPointer turns null once its action is deleted, so the test can see the dropped entry go.
    QPointer<QAction> last = before[2];
    last->trigger(); // drops its own entry while it runs
    EXPECT_EQ(runs, 1);
    // The dropped action only goes once deferred deletions are delivered. Delivering them here
    // makes that observable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(last.isNull()) << "the entry left over is gone";
    ASSERT_EQ(window().nodeEditMenu().menu().actions().size(), 1);
    // A kept entry runs only its latest command, once.
    window().nodeEditMenu().menu().actions()[0]->trigger();
    // The kept entry ran its command once: runs went from 1 to 2.
    EXPECT_EQ(runs, 2);
}

TEST_F(MainMenuTest, ContentIsReplacedInOneCallAndKeepsTheContentSize) {
    QPointer<QWidget> location = window().content();
    ASSERT_TRUE(qobject_cast<QLabel*>(location.data()));
    // The first content is a label holding the configuration file's URL string and carrying an
    // accessible name.
    EXPECT_EQ(qobject_cast<QLabel*>(location.data())->text().toStdString(), Configuration::fileURL()->string());
    EXPECT_FALSE(location->accessibleName().isEmpty());

    auto* replacement = new QWidget();
    window().setContent(replacement);
    // The old content was deleted inside setContent itself, with no pending events delivered.
    EXPECT_TRUE(location.isNull()) << "the old content is deleted";
    EXPECT_EQ(window().content(), replacement);
    // The central widget keeps the same size hints whatever the content is.
    EXPECT_EQ(window().centralWidget()->minimumSizeHint(), QSize(639, 497));
    EXPECT_EQ(window().centralWidget()->sizeHint(), QSize(720, 500));
    window().show();
    // Once shown, the central widget is at least its minimum hinted size.
    EXPECT_GE(window().centralWidget()->width(), 639);
    EXPECT_GE(window().centralWidget()->height(), 497);
}

TEST_F(MainMenuTest, TheWindowIsCentredOnItsScreenTheFirstTime) {
    window().show();
    // The available geometry leaves out the screen's panels.
    const QRect screen = window().screen()->availableGeometry();
    // Within a window frame's width: the platform may add one once the window is up.
    EXPECT_LE(std::abs(window().geometry().center().x() - screen.center().x()), 10);
    EXPECT_LE(std::abs(window().geometry().center().y() - screen.center().y()), 10);
    // Where the user puts it afterwards is where it comes back.
    window().move(window().pos() + QPoint(-10, -10));
    const QPoint moved = window().pos();
    window().hide();
    window().show();
    // Showing again keeps the moved position, so centring happens only on the first show.
    EXPECT_EQ(window().pos(), moved);
}

} // namespace
} // namespace tavlin::test
