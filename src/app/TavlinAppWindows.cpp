// The configuration window and the launch's: the configuration it shows, its making, its
// showing at the end of the launch, and the URL that asks for it.
#include "app/TavlinAppParts.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include "app/ApplicationScenes.h"
#include "app/NodeEditMenu.h"
#include "app/WindowOperations.h"
#include "configwindow/ConfigurationWindowContentView.h"
#include "configwindow/core/NodeEditCommandExecutor.h"
#include "engine/InputWindowManager.h"
#include "engine/KeyEventHandler.h"
#include "flateditor/SettingsContentView.h"
#include "model/Configuration.h"
#include "platform/base/Diagnostics.h"

namespace tavlin {

namespace {

// A URL from any client of the bus, made safe to print on one line.
std::string printable(const std::string& text) {
    constexpr std::size_t limit = 200;
    std::string result;
    for (const char c : text.substr(0, limit)) result += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    if (text.size() > limit) result += "…";
    return result;
}

} // namespace

TavlinApp::LoadedConfiguration TavlinApp::loadConfigurationForWindow() {
    const auto load = []() -> LoadedConfiguration {
        try {
            return loadConfiguration(SearchPathDirectory::applicationSupport, Configuration::relativePath());
        } catch (const std::exception& error) {
            return localizedDescription(error);
        }
    };
    const auto file = Configuration::fileURL();
    std::error_code error;
    if (!file || !std::filesystem::exists(*file, error)) {
        Configuration::WritingFlatRowsPreferencesToTavlinJSON::migrate();
        return load();
    }
    if (Configuration::fileIsGenerated()) Configuration::WritingFlatRowsPreferencesToTavlinJSON::migrateIfChanged();
    return load();
}

// The configuration window and what it shows; made once, at the end of the launch or sooner
// when something asks for a window before that.
void TavlinApp::Parts::makeConfigurationWindow() {
    if (scenes) return;
    makeWindowModel();
    scenes = std::make_unique<app::ApplicationScenes>([this] { endApplication(); });
    scenes->setConfiguration(loadedConfiguration);
    fillConfigurationWindow(scenes->configurationWindow());
    // The list's "Open Settings" shows the same window as "Settings…".
    flateditor::SettingsContentView::setOpenSettingsHandler([this] { scenes->showSettings(); });
    // A reload can turn a tree into a generated configuration or back: the menu bar follows.
    windowModelObserver = windowModel->addObserver(
        {nullptr, [this] { scenes->setConfiguration(windowModel->configurationOrError()); }});
}

// The launch shows the configuration window and gives it the focus, but not amid a leader key
// typed before it was made: the window would take the focus from the session that key opens
// and cover its input window. It comes once that session ends. The window is mapped first and
// given the focus only once it is on screen, as giving it sooner takes effect only at its
// mapping, whatever happened meanwhile.
void TavlinApp::Parts::presentLaunchWindow(int attempt) {
    constexpr double checkInterval = 0.005;
    constexpr int mappingAttempts = 100;
    const auto later = [this, attempt] {
        queue.postAfter(checkInterval, [this, attempt] {
            if (!terminated) presentLaunchWindow(attempt + 1);
        });
    };
    // A leader key already typed is seen before the focus moves.
    processDesktopEvents();
    if (engine.keyEvents.leaderKeyUnderway()) return later();
    if (inputWindow && inputWindow->isKeyWindow()) {
        if (sessionObserver) return; // already waits
        sessionObserver = engine.inputWindows.addChangeObserver([this] {
            if (inputWindow->isKeyWindow()) return;
            engine.inputWindows.removeChangeObserver(*std::exchange(sessionObserver, std::nullopt));
            queue.post([this] {
                if (!terminated) presentLaunchWindow();
            });
        });
        return;
    }
    QWidget& window = scenes->configurationWindow();
    if (!window.isVisible()) {
        window.setAttribute(Qt::WA_ShowWithoutActivating);
        window.show();
        window.setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    const QWindow* handle = window.windowHandle();
    if ((!handle || !handle->isExposed()) && attempt < mappingAttempts) return later();
    delegate.configurationWindowDidLoad();
}

// The configuration window is made on a later turn, after the desktop events that came
// meanwhile, and not while a leader key typed in the first moments waits for its release:
// making the window takes longer than that wait, and its session would open only after it.
void TavlinApp::Parts::finishLaunch(const std::string& url) {
    constexpr double checkInterval = 0.005;
    if (terminated) return;
    processDesktopEvents();
    if (!scenes && engine.keyEvents.leaderKeyUnderway()) {
        queue.postAfter(checkInterval, [this, url] { finishLaunch(url); });
        return;
    }
    // Nor while that key's session holds the keyboard: the session's keys would wait behind it.
    if (!scenes && inputWindow && inputWindow->isKeyWindow()) {
        launchObserver = engine.inputWindows.addChangeObserver([this, url] {
            if (inputWindow->isKeyWindow()) return;
            engine.inputWindows.removeChangeObserver(*std::exchange(launchObserver, std::nullopt));
            queue.post([this, url] { finishLaunch(url); });
        });
        return;
    }
    if (!scenes) {
        makeConfigurationWindow();
        if (startHidden) delegate.configurationWindowDidLoad(false);
        else presentLaunchWindow();
    }
    if (!url.empty()) handleURL(url);
}

void TavlinApp::Parts::makeWindowModel() {
    windowModel = std::make_unique<ConfigurationWindowModel>(loadedConfiguration);
    selection = std::make_unique<Selection>(*windowModel);
    executor = std::make_unique<NodeEditCommandExecutor>(
        *windowModel, *selection, ConfigurationWindowContentView::presenter([] { app::showConfigurationWindow(); }));
}

// The tree editor as the window's content, and its node-edit menu in the window's menu bar.
void TavlinApp::Parts::fillConfigurationWindow(app::ConfigurationWindow& window) {
    auto* content = new ConfigurationWindowContentView(*windowModel, *selection, engine.hotKeys,
                                                       [this](CommandKind kind) { executor->execute(kind); });
    // A generated configuration is edited as the flat key-binding list, on the content's page
    // for it.
    content->setFlatEditorMaker([](QWidget* page) { return new flateditor::SettingsContentView(page); });
    window.setContent(content);
    QPointer<ConfigurationWindowContentView> view(content);
    window.nodeEditMenu().setProvider([view] {
        std::vector<app::NodeEditMenuEntry> entries;
        if (!view) return entries;
        for (auto& entry : view->nodeEditMenuEntries()) {
            if (entry.isSeparator) entries.emplace_back(app::NodeEditMenuSeparator{});
            else entries.emplace_back(app::NodeEditMenuItem{entry.title.toStdString(), entry.enabled, std::move(entry.command)});
        }
        return entries;
    });
    QPointer<app::ConfigurationWindow> host(&window);
    content->setNodeEditMenuChanged([host] {
        if (host) host->nodeEditMenu().selectionChanged();
    });
}

void TavlinApp::Parts::handleURL(const std::string& url) {
    if (url != showConfigurationWindowURL) {
        diag::printLimited("no handler for URL", "tavlin: no handler for " + printable(url));
        return;
    }
    if (!scenes) {
        makeConfigurationWindow();
        presentLaunchWindow();
        return;
    }
    if (QWidget* window = app::configurationWindow()) {
        app::activateAndOrderFront(window);
        return;
    }
    // The window group makes a new window; one made after launch closes normally.
    auto* window = scenes->makeConfigurationWindow();
    fillConfigurationWindow(*window);
    app::activateAndOrderFront(window);
}

} // namespace tavlin
