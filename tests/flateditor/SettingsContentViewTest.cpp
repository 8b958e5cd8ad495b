/*
 * Widget tests for the settings list of key bindings, driven through the shared flat-editor
 * harness: each test stores rows with `store`, builds a fresh `SettingsContentView` with `show()`,
 * then acts on it with synthetic mouse, key, tool-tip and accessibility events. Assertions read
 * the view's item model, its painted text, the stored settings text and the sheets recorded in
 * `presented_`. Many steps change the stored rows and then call `renderTurn()`, because the list
 * is rebuilt on a later event-loop turn rather than at once. The last two tests check the symbol
 * icons on their own, outside the fixture.
 */
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include "FlatEditorHarness.h"
#include "FlatRows.h"
#include "actionediting/ApplicationInfo.h"
#include "flateditor/KeysAndActionRowView.h"
#include "flateditor/SettingsContentView.h"
#include "flateditor/SymbolIcons.h"
#include "platform/base/Diagnostics.h"
#include "platform/linux/ApplicationCatalog.h"
#include "platform/text/PeopleWords.h"
#include "support/Accessible.h"
#include "support/PaintRecorder.h"

namespace tavlin::flateditor {
namespace {

using test::flatRow;
using test::Scope;
using Role = KeysAndActionRowView::Role;

// Trigger key codes shared by the tests; the expectations below read key A as "A" and key B as
// "B".
constexpr int A = 0, B = 11, C = 8;

class SettingsContentViewTest : public test::FlatEditorTest {
protected:
    // Replaces the input-monitoring permission checks with lambdas that read `granted_` at call
    // time, so a test can flip permission between renders; `request` also counts its calls in
    // `requests_`.
    void SetUp() override {
        FlatEditorTest::SetUp();
        ListenEventAccess::shared().preflight = [this] { return granted_; };
        ListenEventAccess::shared().request = [this] { return ++requests_, granted_; };
    }
    void TearDown() override {
        // The view is destroyed before the harness's own teardown runs, so it never outlives the
        // state the base fixture clears.
        view_.reset();
        FlatEditorTest::TearDown();
    }

