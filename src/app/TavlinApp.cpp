#include "app/TavlinApp.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtWidgets/QApplication>
#include <xcb/xcb.h>

#include "app/EarlyStart.h"
#include "app/HelperApp.h"
#include "app/SingleInstance.h"
#include "app/TavlinAppParts.h"
#include "app/WindowOperations.h"
#include "engine/Engine.h"
#include "engine/HotKeyManager.h"
#include "engine/InputSources.h"
#include "engine/InputWindowManager.h"
#include "engine/KeyEventHandler.h"
#include "engine/LeaderKeys.h"
#include "engine/Notifications.h"
#include "engine/ShellServices.h"
#include "engine/ui/InputWindowContentView.h"
#include "flateditor/ListenEventAccess.h"
#include "flateditor/RowComposeSheetDialog.h"
#include "flateditor/SettingsContentView.h"
#include "model/KeyNames.h"
#include "model/Settings.h"
#include "platform/base/Diagnostics.h"
#include "platform/dbus/DBusDistributedNotificationCenter.h"
#include "platform/dbus/FileManagerItems.h"
#include "platform/dbus/HelperBusProbe.h"
#include "platform/desktop/HelperApplication.h"
#include "platform/files/Files.h"
#include "platform/linux/ApplicationCatalog.h"
#include "platform/qt/QtAlertPresenter.h"
#include "platform/qt/QtOpenPanel.h"
#include "shortcutkit/CarbonShortcutTable.h"

namespace tavlin {

namespace {

// SIGINT and SIGTERM end the event loop, so the application terminates as when it quits.
// Should the main thread not get there (stuck in a step that blocks), SIGALRM's default action
// ends the process a few seconds later: a signal always ends the program, and the X server
// frees any keyboard grab with it.
int signalPipe[2] = {-1, -1};
void onTerminationSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    static volatile std::sig_atomic_t armed = 0;
    if (!armed) {
        armed = 1;
        ::alarm(10);
    }
    errno = savedErrno;
}

// A write cut short (a kill, a power loss) leaves its temporary file beside the file it was to
// replace. Only the instance that owns the bus name clears them, and only files old enough that
// no write of another process can still be using them.
void removeStaleTemporaryFiles() {
    constexpr std::chrono::seconds olderThan{60};
    if (const auto configuration = Configuration::fileURL()) {
        files::removeStaleTemporaryFiles(configuration->parent_path(), ".json", olderThan);
        files::removeStaleTemporaryFiles(configuration->parent_path() / "backup", ".json", olderThan);
    }
    if (const auto config = files::configDirectory())
        files::removeStaleTemporaryFiles(*config / std::string(bundleIdentifier), ".json", olderThan);
    if (const auto cache = files::cacheDirectory())
        files::removeStaleTemporaryFiles(*cache / std::string(bundleIdentifier), ".sources", olderThan);
}

// The display the application's windows are on, named by the X server's socket.
std::string connectedDisplay() {
    const char* spelled = std::getenv("DISPLAY");
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const int socket = x11 && x11->connection() ? xcb_get_file_descriptor(x11->connection()) : -1;
    return app::InstanceLock::displayName(socket, spelled ? spelled : "");
}

} // namespace

void TavlinApp::Parts::installServices() {
    MainQueue::setShared(&queue);
    DistributedNotificationCenter::setShared(&distributedCenter);
    UserNotificationCenter::setCurrent(&userNotifications);
    Workspace::setShared(&workspace);
    workspace.setShowItems([](const std::string& fileURI, std::function<void(bool)> done) {
        showItemsInFileManager(DBusDistributedNotificationCenter::sessionBusConnection(), fileURI, std::move(done));
    });
    qt::installQtAlertPresenter();
    // File and folder actions ask for access through it.
    qt::installQtOpenPanelProvider();
    setHelperRunningProbe(helperRunningOnSessionBus);
    // Rows, hints and sheets name applications as their desktop entries do.
    xdg::ApplicationCatalog::nameApplicationsForPeople();
    // A session's first wait must not be the moment the bus learns what we listen to: messages
    // sent right after the session opened would pass us by.
    distributedCenter.subscribeInAdvance(
        {std::string(notificationNames::actionOutcomeEvent), std::string(notificationNames::externalEvent)});

    auto& shell = engine.shell;
    shell.openHelperApplication = [] { HelperApp::open(); };
    shell.toggleConfigurationWindow = [] { app::toggleConfigurationWindow(); };
    shell.unregisterAllLeaderKeys = [] { unregisterAllLeaderKeys(); };
    shell.reloadLeaderKeys = [](bool skipHotKeys) { reloadLeaderKeys(skipHotKeys); };
    app::setShowConfigurationWindowURLHandler([this] { handleURL(showConfigurationWindowURL); });
    // The list's requests open the row sheet over the configuration window.
    flateditor::RowComposeSheet::setPresenter(
        flateditor::RowComposeSheetDialog::presenter([] { return app::configurationWindow(); }));
    flateditor::ListenEventAccess::shared().request = [this] {
        const auto running = [] { return flateditor::ListenEventAccess::shared().preflight(); };
        if (keyboardMonitor && running()) return true;
        if (!keyboardMonitor && !openKeyboardMonitor()) return false;
        reloadLeaderKeys(false);
        return running();
    };
}

