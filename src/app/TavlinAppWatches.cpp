// What the running application watches: the desktop connections' events, the setting that
// shows its windows in the task bar, the settings folder, the session bus and the instance lock.
#include "app/TavlinAppParts.h"

#include <chrono>
#include <memory>
#include <utility>

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "app/InstanceLock.h"
#include "app/SingleInstance.h"
#include "model/Settings.h"
#include "platform/base/Diagnostics.h"
#include "platform/dbus/DBusDistributedNotificationCenter.h"
#include "platform/files/UserDefaults.h"
#include "platform/linux/FolderWatch.h"
#include "platform/qt/TaskbarPresence.h"

namespace tavlin {

void TavlinApp::Parts::watch(int fileDescriptor) {
    if (fileDescriptor < 0) return;
    auto notifier = std::make_unique<QSocketNotifier>(fileDescriptor, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &context, [this] { processDesktopEvents(); });
    notifiers.push_back(std::move(notifier));
}

void TavlinApp::Parts::processDesktopEvents() {
    if (terminated) return;
    // The monitor first: the server sends a key's raw events before it reports the hot key's
    // release, and input seen after a release cancels the release (the keys of the combination
    // itself must not).
    if (keyboardMonitor) keyboardMonitor->processPendingEvents();
    if (hotKeys) hotKeys->processPendingEvents();
    if (inputSources) inputSources->processPendingEvents();
    if (windowSystem) windowSystem->processPendingEvents();
}

// Regular: the application's windows show in the task bar; accessory: they do not.
void TavlinApp::Parts::applyActivationPolicy() {
    const bool shown = !settings::hideDockIcon();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isWindow() && !(widget->windowFlags() & Qt::X11BypassWindowManagerHint)) qt::setShownInTaskbar(widget, shown);
}

// The suites take in another program's edit on a turn of their own, never in the midst of a
// read; the events of one save (a temporary file, a rename) come as one.
void TavlinApp::Parts::watchSettingsFolder() {
    const auto folder = UserDefaults::folderPath();
    if (!folder) return;
    settingsWatch = std::make_unique<xdg::FolderWatch>(*folder);
    if (settingsWatch->fileDescriptor() < 0) return;
    settingsSettle.setSingleShot(true);
    settingsSettle.setInterval(100);
    QObject::connect(&settingsSettle, &QTimer::timeout, &context, [this] {
        if (terminated) return;
        // The folder holds a lock file: one removed with it is made again at once, once the
        // removal is through (not in the midst of someone's rm -r).
        watchInstanceLock();
        UserDefaults::refreshSharedSuites();
    });
    auto notifier = std::make_unique<QSocketNotifier>(settingsWatch->fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &context, [this] {
        if (settingsWatch->processPendingEvents() && !settingsSettle.isActive()) settingsSettle.start();
    });
    notifiers.push_back(std::move(notifier));
}

// A session bus that goes away may come back (a restarted bus): the name is claimed on the new
// one, so the running instance stays the one other starts hand over to. Should another
// instance have claimed it first, this one ends: two would both answer the leader keys.
void TavlinApp::Parts::watchSessionBus() {
    if (distributedCenter.isConnected() && singleInstance->isConnected()) return;
    if (!busLost) {
        busLost = true;
        diag::printLine("tavlin: lost the session bus; waiting for it to come back");
    }
    QDBusConnection connection = DBusDistributedNotificationCenter::newSessionBusConnection();
    if (!connection.isConnected()) return;
    switch (singleInstance->claimOn(connection)) {
    case app::SingleInstance::Claim::owned:
        distributedCenter.reconnect(connection);
        busLost = false;
        diag::printLine("tavlin: back on the session bus");
        break;
    case app::SingleInstance::Claim::heldByAnother:
        diag::printLine("tavlin: another instance runs on the new session bus; this one ends");
        endApplication();
        break;
    case app::SingleInstance::Claim::noBus: break;
    }
}

void TavlinApp::Parts::watchInstanceLock() {
    if (terminated || instanceLock.recheck() != app::InstanceLock::State::heldByAnother) {
        lockTakenSince.reset();
        return;
    }
    // Only a lock kept over two looks counts: a start that took one file of two lets go of it
    // and ends. A start on this session bus only hands over to the owner of the name and
    // leaves; one that stays is out of its reach.
    const auto now = std::chrono::steady_clock::now();
    if (!lockTakenSince) lockTakenSince = now;
    const auto kept = now - *lockTakenSince;
    if (kept < std::chrono::milliseconds(900) || (singleInstance->isConnected() && kept < std::chrono::seconds(15))) return;
    diag::printLine("tavlin: another instance took the instance lock; this one ends");
    endApplication();
}

} // namespace tavlin
