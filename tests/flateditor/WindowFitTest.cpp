// Every window of both editors on a small screen. Built twice: as part of the editors' tests,
// and on its own at twice the scale (ScaleFactorTwo.cpp), where the same screen is half as big.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QtTest/QTest>

#include "FlatEditorHarness.h"
#include "actionediting/ApplicationChooserDialog.h"
#include "app/ConfigurationWindow.h"
#include "app/SettingsWindow.h"
#include "configwindow/ActionComposeSheet.h"
#include "configwindow/ConfigurationAddHotKeySheet.h"
#include "configwindow/PatternComposeSheet.h"
#include "flateditor/DisabledApplicationsView.h"
#include "flateditor/InputMonitoringGrantView.h"
#include "flateditor/SettingsContentView.h"

namespace tavlin::flateditor {
namespace {

// Every sheet and window but the row sheet (tested on its own), as full as it gets, lies on the
// smallest screen we support with every button outside its scrolled content.
class WindowFitTest : public test::FlatEditorTest {};

// Builds one factory per window kind, each filled to its largest content: a 400-character
// description, 40 paths and 40 key codes. Each window is shown in turn. Its frame must lie on an
// available screen at most 720 pixels high. No visible widget outside a scroll area may be shorter
// than it needs. Every visible push button outside a scroll area must lie on the screen.
TEST_F(WindowFitTest, everySheetAndWindowFitsTheSmallScreen) {
    const std::string description(400, 'w');
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) paths.push_back("/usr/share/applications/app" + std::to_string(i) + ".desktop");
    std::vector<std::pair<std::string, std::function<QWidget*()>>> factories;
    for (const auto kind : allActionConfigurationKinds())
        factories.emplace_back(std::string(title(kind)), [kind, &description] {
            ActionSheetItem item{.changeKind = ActionSheetItem::New{0},
                                 .initialConfigurationKind = kind,
                                 .allKinds = allActionConfigurationKinds(),
                                 .paramsByKind = defaultActionParamsByKind(),
                                 .actionDescription = description,
                                 .newActionHandler = nullptr};
            return new ActionComposeSheet(std::move(item), nullptr);
        });
    for (const auto kind : {Pattern::ConfigurationKind::key, Pattern::ConfigurationKind::message})
        factories.emplace_back("pattern", [kind] {
            auto params = defaultPatternParams();
            // Key-pattern params with 40 codes are set for both kinds, so the key sheet gets its
            // longest code list.
            params[Pattern::ConfigurationKind::key] = {PatternParams::key{std::vector<std::int64_t>(40, 0)}};
            return new PatternComposeSheet({.changeKind = PatternSheetItem::NewChance{0},
                                            .initialConfigurationKind = kind,
                                            .allPatternKinds = {kind},
                                            .paramsByKind = params,
                                            .newPatternHandler = nullptr},
                                           nullptr);
        });
    factories.emplace_back("add hot key", [] {
        return new ConfigurationAddHotKeySheet([](const HotKey&) {}, std::nullopt, shortcutkit::Name("fit-test"));
    });
    factories.emplace_back("disabled applications", [&paths] { return new DisabledApplicationsView(paths, paths); });
    factories.emplace_back("application chooser", [&paths] {
        std::vector<xdg::ApplicationCatalog::Entry> entries;
        for (const auto& path : paths) {
            xdg::ApplicationCatalog::Entry entry;
            entry.id = path;
            entry.path = path;
            entry.name = path;
            entries.push_back(entry);
        }
        return new ApplicationChooserDialog(entries, nullptr);
    });
    factories.emplace_back("input monitoring", [] { return new InputMonitoringGrantView(); });
    factories.emplace_back("settings", [] { return new app::SettingsWindow(); });
    factories.emplace_back("configuration", [] {
        auto* window = new app::ConfigurationWindow();
        window->setContent(new SettingsContentView());
        return window;
    });
    for (const auto& [name, make] : factories) {
        // Each window is owned here and deleted at the end of its iteration, before the next one
        // is made.
        const std::unique_ptr<QWidget> window(make());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 20000)) << name;
        const QRect screen = window->screen()->availableGeometry();
        // The bound keeps the test honest about the small screen. At scale factor two the same
        // screen offers only 360 pixels.
        ASSERT_LE(screen.height(), 720);
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << name << " " << window->frameGeometry().height();
        // Nothing is squeezed below the height it needs (or is given): what does not fit scrolls.
        // Only a scroll area may be shorter, and the parts of one, which it lays out itself.
        const auto partOfAScrollArea = [&](const QWidget* widget) {
            if (qobject_cast<const QScrollArea*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget->parentWidget()))
                return true;
            for (const QWidget* up = widget->parentWidget(); up && up != window.get(); up = up->parentWidget())
                if (qobject_cast<const QAbstractScrollArea*>(up) && !qobject_cast<const QScrollArea*>(up)) return true;
            return false;
        };
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (control->isVisibleTo(window.get()) && !partOfAScrollArea(control)) {
                // The std::min means a widget whose maximum height is below its size hint is held
                // only to its maximum.
                EXPECT_GE(control->height(), std::min(control->minimumSizeHint().height(), control->maximumHeight()))
                    << name << " " << control->metaObject()->className() << " " << control->accessibleName().toStdString();
            }
        }
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            bool scrolled = false;
            // Any scroll area above the button, a QScrollArea included, exempts it, since the
            // button can be scrolled into view.
            for (QWidget* up = button->parentWidget(); up && !scrolled; up = up->parentWidget())
                scrolled = qobject_cast<QAbstractScrollArea*>(up);
            if (button->isVisibleTo(window.get()) && !scrolled) {
                // The button's global rectangle comes from its top-left corner mapped to the
                // screen, plus its size.
                EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
                    << name << " " << button->text().toStdString();
            }
        }
    }
}

} // namespace
} // namespace tavlin::flateditor