void TavlinApp::Parts::openDesktopConnections() {
    // The connection that grabbed the leader keys at the start keeps them, and the presses it
    // took meanwhile.
    hotKeys = early && early->hotKeys.display ? X11HotKeyRegistrar::adopt(std::move(early->hotKeys)) : X11HotKeyRegistrar::open();
    // Three connections in all: Qt's, the hot keys' (shared by the pieces below, which read
    // their events from it), and the input observer's, whose raw events the server does not
    // send to the connection that holds a grab. Each connection costs the start-up time.
    _XDisplay* shared = hotKeys ? hotKeys->sharedDisplay() : nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();

    windowSystem = shared ? X11WindowSystem::onSharedConnection(shared) : X11WindowSystem::open();
    if (windowSystem) {
        workspace.setWindowSystem(windowSystem.get());
        windowSystem->setActivationHandler([this](const RunningApplication& application, bool isThisProgram) {
            delegate.appActivated(application, isThisProgram);
        });
        windowSystem->setFrontLeftHandler([this] { delegate.frontLeft(); });
        if (shared) hotKeys->addEventReader(windowSystem.get());
        watch(windowSystem->fileDescriptor());
    } else {
        diag::printLine("tavlin: no X11 display: leader keys and windows need an X11 session");
    }

    if (hotKeys) {
        hotKeyHub = std::make_unique<HotKeyHub>(hotKeys.get());
        engine.hotKeys.setRegistrar(&hotKeyHub->addClient());
        shortcutkit::CarbonShortcutTable::setRegistrar(&hotKeyHub->addClient());
        watch(hotKeys->fileDescriptor());
    }
    openKeyboardMonitor();
    // Keymaps are read over Qt's XCB connection, to the same display.
    inputSources = shared && x11 && x11->connection() ? X11InputSources::onSharedConnections(shared, x11->connection())
                                                      : X11InputSources::open();
    if (inputSources) {
        inputSources->updateCurrentKeyboardLayout();
        inputSourceProvider = std::make_unique<X11InputSourceProvider>(*inputSources);
        InputSourceManager::setProvider(inputSourceProvider.get());
        // Action descriptions name the layouts they switch to from the start.
        InputSourceManager::reloadSelectableInputSources();
        inputSources->setChangeHandler([this] {
            inputSources->updateCurrentKeyboardLayout();
            // Stored and matched key codes are positions on the keyboard: only their names change.
            reloadKeyNames();
            InputSourceManager::reloadSelectableInputSources();
        });
        if (shared) hotKeys->addEventReader(inputSources.get());
        watch(inputSources->fileDescriptor());
    }
    keystrokes = shared ? X11KeystrokeSender::onSharedConnection(shared) : X11KeystrokeSender::open();
    if (keystrokes) {
        InputSourceManager::setKeystrokePoster(
            [this](int keyCode, std::uint32_t modifiers) { keystrokes->typeKey(keyCode, modifiers); });
    }
    // Xlib may read events into its own queue while answering a request, where no socket
    // notifier sees them: look at every connection before the loop sleeps.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &context,
                     [this] { processDesktopEvents(); });
    // The application catalog learns of new applications through GLib's main context, which
    // Qt's loop runs itself unless it was built (or started) without GLib.
    if (!QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib")) {
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &context,
                         [] { xdg::ApplicationCatalog::dispatchPendingChanges(); });
    }
}