    SettingsContentView& show() {
        // Every call replaces any earlier view with a new one, so each call starts from the stored
        // rows as they are now; `firstPress` in the Home/End test relies on this.
        view_ = std::make_unique<SettingsContentView>();
        view_->resize(720, 500);
        view_->show();
        view_->activateWindow();
        // Activation is awaited for up to 20 seconds because key events reach only the active
        // window; an EXPECT rather than an ASSERT lets the test go on and fail at its own checks.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view_.get(), 20000));
        return *view_;
    }
    QTreeView* list() { return view_->list(); }
    QStandardItemModel* model() { return view_->model(); }
    QString textAt(int row) { return model()->index(row, 0).data().toString(); }
    // Finds a row's item by a linear scan that compares the model's `rowIDRole` string with the
    // row's id; it returns an invalid index when no item carries that id.
    QModelIndex indexOf(const FlatKeysAndActionRow& row) {
        for (int i = 0; i < model()->rowCount(); ++i)
            if (model()->index(i, 0).data(Role::rowIDRole).toString().toStdString() == row.id.string())
                return model()->index(i, 0);
        return {};
    }
    QPoint centreOf(const QModelIndex& index) { return list()->visualRect(index).center(); }
    // The point 14 pixels in from the row's left edge, on its vertical centre, is where these
    // tests expect the row's enable box to be.
    QPoint toggleOf(const QModelIndex& index) {
        const QRect rect = list()->visualRect(index);
        return QPoint(rect.left() + 4 + 10, rect.center().y());
    }
    void click(const FlatKeysAndActionRow& row) {
        // Scrolls first: for a row off screen, `visualRect` would lie outside the viewport and the
        // click would hit nothing.
        list()->scrollTo(indexOf(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centreOf(indexOf(row)));
    }
    QString tooltipAt(const QPoint& point) {
        // Sends a synthetic tool-tip help event to the viewport at the given point, and returns
        // the empty string when no tool tip ends up visible.
        QHelpEvent event(QEvent::ToolTip, point, list()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(list()->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    // Finds a tool button by accessible name, or returns nullptr; callers dereference the result
    // directly, so a missing button crashes the test rather than failing it.
    QToolButton* button(const QString& name) {
        for (auto* b : view_->findChildren<QToolButton*>())
            if (b->accessibleName() == name) return b;
        return nullptr;
    }
    QPushButton* textButton(const QString& name) {
        for (auto* b : view_->findChildren<QPushButton*>())
            if (b->text() == name) return b;
        return nullptr;
    }
    // Lets deferred work run: the zero wait and the event pass give a queued rebuild of the list
    // its turn before the next check.
    void renderTurn() {
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<SettingsContentView> view_;
    bool granted_ = false;
    int requests_ = 0;
};

// Three scopes give three sections, so the model holds 3 headers plus 4 rows, 7 items. The section
// for one application comes first (items 0 and 1), then the "except" section (2 and 3), then the
// section for every application (4 to 6).
TEST_F(SettingsContentViewTest, sectionsHeadersAndRowsInDisplayOrder) {
    const auto everywhere = flatRow({A}, test::commandTap(), Scope::allBut(), "https://a/");
    const auto app = flatRow({B}, test::commandTap(), Scope::only({"/usr/share/applications/x.desktop"}), "https://b/");
    const auto except = flatRow({C}, test::commandTap(), Scope::allBut({"/Applications/b.app", "/Applications/A.app"}),
                                "https://c/");
    const auto held = flatRow({A, B}, LeaderKey::hold(false, 49), Scope::allBut(), "https://d/", std::string("**Bold** text"));
    store({everywhere, app, except, held});
    show();
    ASSERT_EQ(model()->rowCount(), 7);
    EXPECT_EQ(textAt(0), "Available In /usr/share/applications/x.desktop");
    EXPECT_EQ(model()->index(0, 0).data(Role::symbolRole).toString(), "a.square");
    // Headers are neither selectable nor enabled, which keeps clicks, arrow keys and Space off
    // them.
    EXPECT_FALSE(model()->index(0, 0).flags() & (Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    // The excluded paths are listed in sorted order, A.app before b.app, although the scope gives
    // them the other way round.
    EXPECT_EQ(textAt(2), "Available In All Applications Except /Applications/A.app /Applications/b.app");
    EXPECT_EQ(model()->index(2, 0).data(Role::symbolRole).toString(), "a.square.fill");
    EXPECT_EQ(textAt(4), "Available In All Applications");
    // Hold keys before press keys; a described action reads as its rendered text.
    EXPECT_EQ(textAt(5), "Space A B Bold text");
    EXPECT_EQ(textAt(6), QString::fromStdString("Super A " + everywhere.action.kind.shownText()));
    // The accessible text matches the displayed text, so a screen reader reads what is shown.
    EXPECT_EQ(model()->index(6, 0).data(Qt::AccessibleTextRole).toString(), textAt(6));
    EXPECT_EQ(model()->index(6, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(SettingsContentViewTest, tooltipsPerArea) {
    // The first row has a hold leader key and is enabled; `off` is stored disabled, which sets the
    // expected tool tip of its box.
    const auto row = flatRow({A, B}, LeaderKey::hold(true, 49));
    const auto off = flatRow({A}, test::commandTap(), Scope::allBut(), "https://x/", std::nullopt, false);
    const auto except = flatRow({C}, test::commandTap(), Scope::allBut({"/Applications/A.app"}));
    store({row, off, except});
    show();
    EXPECT_EQ(tooltipAt(toggleOf(indexOf(row))), "Click to disable this key binding");
    EXPECT_EQ(tooltipAt(toggleOf(indexOf(off))), "Click to enable this key binding");
    const QRect rect = list()->visualRect(indexOf(row));
    // A point 80 pixels in from the row's left edge falls within the key badges, whose tool tip
    // spells out how the binding is triggered.
    EXPECT_EQ(tooltipAt(QPoint(rect.left() + 4 + 20 + 6 + 50, rect.center().y())),
              "Hold Space and press A, B in sequence to trigger the action; press and release it quickly to input Space");
    // The first header's one icon sits after its title.
    const QModelIndex header = model()->index(0, 0);
    const QRect headerRect = list()->visualRect(header);
    const QString expected = "This key binding is NOT available in /Applications/A.app";
    bool found = false;
    // The icon's position depends on the width of the header's title, so the header's centre line
    // is probed every 2 pixels until the expected tool tip turns up.
    for (int x = headerRect.left(); x < headerRect.right() && !found; x += 2)
        found = tooltipAt(QPoint(x, headerRect.center().y())) == expected;
    EXPECT_TRUE(found);
}

TEST_F(SettingsContentViewTest, headersNameTheirApplicationsLongTextsEndInAnEllipsisAndOffRowsAreGrey) {
    const std::string entry = std::string(std::getenv("HOME")) + "/writer.desktop";
    // The desktop entry sits under HOME so the header can name the application from its `Name=`
    // key rather than its path.
    test::writeFile(entry, "[Desktop Entry]\nType=Application\nName=Writer Pro\nExec=true\n");
    const auto app = flatRow({A}, test::commandTap(), Scope::only({entry}));
    // A 600-character description and, below, a 600-character URL are long enough to force an
    // ellipsis in any window this size.
    const auto long_ = flatRow({A}, test::commandTap(), Scope::allBut(), "https://on/", "**Bold**" + std::string(600, 'w'));
    const auto off = flatRow({C}, test::commandTap(), Scope::allBut(), "https://off/", std::nullopt, false);
    const auto longURL = flatRow({C, A}, test::commandTap(), Scope::allBut(), "https://" + std::string(600, 'u'));
    // Every modifier and many keys: more than the badges' column holds, however wide it grows.
    const auto wide = flatRow({A, B, A, B, A, B, A, B, A, B}, LeaderKey::press(HotKey::combo(40, 0x1B00)), Scope::allBut(),
                              "https://wide/");
    // Wider than the narrowest column: the column grows and the badge stays whole.
    const auto backspace = flatRow({51}, test::commandTap(), Scope::allBut(), "https://backspace/");
    store({app, long_, off, wide, backspace, longURL});
    show();
    QPalette palette = list()->palette();
    // Painting disabled text in pure blue makes the disabled row's text easy to pick out among the
    // recorded paint calls.
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::blue);
    list()->setPalette(palette);
    // Records text paint calls instead of drawing pixels, so the checks read the text, position
    // and colour of each call.
    test::PaintRecorder painted(list()->viewport()->size());
    list()->viewport()->render(&painted);
    EXPECT_TRUE(painted.textIn(list()->visualRect(model()->index(0, 0))).contains("Writer Pro"));
    // U+2026 is the horizontal ellipsis drawn where text is cut short.
    EXPECT_TRUE(painted.textIn(list()->visualRect(indexOf(long_))).endsWith(QChar(0x2026)));
    EXPECT_TRUE(painted.textIn(list()->visualRect(indexOf(longURL))).endsWith(QChar(0x2026)));
    // The leader key gives way first: the trigger keys, which tell rows apart, stay whole.
    const QString badge = painted.textIn(list()->visualRect(indexOf(wide)));
    EXPECT_TRUE(badge.contains(QChar(0x2026))) << badge.toStdString();
    EXPECT_TRUE(badge.contains(QStringLiteral("A B"))) << badge.toStdString();
    const QString whole = painted.textIn(list()->visualRect(indexOf(backspace)));
    EXPECT_TRUE(whole.contains(QStringLiteral("Super")) && !whole.contains(QChar(0x2026))) << whole.toStdString();
    // Exactly one stored URL contains "off", the disabled row's, so only its painted URL may be
    // blue.
    for (const auto& text : painted.texts)
        if (text.text.contains("https://")) {
            EXPECT_EQ(text.color == Qt::blue, text.text.contains("off")) << text.text.toStdString();
        }
    // An entry that names no icon, or is gone, still shows one.
    EXPECT_FALSE(ApplicationInfo::icon("/nowhere/gone.desktop").isNull());
}

// An Open App row and its section's header read the application's name once the installed
// entries are read; the row's tool tip keeps the path, and an entry that is gone keeps its text.
TEST_F(SettingsContentViewTest, rowsAndHeadersNameApplicationsByTheirEntries) {
    const std::filesystem::path data(std::getenv("XDG_DATA_HOME"));
    const auto entry = data / "applications" / "tavlin-uxterm.desktop";
    test::writeFile(entry, "[Desktop Entry]\nType=Application\nName=UXTerm\nExec=sh\n");
    // The machine's own applications stay out of it.
    ::setenv("XDG_DATA_DIRS", (data / "none").c_str(), 1);
    // GLib reads the XDG variables itself; this makes it take up the value just set.
    test::followEnvironmentInGLib();
    // Builds a row scoped to one application whose action opens that same application.
    const auto opens = [](std::vector<std::int64_t> keys, const std::string& path) {
        auto row = flatRow(std::move(keys), test::commandTap(), Scope::only({path}));
        row.action = Action(Action::Kind::openApp{path, false, std::nullopt, std::nullopt});
        return row;
    };
    const auto uxterm = opens({A}, entry.string()), gone = opens({B}, "/gone/tavlin-gone.desktop");
    store({uxterm, gone});
    // Invalidating the catalog and waiting for it to be current starts a fresh read of the
    // installed entries, which finishes on a later turn.
    xdg::ApplicationCatalog::nameApplicationsForPeople();
    auto& catalog = xdg::ApplicationCatalog::shared();
    catalog.invalidate();
    catalog.whenCurrent([] {});
    show();
    // The reading ends on a later turn, and the list is drawn again with the names.
    QTRY_VERIFY_WITH_TIMEOUT(textAt(indexOf(uxterm).row()) == "Super A Open App UXTerm", 20000);
    EXPECT_EQ(textAt(indexOf(uxterm).row() - 1), "Available In UXTerm");
    // For an entry that is gone, the row falls back to the file's name without its extension, and
    // the header keeps the full path.
    EXPECT_EQ(textAt(indexOf(gone).row()), "Super B Open App tavlin-gone");
    EXPECT_EQ(textAt(indexOf(gone).row() - 1), "Available In /gone/tavlin-gone.desktop");
    const QRect rect = list()->visualRect(indexOf(uxterm));
    // A point past the key badges and the action's label lands on the application part of the row,
    // whose tool tip is the entry's path.
    EXPECT_EQ(tooltipAt(QPoint(rect.left() + 4 + 20 + 6 + 100 + 6 + 20, rect.center().y())), QString::fromStdString(entry));
}

// The list makes again only what can have changed: painting measures no badge; an application's
// name arriving renames the rows that show it in place, so the items and the selection stay; a
// change of the font or of the rows measures the badges once.
TEST_F(SettingsContentViewTest, namesAndPaintsRemakeOnlyWhatTheyChange) {
    const std::string path = "/apps/tavlin-writer.desktop";
    auto opens = flatRow({A}, test::commandTap(), Scope::allBut());
    opens.action = Action(Action::Kind::openApp{path, false, std::nullopt, std::nullopt});
    // Its section's header names an application whose entry is only written later.
    const std::string scoped = (root_ / "scoped.desktop").string();
    const auto url = flatRow({B}, test::commandTap(), Scope::only({scoped}), "https://b/");
    store({opens, url});
    auto& view = show();
    const auto* rows = dynamic_cast<KeysAndActionRowView*>(list()->itemDelegate());
    ASSERT_TRUE(rows);
    // Counters taken as a baseline: `renders` counts rebuilds of the list, `badgeMeasurements`
    // counts how often the delegate measures the key badges.
    const int renders = view.renders(), measured = rows->badgeMeasurements();
    for (int i = 0; i < 3; ++i) list()->viewport()->repaint();
    EXPECT_EQ(rows->badgeMeasurements(), measured);

    view.selectRow(url.id);
    // Persistent indexes stay valid only if the items are updated in place; if the model were
    // rebuilt they would become invalid, which the next checks detect.
    const QPersistentModelIndex named(indexOf(opens)), selected(indexOf(url));
    const QString urlText = selected.data().toString();
    const QPersistentModelIndex header(model()->index(selected.row() - 1, 0));
    test::writeFile(scoped, "[Desktop Entry]\nType=Application\nName=Scoped\nExec=true\n");
    words::setApplicationNameSource(
        [path](const std::string& asked) { return asked == path ? std::optional<std::string>("Writer") : std::nullopt; });
    words::applicationNamesChanged();
    // Stops waiting either when the rename shows or when the index goes invalid, so a rebuilt
    // model fails at once at the next ASSERT instead of timing out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return named.data().toString() == "Super A Open App Writer" || !named.isValid(); }, 20000));
    ASSERT_TRUE(named.isValid()) << "the items were made again";
    EXPECT_EQ(named.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Super A Open App Writer"));
    EXPECT_EQ(selected.data().toString(), urlText);
    EXPECT_TRUE(header.data().toString().endsWith(" Scoped")) << header.data().toString().toStdString();
    EXPECT_TRUE(list()->selectionModel()->isSelected(selected));
    EXPECT_EQ(view.renders(), renders);
    EXPECT_EQ(rows->badgeMeasurements(), measured);

    QFont larger = list()->font();
    // Doubling the font changes badge widths, so the next paint must measure the badges once more,
    // and only once.
    larger.setPointSizeF(larger.pointSizeF() * 2);
    list()->setFont(larger);
    list()->viewport()->repaint();
    EXPECT_EQ(rows->badgeMeasurements(), measured + 1);
    // Storing a changed set of rows causes one rebuild and with it one more measurement of the
    // badges.
    store({opens});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.renders() > renders; }, 20000));
    EXPECT_EQ(view.renders(), renders + 1);
    EXPECT_EQ(rows->badgeMeasurements(), measured + 2);
}

TEST_F(SettingsContentViewTest, toggleRewritesOnlyThatRowAndTheConfigurationDropsIt) {
    const auto a = flatRow({A}, test::commandTap(), Scope::allBut(), "https://first.example/");
    const auto b = flatRow({B}, test::commandTap(), Scope::allBut(), "https://second.example/");
    const auto c = flatRow({C}, test::commandTap(), Scope::allBut(), "https://third.example/");
    store({a, b, c});
    // Generates the configuration from the three rows first, so the check after the toggle can see
    // "second.example" leave it.
    AppDelegate::reloadConfigurationIfGeneratedFromRows();
    ASSERT_NE(configurationText().find("second.example"), std::string::npos);
    show();
    click(a);
    ASSERT_EQ(view_->selectedRowID(), a.id);
    // Clicks the box of row b while a stays selected; the stored text then equals all three rows
    // in order, with only b disabled.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, toggleOf(indexOf(b)));
    auto changed = b;
    changed.enabled = false;
    EXPECT_EQ(storedText(), flatRowsRawValue({a, changed, c}));
    // The configuration is written again in the background; the QTRY allows up to 20 seconds for
    // the disabled row's URL to drop out.
    waitForRegeneration();
    QTRY_VERIFY_WITH_TIMEOUT(configurationText().find("second.example") == std::string::npos, 20000);
    EXPECT_NE(configurationText().find("first.example"), std::string::npos);
    renderTurn();
    // The row stays in place, unchecked, and the selection is kept.
    EXPECT_EQ(indexOf(b).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(view_->selectedRowID(), a.id);
    // After the rebuild the selection model still holds row a's new item, not only the remembered
    // id.
    EXPECT_EQ(list()->selectionModel()->selectedIndexes().value(0), indexOf(a));
}

// The list shows when it has the keyboard. Space toggles the selected row as a click on its box
// does; on a header, or with nothing selected, it changes nothing.
TEST_F(SettingsContentViewTest, byKeyboardTheListShowsItsFocusAndSpaceTogglesTheSelectedRow) {
    const auto a = flatRow({A}), b = flatRow({B});
    store({a, b});
    show();
    // A ring in the highlight colour along the list's edges.
    const auto edge = [&] {
        QWidget* viewport = list()->viewport();
        return viewport->grab().toImage().pixelColor(1, viewport->height() / 2);
    };
    const QColor highlight = list()->palette().color(QPalette::Highlight);
    button("New")->setFocus(Qt::TabFocusReason);
    EXPECT_NE(edge(), highlight);
    list()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edge(), highlight);
    // Nothing is selected yet, so Space leaves the stored rows as they were.
    QTest::keyClick(list(), Qt::Key_Space);
    EXPECT_EQ(storedText(), flatRowsRawValue({a, b}));
    // The header becomes the current index without being selected; Space on it must change nothing
    // either.
    list()->selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate); // the header
    QTest::keyClick(list(), Qt::Key_Space);
    EXPECT_EQ(storedText(), flatRowsRawValue({a, b}));

    click(b);
    QTest::keyClick(list(), Qt::Key_Space);
    auto off = b;
    off.enabled = false;
    EXPECT_EQ(storedText(), flatRowsRawValue({a, off}));
    // After the rebuild the row is still selected, so a second Space turns it back on and the
    // stored text returns to the original.
    renderTurn();
    EXPECT_EQ(view_->selectedRowID(), b.id);
    QTest::keyClick(list(), Qt::Key_Space);
    EXPECT_EQ(storedText(), flatRowsRawValue({a, b}));
}

TEST_F(SettingsContentViewTest, togglingARowThatHasGoneStoresNothing) {
    const auto a = flatRow({A}), b = flatRow({B});
    store({a, b});
    show();
    // The box position is taken while row a is still shown; storing only b afterwards leaves the
    // list showing a row that no longer exists.
    const QPoint toggle = toggleOf(indexOf(a));
    store({b}); // elsewhere; the list has not rendered again yet
    const std::string before = storedText();
    diag::Capture capture;
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, toggle);
    // The diagnostics capture holds exactly one empty line and the stored text is unchanged, so
    // the stale toggle neither stores nor brings a back.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{""});
    EXPECT_EQ(storedText(), before);
    renderTurn();
    // After the rebuild the list holds b's section header and b.
    EXPECT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(indexOf(b).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(SettingsContentViewTest, backspaceAndDeleteDeleteAndSelectTheSuccessor) {
    const auto a = flatRow({A}), b = flatRow({B}), c = flatRow({C});
    store({c, a, b});
    show();
    click(b);
    QTest::keyClick(list(), Qt::Key_Backspace);
    // Backspace deletes the selected row as Delete does, and the selection moves at once to the
    // row the test expects next, before any rebuild.
    EXPECT_EQ(test::idsOf(settings::flatKeysAndActionRows().value()), test::idsOf({c, a}));
    EXPECT_EQ(view_->selectedRowID(), c.id);
    renderTurn();
    EXPECT_EQ(list()->selectionModel()->selectedIndexes().value(0), indexOf(c));
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(view_->selectedRowID(), a.id);
    QTest::keyClick(list(), Qt::Key_Delete);
    // Deleting the last row clears the selection, stores an empty array, and after the rebuild
    // leaves no items and the Delete button disabled.
    EXPECT_FALSE(view_->selectedRowID());
    EXPECT_EQ(storedText(), "[]");
    renderTurn();
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_FALSE(button("Delete")->isEnabled());
}

TEST_F(SettingsContentViewTest, headersAreNeitherSelectedNorStoppedAt) {
    // The row scoped to "/x.desktop" forms the first section (items 0 and 1); item 2 is the
    // "everywhere" header, item 3 its row.
    const auto app = flatRow({A}, test::commandTap(), Scope::only({"/x.desktop"}));
    const auto everywhere = flatRow({B});
    store({everywhere, app});
    show();
    click(app);
    // A click on a header keeps the current selection.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centreOf(model()->index(2, 0)));
    EXPECT_EQ(view_->selectedRowID(), app.id);
    // Down and Up step over the header between the two rows.
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(view_->selectedRowID(), everywhere.id);
    QTest::keyClick(list(), Qt::Key_Up);
    EXPECT_EQ(view_->selectedRowID(), app.id);
}

// The list is made anew on every change of the rows, and once more soon after a start: Home,
// End and the page keys move the selection as they say from the first press after that.
TEST_F(SettingsContentViewTest, homeEndAndThePageKeysMoveFromTheFirstPressAfterTheRowsAreMade) {
    std::vector<FlatKeysAndActionRow> rows;
    // Forty rows share one section, so item 0 is the header and items 1 to 40 are the rows; hence
    // `first` is 1 and `last` is the row count.
    for (int code = 0; code < 40; ++code) rows.push_back(flatRow({code}));
    store(rows);
    // The row each key selects in a freshly made list, the list made again before the key.
    const auto firstPress = [&](std::vector<Qt::Key> keys) {
        show();
        list()->setFocus(Qt::TabFocusReason);
        // Rebuilds the list before the keys, so each key meets a list with no current index, as
        // the check just after asserts.
        view_->render();
        EXPECT_FALSE(list()->currentIndex().isValid());
        for (const auto key : keys) QTest::keyClick(list(), key);
        const QModelIndex selected = list()->selectionModel()->selectedIndexes().value(0);
        // The view's own selected id must agree with the item the selection model holds.
        EXPECT_EQ(view_->selectedRowID()->string(), selected.data(Role::rowIDRole).toString().toStdString());
        return selected.row();
    };
    const int first = 1, last = static_cast<int>(rows.size());
    EXPECT_EQ(firstPress({Qt::Key_End}), last);
    EXPECT_EQ(firstPress({Qt::Key_Home}), first);
    EXPECT_EQ(firstPress({Qt::Key_PageUp}), first);
    // Home then PageDown must move more than one row yet stop short of the end; a lone PageDown
    // must land on the same row.
    const int pageFromFirst = firstPress({Qt::Key_Home, Qt::Key_PageDown});
    EXPECT_GT(pageFromFirst, first + 1);
    EXPECT_LT(pageFromFirst, last);
    EXPECT_EQ(firstPress({Qt::Key_PageDown}), pageFromFirst);
}

TEST_F(SettingsContentViewTest, aStaleSelectionKeepsTheButtonsAndChangesNothing) {
    const auto a = flatRow({A}), b = flatRow({B});
    store({a, b});
    show();
    // Row a is selected, then removed elsewhere; after the rebuild the view still remembers a's
    // id.
    click(a);
    store({b});
    renderTurn();
    EXPECT_EQ(view_->selectedRowID(), a.id);
    EXPECT_TRUE(button("Delete")->isEnabled());
    EXPECT_TRUE(button("Edit")->isEnabled());
    EXPECT_TRUE(button("New with selected row")->isEnabled());
    const std::string before = storedText();
    diag::Capture capture;
    // With the selection stale, each of the three buttons acts on nothing: three empty diagnostic
    // lines, unchanged stored text and no sheet shown.
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    QTest::mouseClick(button("Edit"), Qt::LeftButton);
    QTest::mouseClick(button("New with selected row"), Qt::LeftButton);
    EXPECT_EQ(capture.lines(), std::vector<std::string>(3, ""));
    EXPECT_EQ(storedText(), before);
    EXPECT_TRUE(presented_.empty());
}

TEST_F(SettingsContentViewTest, withoutSelectionOnlyNewActs) {
    const auto a = flatRow({A});
    store({a});
    show();
    list()->setFocus();
    diag::Capture capture;
    // With no selection, Return, Enter, Delete, Backspace and Ctrl+D present no sheet and log
    // nothing.
    for (const auto keys : {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Enter), QKeyCombination(Qt::Key_Delete),
                            QKeyCombination(Qt::Key_Backspace), QKeyCombination(Qt::ControlModifier, Qt::Key_D)})
        QTest::keyClick(list(), keys.key(), keys.keyboardModifiers());
    EXPECT_TRUE(presented_.empty());
    EXPECT_TRUE(capture.lines().empty());
    QTest::keyClick(list(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(presented_.size(), 1u);
    // Ctrl+N still acts and asks for a new row to be inserted at index 0.
    EXPECT_EQ(std::get<RowComposeSheet::ChangeKind::newRow>(presented_[0].value).insertIndex, 0);
}

TEST_F(SettingsContentViewTest, editRequestsCarryTheStorageIndexAndAreMadeOnce) {
    // The row stored first is the one the name says is shown third; the edit requests carry it by
    // id.
    const auto shownThird = flatRow({C}), first = flatRow({A}), second = flatRow({B});
    store({shownThird, first, second});
    show();
    list()->scrollTo(indexOf(shownThird));
    // A double click is a click, then the second press.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centreOf(indexOf(shownThird)));
    EXPECT_TRUE(presented_.empty());
    // `mouseDClick` sends only the second press of a double click, so the single click before it
    // is needed; only the double click presents one edit sheet.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, centreOf(indexOf(shownThird)));
    ASSERT_EQ(presented_.size(), 1u);
    EXPECT_EQ(view_->selectedRowID(), shownThird.id);
    EXPECT_EQ(std::get<RowComposeSheet::ChangeKind::edit>(presented_[0].value).oldRow.id, shownThird.id);
    // Return and Enter each present one more edit of the same row, bringing the count to 3.
    QTest::keyClick(list(), Qt::Key_Return);
    QTest::keyClick(list(), Qt::Key_Enter);
    ASSERT_EQ(presented_.size(), 3u);
    EXPECT_EQ(std::get<RowComposeSheet::ChangeKind::edit>(presented_[2].value).oldRow.id, shownThird.id);
    // Ctrl+D presents a "new with row" sheet seeded from the selected row.
    QTest::keyClick(list(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(presented_.size(), 4u);
    EXPECT_EQ(std::get<RowComposeSheet::ChangeKind::newWithRow>(presented_[3].value).oldRow.id, shownThird.id);
    // The sheet's answer selects the saved row once the list shows it.
    auto saved = flatRow({A, B});
    store({shownThird, first, second, saved});
    // Answers the sheet as if it saved; the selection moves to the saved row once the rebuilt list
    // contains it.
    rowSaved_(saved);
    renderTurn();
    EXPECT_EQ(view_->selectedRowID(), saved.id);
    EXPECT_EQ(list()->selectionModel()->selectedIndexes().value(0), indexOf(saved));
}

TEST_F(SettingsContentViewTest, rowsStoredWithoutIdentifiersCanBeToggledAndDeleted) {
    // Writes rows whose JSON lacks the "id" key straight into the settings store, bypassing the
    // `store` helper.
    json::Value array = json::Value::array();
    for (const auto& row : {flatRow({A}), flatRow({B})}) {
        json::Value element = row.toJson();
        element.erase("id");
        array.push_back(element);
    }
    store_->set(settings::keys::flatKeysAndActionRows, json::encode(array, json::Style::compact));
    show();
    renderTurn();
    // One header and two rows: rows without ids are still shown.
    ASSERT_EQ(model()->rowCount(), 3);
    const QModelIndex first = model()->index(1, 0);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, toggleOf(first));
    // Toggling the first shown row disables the first stored row.
    EXPECT_FALSE(settings::flatKeysAndActionRows()->front().enabled);
    renderTurn();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centreOf(model()->index(2, 0)));
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(settings::flatKeysAndActionRows()->size(), 1u);
}

TEST_F(SettingsContentViewTest, storedTextThatIsNotRowsShowsNothingAndIsNotWritten) {
    // Malformed JSON, an object instead of an array, and an array whose element has a wrongly
    // typed field.
    for (const std::string text : {"{not json", R"({"a":1})", R"([{"enabled":"yes"}])"}) {
        store_->set(settings::keys::flatKeysAndActionRows, text);
        // The file's contents before the view is shown; showing must not rewrite them.
        const std::string file = test::fileContents(store_->filePath());
        show();
        renderTurn();
        EXPECT_EQ(model()->rowCount(), 0) << text;
        EXPECT_EQ(test::fileContents(store_->filePath()), file) << text;
        // Drops the view so the next stored text is shown by a new one.
        view_.reset();
    }
}

TEST_F(SettingsContentViewTest, oddPathsShowPlainly) {
    // Right-to-left letters, an embedded newline, a 4000-character path and HTML markup must all
    // appear in the header exactly as given.
    const std::string rightToLeft = "/usr/share/applications/\u05D0\u05D1\u05D2.desktop";
    const std::string newline = "/apps/two\nlines.desktop";
    const std::string longPath = "/" + std::string(4000, 'p') + ".desktop";
    const std::string markup = "/apps/<b>bold</b>.desktop";
    store({flatRow({A}, test::commandTap(), Scope::allBut({rightToLeft, newline, longPath, markup}))});
    show();
    ASSERT_EQ(model()->rowCount(), 2);
    const QString header = textAt(0);
    EXPECT_TRUE(header.contains(QString::fromStdString(rightToLeft)));
    EXPECT_TRUE(header.contains(QString::fromStdString(newline)));
    EXPECT_TRUE(header.contains(QString::fromStdString(longPath)));
    EXPECT_TRUE(header.contains(QString::fromStdString(markup)));
    // Grabbing the view paints it, so this also checks that painting such paths completes and
    // yields an image.
    EXPECT_FALSE(view_->grab().isNull());
}

TEST_F(SettingsContentViewTest, descriptionsLoadNothing) {
    // Reading /dev/zero would never end; a FIFO nobody writes to would block.
    const auto fifo = root_ / "fifo";
    // Creates a FIFO in the test's root folder that nothing writes to.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    store({flatRow({A}, test::commandTap(), Scope::allBut(), "https://a/", std::string("<p><img src=\"/dev/zero\"> zero</p>")),
           flatRow({B}, test::commandTap(), Scope::allBut(), "https://b/", "![x](" + fifo.string() + ") fifo"),
           flatRow({C}, test::commandTap(), Scope::allBut(), "https://c/",
                   std::string("<table background=\"/dev/zero\"><tr><td>cell</td></tr></table>"))});
    show();
    const QImage shot = view_->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The image reference adds no text, so the row reads as the keys followed by the remaining
    // word.
    EXPECT_EQ(textAt(1), "Super A zero");
}

TEST_F(SettingsContentViewTest, inputMonitoringLabelIsReadWhenTheViewComesOnScreen) {
    // Permission is granted before the view shows, so the button reads "Input Monitoring On".
    granted_ = true;
    show();
    EXPECT_EQ(textButton("Input Monitoring On")->accessibleName(), "Input Monitoring On");
    granted_ = false;
    // Revoking permission without the view coming on screen again leaves the label as it was.
    renderTurn();
    EXPECT_TRUE(textButton("Input Monitoring On"));
    // Hiding and showing again reads the permission anew, and the button offers to turn monitoring
    // on.
    view_->hide();
    view_->show();
    EXPECT_TRUE(textButton("Turn On Input Monitoring"));
    EXPECT_TRUE(textButton("Turn On Input Monitoring")->isEnabled());
    // Turned on while the list is up (the leader keys load after it shows): read again when its
    // window comes to the front.
    QWidget other;
    // Another window takes focus so that activating the view again is a real change of active
    // window.
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 20000));
    granted_ = true;
    view_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get(), 20000));
    EXPECT_TRUE(textButton("Input Monitoring On"));
}

TEST_F(SettingsContentViewTest, everyControlHasAnAccessibleNameAndSymbol) {
    show();
    // Each tool button must have this accessible name, the named symbol in `symbolNameProperty`,
    // and a tool tip equal to its name.
    for (const auto& [name, symbol] : {std::pair{"New", "plus"},
                                       {"Delete", "minus"},
                                       {"Edit", "square.and.pencil"},
                                       {"New with selected row", "doc.on.doc"}}) {
        ASSERT_TRUE(button(name)) << name;
        EXPECT_EQ(button(name)->property(symbolNameProperty).toString(), symbol);
        EXPECT_EQ(button(name)->toolTip(), name);
    }
    // No button in the view may have an empty accessible name.
    for (auto* b : view_->findChildren<QAbstractButton*>()) EXPECT_FALSE(b->accessibleName().isEmpty());
    diag::Capture capture;
    QTest::mouseClick(textButton("Open Settings"), Qt::LeftButton);
    // Clicking "Open Settings" logs exactly one empty diagnostic line.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{""});
}

// A screen reader meets the rows one per child, and a section header as no row to toggle.
// "Toggle" switches the row and stores it, as a click on its box does.
TEST_F(SettingsContentViewTest, theAccessibleListIsTheRowsAndOnlyRowsToggle) {
    const auto app = flatRow({A}, test::commandTap(), Scope::only({"/x.desktop"}));
    const auto everywhere = flatRow({B});
    store({everywhere, app});
    show();
    QAccessibleInterface* rows = test::accessible(list());
    // The accessible list has one child per model item, headers included.
    ASSERT_EQ(rows->childCount(), model()->rowCount());
    for (int i = 0; i < rows->childCount(); ++i) {
        EXPECT_EQ(rows->child(i)->text(QAccessible::Name), textAt(i));
        const bool header = !(model()->index(i, 0).flags() & Qt::ItemIsEnabled);
        // Headers offer no actions; every row offers at least one.
        EXPECT_EQ(rows->child(i)->actionInterface()->actionNames().isEmpty(), header) << i;
    }
    // The accessible toggle action on the "everywhere" row stores it disabled, as a click on its
    // box would.
    rows->child(indexOf(everywhere).row())->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    auto off = everywhere;
    off.enabled = false;
    EXPECT_EQ(storedText(), flatRowsRawValue({off, app}));
    renderTurn();
    EXPECT_FALSE(rows->child(indexOf(everywhere).row())->state().checked);
}

// Return and Space press the focused button of the bar: Return edits a row only from the list.
TEST_F(SettingsContentViewTest, returnAndSpacePressTheFocusedButton) {
    const auto a = flatRow({A});
    store({a});
    show();
    click(a);
    int openSettings = 0;
    // The handler is static; it is reset to nullptr below so no later test calls a lambda whose
    // captured counter is gone.
    SettingsContentView::setOpenSettingsHandler([&] { ++openSettings; });
    // Return, Enter and Space each press the focused button once; though row a is selected, none
    // of the keys opens an edit.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        textButton("Open Settings")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(textButton("Open Settings"), key);
        button("New")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button("New"), key);
    }
    SettingsContentView::setOpenSettingsHandler(nullptr);
    EXPECT_EQ(openSettings, 3);
    ASSERT_EQ(presented_.size(), 3u);
    for (const auto& change : presented_) EXPECT_TRUE(std::holds_alternative<RowComposeSheet::ChangeKind::newRow>(change.value));
}

TEST(SymbolIcons, grayscaleKeepsTransparency) {
    test::offscreenApplication();
    QImage image(4, 4, QImage::Format_ARGB32);
    // A fully transparent 4 by 4 image with one opaque red pixel at (1, 1).
    image.fill(Qt::transparent);
    image.setPixelColor(1, 1, QColor(255, 0, 0));
    const QImage grey = grayscale(QPixmap::fromImage(image)).toImage();
    const QColor pixel = grey.pixelColor(1, 1);
    // The red pixel comes out with equal red, green and blue channels.
    EXPECT_EQ(pixel.red(), pixel.green());
    EXPECT_EQ(pixel.green(), pixel.blue());
    // A pixel that was transparent stays fully transparent.
    EXPECT_EQ(grey.pixelColor(0, 0).alpha(), 0);
    EXPECT_FALSE(symbolIcon("a.square").isNull());
}

// The bundled symbols are drawings: without the SVG plugin they would be buttons without marks.
TEST(SymbolIcons, everyBundledSymbolDraws) {
    test::offscreenApplication();
    for (const char* name :
         {"a.square.fill", "a.square", "doc.on.doc", "minus", "plus", "square.and.pencil", "square", "xmark.circle.fill"}) {
        // Each symbol is drawn at 16 by 16 and must have at least one pixel that is not fully
        // transparent.
        const QImage drawn = symbolIcon(name).pixmap(16, 16).toImage();
        ASSERT_FALSE(drawn.isNull()) << name;
        bool marked = false;
        for (int y = 0; y < drawn.height() && !marked; ++y)
            for (int x = 0; x < drawn.width() && !marked; ++x) marked = drawn.pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(marked) << name;
    }
}

} // namespace
} // namespace tavlin::flateditor
