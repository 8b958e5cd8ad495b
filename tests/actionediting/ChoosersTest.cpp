/*
 * Drives the path choosers end to end through the ChoosersTest fixture. panels_ takes queued
 * answers (chooseNext for a URL, answerNext for a modal response) and records each panel it is
 * asked to show in shown, in order. choose runs a chooser of one kind with an optional stored URL
 * and returns the chosen path or nothing. For the application kind, the callback given to
 * whenDialogShows gets the dialog to act on before choose returns. hasBookmark checks that a
 * chosen path was remembered under its absolute URL string.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "actionediting/ApplicationChooserDialog.h"
#include "actionediting/ApplicationInfo.h"
#include "actionediting/ChoosersTestSupport.h"
#include "actionediting/PathChooser.h"
#include "model/FileHelper.h"
#include "platform/base/Diagnostics.h"
#include "platform/files/UserDefaults.h"
#include "sandbox/SandboxTestSupport.h"
#include "support/QtTestApplication.h"

namespace tavlin::flateditor {
namespace {

// With no stored URL the file panel opens in the test home; a stored file URL opens the folder
// panel in that folder. Each chosen path leaves a bookmark keyed by its absolute URL string. shown
// grows by one per choose call, so shown[1] to shown[3] belong to the second to fourth calls.
TEST_F(ChoosersTest, filePanelsGetTheirKindsSettingsAndKeepABookmark) {
    const auto chosen = makeFile("docs/report.txt");
    panels_->chooseNext(chosen);
    EXPECT_EQ(choose(Kind::file, std::nullopt), chosen.path());
    ASSERT_EQ(panels_->shown.size(), 1u);
    const auto& file = panels_->shown[0];
    EXPECT_EQ(file.title, "Choose File");
    EXPECT_EQ(file.prompt, "Choose");
    EXPECT_TRUE(file.canChooseFiles && !file.canChooseDirectories && file.showsHiddenFiles && file.canCreateDirectories);
    EXPECT_EQ(file.directoryURL->path(), tempHome().home().string());
    EXPECT_TRUE(hasBookmark(chosen.absoluteString()));

    const auto folder = makeFolder("docs");
    panels_->chooseNext(folder);
    EXPECT_EQ(choose(Kind::folder, folder.absoluteString()), folder.path());
    EXPECT_EQ(panels_->shown[1].title, "Choose Folder");
    EXPECT_TRUE(panels_->shown[1].canChooseDirectories && !panels_->shown[1].canChooseFiles);
    EXPECT_EQ(panels_->shown[1].directoryURL->path(), folder.path());
    EXPECT_TRUE(hasBookmark(folder.absoluteString()));

    // Nothing is queued once the folder answer is taken, so this panel chooses nothing, but it is
    // still recorded; the https URL is ignored and the panel opens at the root.
    EXPECT_FALSE(choose(Kind::executable, std::string("https://example.com/x/")));
    EXPECT_EQ(panels_->shown[2].title, "Choose Executable File");
    EXPECT_EQ(panels_->shown[2].directoryURL->path(), "/");

    // The script panel's message and start folder both come from
    // FileHelper::applicationScriptsDirectory, so the test asks it for the same folder to compare
    // against.
    EXPECT_FALSE(choose(Kind::appleScript, std::nullopt));
    const auto scripts = FileHelper::applicationScriptsDirectory();
    ASSERT_TRUE(scripts);
    EXPECT_EQ(panels_->shown[3].message, "Your scripts live in " + scripts->string());
    EXPECT_EQ(panels_->shown[3].directoryURL->path(), scripts->string());
}

// The row sheet's panels, as the tree's, label the name field "Choose:", not the toolkit's words.
TEST_F(ChoosersTest, everyPanelLabelsItsNameFieldChoose) {
    // Each kind is cancelled, and shown.back() is the panel just opened; on failure the kind's
    // enum value is printed.
    for (const Kind kind : {Kind::file, Kind::folder, Kind::executable, Kind::appleScript}) {
        panels_->answerNext(modalResponse::cancel);
        EXPECT_FALSE(choose(kind, std::nullopt));
        ASSERT_FALSE(panels_->shown.empty());
        EXPECT_EQ(panels_->shown.back().nameFieldLabel, "Choose:") << static_cast<int>(kind);
    }
    // One panel per kind: none of the four was skipped or shown twice.
    EXPECT_EQ(panels_->shown.size(), 4u);
}

TEST_F(ChoosersTest, withoutAScriptsFolderNoPanelShows) {
    // A file where the data folder should be: no scripts folder can be made.
    test::writeFile(root_ / "not-a-folder", "x");
    // XDG_DATA_HOME is held by SavedEnvironment and then pointed at a plain file, so no folder can
    // be made beneath it.
    const test::SavedEnvironment data{"XDG_DATA_HOME"};
    ::setenv("XDG_DATA_HOME", (root_ / "not-a-folder").c_str(), 1);
    diag::Capture capture;
    EXPECT_FALSE(choose(Kind::appleScript, std::nullopt));
    EXPECT_TRUE(panels_->shown.empty());
    // The failure is reported through diagnostics exactly once, and the chooser returns before any
    // panel opens.
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(ChoosersTest, cancelAndOkWithoutAUrlChooseNothing) {
    diag::Capture capture;
    panels_->answerNext(modalResponse::cancel);
    EXPECT_FALSE(choose(Kind::file, std::nullopt));
    // Cancelling is not an error, so nothing is written to diagnostics.
    EXPECT_TRUE(capture.lines().empty());
    panels_->answerNext(modalResponse::ok);
    EXPECT_FALSE(choose(Kind::file, std::nullopt));
    // OK with no URL queued is the case that logs, with exactly this one line.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"failed to get the url chosen by users"});
}

// The entries land in applications_, and only those a user should see are listed. Hidden,
// NoDisplay, OnlyShowIn=XFCE and NotShowIn=GNOME are dropped once GNOME is the current desktop,
// and so is the Link-type file, which leaves three rows.
TEST_F(ChoosersTest, applicationDialogListsFiltersAndAnswersTheEntry) {
    entry("org.example.Zeta", "Name=Zeta\nExec=zeta-bin %F\n");
    const auto alpha = entry("org.example.alpha",
                             "Name=Alpha\nName[de]=Alfa\nExec=" + (root_ / "bin" / "alpha-tool").string() + "\n");
    entry("hidden", "Name=Hidden\nHidden=true\nExec=x\n");
    entry("nodisplay", "Name=NoDisplay\nNoDisplay=true\nExec=x\n");
    entry("xfce-settings", "Name=Xfce Terminal Settings\nOnlyShowIn=XFCE;\nExec=x\n");
    entry("not-gnome", "Name=Not GNOME\nNotShowIn=GNOME;\nExec=x\n");
    // The desktop is set after the entries are written but before choose reads them.
    const test::SavedEnvironment desktop{"XDG_CURRENT_DESKTOP"};
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    entry("markup", "Name=Markup <b>Bold</b>\nExec=markup\n");
    test::writeFile(applications_ / "link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://x\n");
    // With LC_ALL=C and LANGUAGE unset the untranslated Name is used, so alpha lists as Alpha, not
    // Alfa.
    const test::SavedEnvironment locale{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    ::setenv("LC_ALL", "C", 1);
    ::unsetenv("LANGUAGE");

    std::vector<QString> names;
    QString answered;
    whenDialogShows([&](ApplicationChooserDialog& dialog) {
        for (int i = 0; i < dialog.list()->count(); ++i) names.push_back(dialog.list()->item(i)->text());
        QTest::keyClicks(dialog.filterField(), "ALPHA-T"); // the program, in any case
        int shown = 0;
        // Filtering hides rows rather than removing them, so count() stays the full list and only
        // the visible ones are counted.
        for (int i = 0; i < dialog.list()->count(); ++i) shown += !dialog.list()->item(i)->isHidden();
        EXPECT_EQ(shown, 1);
        // The filter leaves alpha as the current item, and its tool tip is the path that entry()
        // returned for it.
        EXPECT_EQ(dialog.list()->currentItem()->toolTip().toStdString(), alpha.string());
        answered = dialog.list()->currentItem()->text();
        QTest::mouseClick(dialog.chooseButton(), Qt::LeftButton);
    });
    const auto chosen = choose(Kind::application, std::nullopt);
    EXPECT_EQ(chosen, alpha.string());
    // Markup in a name stays plain text. The order is by name: by id, markup would come first and
    // org.example.Zeta would sort before org.example.alpha.
    EXPECT_EQ(names, (std::vector<QString>{"Alpha", "Markup <b>Bold</b>", "Zeta"}));
    EXPECT_EQ(answered, "Alpha");
    // The chosen entry is bookmarked under its file URL, built with the directory flag false.
    EXPECT_TRUE(hasBookmark(FileUrl(alpha.string(), false).absoluteString()));
    // A stored path shows in the user's language.
    ::setenv("LC_ALL", "de_AT.UTF-8", 1);
    // The de_AT locale falls back to the Name[de] translation.
    EXPECT_EQ(ApplicationInfo::name(alpha.string()), "Alfa");
}

// "xterm" finds XTerm before the names it begins and those it sits in; Down goes on into the
// list, and a filter that shows nothing keeps the focus (and has no current item to enter).
TEST_F(ChoosersTest, applicationDialogRanksTheExactNameFirstAndDownEntersTheList) {
    std::vector<xdg::ApplicationCatalog::Entry> entries;
    for (const char* name : {"UXTerm", "Xterminal", "Axterm Viewer", "XTerm"}) {
        auto& entry = entries.emplace_back();
        entry.id = entry.name = name;
        entry.path = std::string("/apps/") + name + ".desktop";
    }
    // Built directly from a list of entries, with no catalog read and no choose call.
    ApplicationChooserDialog dialog(entries, {});
    dialog.show();
    dialog.activateWindow();
    // Waits up to 20 seconds for the window to become active, so that the focus changes checked
    // below can happen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 20000));
    dialog.filterField()->setFocus();
    // zzz matches nothing, so every row is hidden and there is no current item. Down then has
    // nowhere to go, and the field keeps the focus.
    QTest::keyClicks(dialog.filterField(), "zzz");
    EXPECT_FALSE(dialog.list()->currentItem());
    QTest::keyClick(dialog.filterField(), Qt::Key_Down);
    EXPECT_TRUE(dialog.filterField()->hasFocus());

    dialog.filterField()->clear();
    QTest::keyClicks(dialog.filterField(), "xterm");
    QStringList shown;
    for (int i = 0; i < dialog.list()->count(); ++i)
        if (!dialog.list()->item(i)->isHidden()) shown << dialog.list()->item(i)->text();
    // The exact name comes first, then a name that begins with the text, then names that hold it
    // further in. Axterm Viewer and UXTerm share that last rank and come in name order, although
    // UXTerm was given first.
    EXPECT_EQ(shown, (QStringList{"XTerm", "Xterminal", "Axterm Viewer", "UXTerm"}));
    EXPECT_EQ(dialog.list()->currentItem()->text(), "XTerm");
    // Down from the field moves the focus into the list on XTerm. A second Down moves to
    // Xterminal, and Return answers that entry's path.
    QTest::keyClick(dialog.filterField(), Qt::Key_Down);
    ASSERT_TRUE(dialog.list()->hasFocus());
    QTest::keyClick(dialog.list(), Qt::Key_Down);
    QTest::keyClick(dialog.list(), Qt::Key_Return);
    EXPECT_EQ(dialog.chosenPath(), "/apps/Xterminal.desktop");
}

// "terminal" finds the programs that say they are one (GenericName, Comment, Keywords), after
// those whose names hold it.
TEST_F(ChoosersTest, applicationDialogFindsProgramsByWhatTheyDoAfterTheirNames) {
    entry("xterm", "Name=XTerm\nGenericName=Terminal\nExec=x\n");
    entry("console", "Name=Console\nComment=Opens a terminal window\nExec=x\n");
    entry("prompt", "Name=Prompt\nKeywords=shell;Terminal;\nExec=x\n");
    entry("terminal", "Name=Terminal\nExec=x\n");
    entry("notes", "Name=Terminal Notes\nExec=x\n");
    entry("mate", "Name=Mate Terminal\nComment=A terminal\nExec=x\n");
    // Editor matches neither typed text, so it must never show.
    entry("editor", "Name=Editor\nComment=Edits text\nKeywords=Text;\nExec=x\n");
    // Before any chooser reads the entries: a reading thread reads the environment.
    const test::SavedEnvironment locale{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    ::unsetenv("LANGUAGE");
    ::setenv("LC_ALL", "C", 1);
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Name matches come first, ranked exact, prefix, inner (Terminal, Terminal Notes, Mate
    // Terminal). Then come Comment, Keywords and GenericName matches, here in name order; Mate
    // Terminal's Comment does not list it a second time. SHELL matches Prompt's keyword in any
    // letter case.
    const Case cases[] = {
        {"terminal", "Terminal, Terminal Notes, Mate Terminal, Console, Prompt, XTerm"},
        {"SHELL", "Prompt"},
    };
    for (const auto& [typed, expected] : cases) {
        QStringList shown;
        // typed is copied into the callback; shown is taken by reference and read after choose
        // returns.
        whenDialogShows([&, typed = typed](ApplicationChooserDialog& dialog) {
            QTest::keyClicks(dialog.filterField(), typed);
            for (int i = 0; i < dialog.list()->count(); ++i)
                if (!dialog.list()->item(i)->isHidden()) shown << dialog.list()->item(i)->text();
            // Rejecting closes the dialog, so choose returns nothing for each case.
            dialog.reject();
        });
        EXPECT_FALSE(choose(Kind::application, std::nullopt));
        EXPECT_EQ(shown.join(", ").toStdString(), expected) << typed;
    }
}

// Reject chooses nothing. Other leaves the list for a file panel titled Choose Application, which
// opens in the stored folder and answers the queued tool.
TEST_F(ChoosersTest, applicationDialogCancelAndOther) {
    entry("one", "Name=One\nExec=one\n");
    whenDialogShows([](ApplicationChooserDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(choose(Kind::application, std::nullopt));

    const auto tool = makeFile("bin/tool", "#!/bin/sh\n");
    panels_->chooseNext(tool);
    whenDialogShows([](ApplicationChooserDialog& dialog) { QTest::mouseClick(dialog.otherButton(), Qt::LeftButton); });
    // bin already holds tool; its URL is what choose gets as the stored folder.
    const auto folder = makeFolder("bin");
    EXPECT_EQ(choose(Kind::application, folder.absoluteString()), tool.path());
    ASSERT_EQ(panels_->shown.size(), 1u);
    EXPECT_EQ(panels_->shown[0].title, "Choose Application");
    EXPECT_EQ(panels_->shown[0].directoryURL->path(), folder.path());
}

// Files that would block or flood a reader: a desktop file padded with 4 << 20 = 4194304 bytes of
// '#', a 20-byte file with NULs in it, an icon at /dev/zero, an icon that is a FIFO, a FIFO where
// a desktop file is expected, and a 4000-character name.
TEST_F(ChoosersTest, oddEntriesShowPlainlyWithoutBlocking) {
    const std::string longName(4000, 'x');
    const auto huge = applications_ / "huge.desktop";
    test::writeFile(huge, "[Desktop Entry]\nType=Application\nName=Huge\nExec=h\n" + std::string(4 << 20, '#'));
    const auto binary = applications_ / "binary.desktop";
    test::writeFile(binary, std::string("\0\xff\xfe[Desktop Entry]\n\0", 20));
    const auto device = entry("device", "Name=Device\nIcon=/dev/zero\nExec=d\n");
    const auto fifoIcon = root_ / "icon-fifo";
    // Opening a FIFO for reading waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo(fifoIcon.c_str(), 0600), 0);
    const auto fifoEntry = entry("fifo", "Name=Fifo\nIcon=" + fifoIcon.string() + "\nExec=f\n");
    const auto fifo = root_ / "app.desktop";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto odd = entry("odd", "Name=" + longName + "\nExec=o\n");

    // When an entry cannot be read or does not exist, the name falls back to the last part of the
    // path, kept as it is, newline included. A long but valid Name is kept whole at 4000
    // characters.
    EXPECT_EQ(ApplicationInfo::name(fifo.string()), "app.desktop");
    EXPECT_EQ(ApplicationInfo::name(binary.string()), "binary.desktop");
    EXPECT_EQ(ApplicationInfo::name(odd.string()).size(), 4000);
    EXPECT_EQ(ApplicationInfo::name("/no/such/thing.desktop"), "thing.desktop");
    EXPECT_EQ(ApplicationInfo::name("/path/with\nnewline"), "with\nnewline");
    // Covers the bare /dev/zero path as well as the entries that point at it.
    for (const auto& path : {fifo, device, fifoEntry, huge, binary, std::filesystem::path("/dev/zero")}) {
        const QIcon icon = ApplicationInfo::icon(path.string());
        (void)icon.pixmap(16, 16); // drawing it must not read the device or the FIFO
    }
    // grab() renders the whole dialog with every row's icon before rejecting; the test only needs
    // choose to return.
    whenDialogShows([](ApplicationChooserDialog& dialog) {
        dialog.grab();
        dialog.reject();
    });
    EXPECT_FALSE(choose(Kind::application, std::nullopt));
}

} // namespace
} // namespace tavlin::flateditor