// Input monitoring on X11: the listen-only observer runs once a keyboard monitor is installed.
// Asking for it opens the monitor again when there was none, and starts the observer.
bool TavlinApp::Parts::openKeyboardMonitor() {
    if (keyboardMonitor) return true;
    keyboardMonitor = X11KeyboardEventMonitor::open();
    if (!keyboardMonitor) return false;
    keyboardMonitor->setHasKeyboardFocus([this] { return inputWindow && inputWindow->isKeyWindow(); });
    keyboardMonitor->setOwnWindows([] {
        std::vector<unsigned long> windows;
        for (const QWindow* window : QGuiApplication::allWindows()) {
            if (window->handle() && window->isTopLevel()) windows.push_back(window->winId());
        }
        return windows;
    });
    // A click anywhere but in the input window ends the session.
    keyboardMonitor->setButtonPressHandler([this] {
        if (inputWindow) inputWindow->pointerPressedAt(QCursor::pos());
    });
    engine.keyEvents.setMonitor(keyboardMonitor.get());
    watch(keyboardMonitor->fileDescriptor());
    return true;
}

void TavlinApp::Parts::makeWindows() {
    inputWindow = std::make_unique<qt::QtInputWindow>();
    inputWindow->setContent(new InputWindowContentView(engine.inputWindows));
    indicatorWindow = std::make_unique<qt::QtIndicatorWindow>([] { return settings::leaderKeyIndicatorHeightPercent(); });
    auto& manager = engine.inputWindows;
    manager.setWindows(inputWindow.get(), indicatorWindow.get());
    inputWindow->setDelegate(&manager);
}

// Termination signals and the Quit command end here. exit, not quit: quitting asks every window
// to close, and the configuration window refuses (it only hides), which would cancel the quit.
void TavlinApp::Parts::endApplication() { QCoreApplication::exit(0); }

void TavlinApp::Parts::terminate() {
    if (terminated) return;
    delegate.applicationWillTerminate();
    terminated = true;
    ExternalEventObserver::stop();
    if (inputWindow && inputWindow->isKeyWindow()) inputWindow->orderOut();
    engine.inputWindows.setWindows(nullptr, nullptr);
    engine.inputWindows.reset();
    engine.hotKeys.setRegistrar(nullptr);
    shortcutkit::CarbonShortcutTable::setRegistrar(nullptr);
    if (hotKeyHub) hotKeyHub->setRegistrar(nullptr);
    engine.keyEvents.setMonitor(nullptr);
    InputSourceManager::setProvider(nullptr);
    InputSourceManager::setKeystrokePoster(nullptr);
    engine.shell = ShellServices{};
    flateditor::ListenEventAccess::shared().request = nullptr;
    flateditor::RowComposeSheet::setPresenter(nullptr);
    app::setShowConfigurationWindowURLHandler(nullptr);
    if (settingsStore) settingsStore->removeObserver(policyObserver);
    if (sessionObserver) engine.inputWindows.removeChangeObserver(*std::exchange(sessionObserver, std::nullopt));
    if (launchObserver) engine.inputWindows.removeChangeObserver(*std::exchange(launchObserver, std::nullopt));
    notifiers.clear();
    busWatch.stop();
    settingsSettle.stop();
    application.removeEventFilter(&activationPolicy);
    application.removeEventFilter(&dropGuard);
}

TavlinApp::TavlinApp(QApplication& application) : TavlinApp(application, nullptr) {}

TavlinApp::TavlinApp(QApplication& application, std::unique_ptr<app::EarlyStart> early)
    : parts_(std::make_unique<Parts>(application)) {
    parts_->early = std::move(early);
    application.setQuitOnLastWindowClosed(false);
    // Qt draws large images on the shared pool's threads, which would then wait 30 s for more:
    // they end soon after the drawing instead of idling with the launcher.
    QThreadPool::globalInstance()->setExpiryTimeout(100);
    parts_->installServices();
    parts_->singleInstance = std::make_unique<app::SingleInstance>(DBusDistributedNotificationCenter::sessionBusConnection());
}

TavlinApp::~TavlinApp() {
    parts_->terminate();
    // Windows show the window model, which goes next.
    flateditor::SettingsContentView::setOpenSettingsHandler(nullptr);
    parts_->scenes.reset();
    if (parts_->windowModel) parts_->windowModel->removeObserver(parts_->windowModelObserver);
    parts_->executor.reset();
    parts_->selection.reset();
    parts_->windowModel.reset();
    parts_->inputWindow.reset();
    parts_->indicatorWindow.reset();
    Workspace::setShared(nullptr);
    UserNotificationCenter::setCurrent(nullptr);
    DistributedNotificationCenter::setShared(nullptr);
    MainQueue::setShared(nullptr);
}

