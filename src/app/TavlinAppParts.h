#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include "app/ActivationPolicyFilter.h"
#include "app/AppDelegate.h"
#include "app/ApplicationScenes.h"
#include "app/EarlyStart.h"
#include "app/InstanceLock.h"
#include "app/SingleInstance.h"
#include "app/TavlinApp.h"
#include "app/X11InputSourceProvider.h"
#include "configwindow/core/ConfigurationWindowModel.h"
#include "configwindow/core/NodeEditCommandExecutor.h"
#include "configwindow/core/Selection.h"
#include "engine/Engine.h"
#include "platform/dbus/DBusDistributedNotificationCenter.h"
#include "platform/dbus/DBusUserNotificationCenter.h"
#include "platform/dbus/QtMainQueue.h"
#include "platform/files/UserDefaults.h"
#include "platform/keys/HotKeyHub.h"
#include "platform/linux/FolderWatch.h"
#include "platform/linux/XdgWorkspace.h"
#include "platform/qt/DropData.h"
#include "platform/qt/QtIndicatorWindow.h"
#include "platform/qt/QtInputWindow.h"
#include "platform/x11/X11HotKeyRegistrar.h"
#include "platform/x11/X11InputSources.h"
#include "platform/x11/X11KeyboardEventMonitor.h"
#include "platform/x11/X11KeystrokeSender.h"
#include "platform/x11/X11WindowSystem.h"

namespace tavlin {

// The parts the running application assembles, shared by the files that make it: the start and
// the end (TavlinApp.cpp), the configuration window and the launch's (TavlinAppWindows.cpp), and
// what the running application watches (TavlinAppWatches.cpp). Only they include it.
struct TavlinApp::Parts {
    QApplication& application;
    // Goes last, after every connection holding leader keys' grabs: a start that finds it free
    // must find the keys free too.
    app::InstanceLock instanceLock;
    std::unique_ptr<app::EarlyStart> early;
    // The context of every connection made here: they go with the parts, not the application.
    QObject context;
    ActivationPolicyFilter activationPolicy;
    // Drops from other programs reach every widget bounded in size.
    ForeignDropGuard dropGuard;
    QtMainQueue queue;
    DBusDistributedNotificationCenter distributedCenter;
    DBusUserNotificationCenter userNotifications;
    xdg::XdgWorkspace workspace{queue};
    // The engine's state for this run, installed for the engine's own functions; the desktop's
    // connections and the windows below go before it.
    Engine engine;
    Engine::Installation engineInstalled{engine};
    // The connection the hot keys own is shared by the window system, the input sources and the
    // keystrokes, which go before it.
    std::unique_ptr<X11HotKeyRegistrar> hotKeys;
    std::unique_ptr<X11WindowSystem> windowSystem;
    // The leader keys and recorded shortcuts share the registrar through it.
    std::unique_ptr<HotKeyHub> hotKeyHub;
    std::unique_ptr<X11KeyboardEventMonitor> keyboardMonitor;
    std::unique_ptr<X11InputSources> inputSources;
    std::unique_ptr<X11InputSourceProvider> inputSourceProvider;
    std::unique_ptr<X11KeystrokeSender> keystrokes;
    std::unique_ptr<qt::QtInputWindow> inputWindow;
    std::unique_ptr<qt::QtIndicatorWindow> indicatorWindow;
    // The tree every configuration window shows and edits, and what is selected in it.
    std::unique_ptr<ConfigurationWindowModel> windowModel;
    std::unique_ptr<Selection> selection;
    std::unique_ptr<NodeEditCommandExecutor> executor;
    ConfigurationWindowModel::ObserverToken windowModelObserver = 0;
    // Wait for the session that holds back the launch's window, and the making of the
    // configuration window: each its own, as a window asked for meanwhile waits as well.
    std::optional<std::uint64_t> sessionObserver;
    std::optional<std::uint64_t> launchObserver;
    std::unique_ptr<app::ApplicationScenes> scenes;
    std::unique_ptr<app::SingleInstance> singleInstance;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    QTimer busWatch;
    // The instance lock's files may be unlinked while held (a folder removed): they are made and
    // locked again, and should another start have locked them first, this one ends.
    QTimer lockWatch;
    std::optional<std::chrono::steady_clock::time_point> lockTakenSince;
    bool busLost = false;
    AppDelegate delegate{engine};
    LoadedConfiguration loadedConfiguration;
    bool terminated = false;
    // Started at login: the launch makes the configuration window but does not show it.
    bool startHidden = false;
    std::shared_ptr<UserDefaults> settingsStore;
    UserDefaults::ObserverToken policyObserver = 0;
    // Edits of the settings files by other programs, taken in once they settle.
    std::unique_ptr<xdg::FolderWatch> settingsWatch;
    QTimer settingsSettle;

    explicit Parts(QApplication& app) : application(app) {}

    static constexpr const char* showConfigurationWindowURL = "tavlin://show-configuration-window";

    // The start's steps and the end.
    void installServices();
    void openDesktopConnections();
    bool openKeyboardMonitor();
    void makeWindows();
    void terminate();
    void endApplication();
    // The configuration window, the launch's window, and the URL that asks for it.
    void makeWindowModel();
    void makeConfigurationWindow();
    void fillConfigurationWindow(app::ConfigurationWindow& window);
    void finishLaunch(const std::string& url);
    void presentLaunchWindow(int attempt = 0);
    void handleURL(const std::string& url);
    // What the running application watches: the desktop connections, a setting, the settings
    // folder, the session bus and the instance lock.
    void watch(int fileDescriptor);
    void processDesktopEvents();
    void applyActivationPolicy();
    void watchSettingsFolder();
    void watchSessionBus();
    void watchInstanceLock();
};

} // namespace tavlin
