#include "platform/dbus/FileManagerItems.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>

namespace tavlin {

void showItemsInFileManager(const QDBusConnection& connection, const std::string& fileURI, std::function<void(bool shown)> done) {
    static const QString service = QStringLiteral("org.freedesktop.FileManager1");
    auto call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service,
                                               QStringLiteral("ShowItems"));
    call << QStringList{QString::fromStdString(fileURI)} << QString();
    // Called whether or not the name has an owner now: file managers install a bus service file,
    // and the bus starts one on this call. Without a connection the call fails at once; the
    // watcher tells that too from the event loop.
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (done) done(!watcher->isError());
    });
}

} // namespace tavlin