int TavlinApp::run(const std::string& url, bool startHidden) {
    Parts& parts = *parts_;
    parts.startHidden = startHidden;
    // The lock first: of two starts at once, the one that holds it is the one that claims the
    // name, and the other can only hand over.
    const auto lock = parts.early && parts.early->lockState ? *parts.early->lockState
                                                            : parts.instanceLock.acquire(connectedDisplay());
    if (parts.early) parts.instanceLock = std::move(parts.early->lock);
    if (lock == app::InstanceLock::State::heldByAnother) {
        // The holder may be claiming the name just now (starting, or back from a bus restart).
        if (parts.singleInstance->forward(url, std::chrono::seconds(5))) return 0;
        diag::printLine(
            "tavlin: another instance runs for this user and display, out of reach of the session bus; "
            "this one ends");
        return 1;
    }
    if (lock == app::InstanceLock::State::unavailable) {
        // Nothing would keep a second start, on another bus or none, from running beside this one.
        if (parts.singleInstance->forward(url)) return 0;
        diag::printLine("tavlin: no instance lock can be taken; this one ends rather than run beside another");
        return 1;
    }
    const auto claim = parts.singleInstance->claim(
        {[&parts] { parts.queue.post([&parts] { parts.delegate.applicationDidBecomeActive(); }); },
         [&parts](const std::string& opened) { parts.queue.post([&parts, opened] { parts.handleURL(opened); }); }});
    if (claim == app::SingleInstance::Claim::heldByAnother) {
        // Another start: the running application takes it over, and needs the keys grabbed
        // here at the start.
        parts.early.reset();
        return parts.singleInstance->forward(url) ? 0 : 1;
    }
    if (claim == app::SingleInstance::Claim::noBus) {
        diag::printLine("tavlin: no session bus: other programs cannot reach this application");
    } else {
        parts.busWatch.setInterval(1000);
        QObject::connect(&parts.busWatch, &QTimer::timeout, &parts.context, [&parts] { parts.watchSessionBus(); });
        parts.busWatch.start();
    }
    parts.lockWatch.setInterval(1000);
    QObject::connect(&parts.lockWatch, &QTimer::timeout, &parts.context, [&parts] { parts.watchInstanceLock(); });
    parts.lockWatch.start();
    removeStaleTemporaryFiles();
    parts.watchSettingsFolder();
    // The configuration the window shows, generated on first launch; only the running
    // application writes it.
    parts.loadedConfiguration = loadConfigurationForWindow();

    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        std::signal(SIGINT, onTerminationSignal);
        std::signal(SIGTERM, onTerminationSignal);
        auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &parts.context, [&parts] {
            char buffer[16];
            while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
            }
            parts.endApplication();
        });
        parts.notifiers.push_back(std::move(notifier));
    }

    // What a session needs comes first, and the leader keys are registered before the
    // configuration window is built: a leader key typed in the first moments opens its session
    // at once, instead of waiting behind the window's making and first paint.
    parts.openDesktopConnections();
    parts.makeWindows();
    parts.application.installEventFilter(&parts.activationPolicy);
    parts.application.installEventFilter(&parts.dropGuard);
    parts.settingsStore = settings::appGroupStore();
    parts.policyObserver = parts.settingsStore->addObserver([&parts] { parts.applyActivationPolicy(); });
    parts.delegate.applicationDidFinishLaunching();
    // The leader keys are registered: a key grabbed at the start that the configuration no
    // longer has goes back to the other programs.
    if (parts.hotKeys) parts.hotKeys->releaseUnclaimedGrabs();
    parts.early.reset();
    parts.queue.post([&parts, url] { parts.finishLaunch(url); });
    // Ready once the installed applications are read (off this thread) and what the launch
    // stored from them (the first run's rows) has been handled on the main queue.
    xdg::ApplicationCatalog::shared().whenCurrent([&parts] {
        MainQueue::shared().post([&parts] {
            // The window system reports changes of the active application only: the one active
            // at start, matched to its desktop entry now that they are read, counts as well.
            if (parts.windowSystem && !parts.windowSystem->isThisApplicationActive())
                leaderKeysFollowActiveApplication(parts.windowSystem->frontmostApplication());
            diag::printLine("tavlin: ready");
            // The launch's reading and parsing left freed memory amid the heap, which the
            // allocator keeps until told: the idle process hands it back.
            MainQueue::shared().post([] { ::malloc_trim(0); });
        });
    });

    QObject::connect(&parts.application, &QCoreApplication::aboutToQuit, &parts.context, [&parts] { parts.terminate(); });
    const int status = parts.application.exec();
    parts.terminate();
    return status;
}

} // namespace tavlin
