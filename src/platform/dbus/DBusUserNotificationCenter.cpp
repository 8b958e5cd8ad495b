#include "platform/dbus/DBusUserNotificationCenter.h"
#include "platform/qt/QtText.h"

#include <utility>

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusServiceWatcher>

namespace tavlin {
namespace {

const QString serverName = QStringLiteral("org.freedesktop.Notifications");
const QString serverPath = QStringLiteral("/org/freedesktop/Notifications");

// The installed desktop entry's name, without ".desktop", as the application sets it.
const QString desktopEntry = QStringLiteral("tavlin");

// Desktop Notifications: body markup is a subset of XML, so the text's own &, < and > must not
// be taken for it.
QString escapedForMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&') escaped += QStringLiteral("&amp;");
        else if (c == u'<') escaped += QStringLiteral("&lt;");
        else if (c == u'>') escaped += QStringLiteral("&gt;");
        else escaped += c;
    }
    return escaped;
}

} // namespace

DBusUserNotificationCenter::DBusUserNotificationCenter(QDBusConnection connection)
    : connection_(std::move(connection)), context_(std::make_unique<QObject>()) {
    watchOwner();
}

DBusUserNotificationCenter::~DBusUserNotificationCenter() = default;

QDBusConnection DBusUserNotificationCenter::sessionBusConnection() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tavlin_user_notifications"));
}

void DBusUserNotificationCenter::watchOwner() {
    delete ownerWatch_;
    ownerWatch_ = new QDBusServiceWatcher(serverName, connection_, QDBusServiceWatcher::WatchForOwnerChange, context_.get());
    QObject::connect(ownerWatch_, &QDBusServiceWatcher::serviceOwnerChanged, ownerWatch_,
                     [this](const QString&, const QString& oldOwner, const QString&) {
                         // A name taken while the question is on its way: it reached this very owner, or no one,
                         // and then it is asked again once the answer says so.
                         if (capabilities_ == Capabilities::asking && oldOwner.isEmpty()) {
                             askAgainIfUnanswered_ = true;
                             return;
                         }
                         // Another server, perhaps with other capabilities.
                         ++ownerGeneration_;
                         if (capabilities_ == Capabilities::asking) askCapabilities();
                         else capabilities_ = Capabilities::unknown;
                     });
}

void DBusUserNotificationCenter::requestAuthorization(std::function<void(bool granted)> completion) {
    if (completion) completion(true);
}

void DBusUserNotificationCenter::add(const Request& request) { addOrReport(request, nullptr); }

void DBusUserNotificationCenter::addOrReport(const Request& request, std::function<void()> undelivered) {
    if (!connection_.isConnected() && !connection_.name().isEmpty()) {
        // The bus went away and may be back: a connection once made is kept under its name.
        const QString name = connection_.name();
        QDBusConnection::disconnectFromBus(name);
        connection_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        ++ownerGeneration_;
        capabilities_ = Capabilities::unknown;
        watchOwner();
    }
    if (capabilities_ == Capabilities::known) {
        send(request, std::move(undelivered));
        return;
    }
    waiting_.push_back({request, std::move(undelivered)});
    if (capabilities_ == Capabilities::unknown) askCapabilities();
}

void DBusUserNotificationCenter::askCapabilities() {
    capabilities_ = Capabilities::asking;
    askAgainIfUnanswered_ = false;
    const auto call = QDBusMessage::createMethodCall(serverName, serverPath, serverName, QStringLiteral("GetCapabilities"));
    // Every server answers at once; one that does not holds the banners only this long.
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call, 3000), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher, generation = ownerGeneration_] {
        watcher->deleteLater();
        if (generation != ownerGeneration_) return;
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (reply.isError() && askAgainIfUnanswered_) {
            askCapabilities();
            return;
        }
        // Without an answer nothing is known: the next banner asks again.
        capabilities_ = reply.isError() ? Capabilities::unknown : Capabilities::known;
        bodyMarkup_ = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
        for (auto& waiting : std::exchange(waiting_, {})) send(waiting.request, std::move(waiting.undelivered));
    });
}

void DBusUserNotificationCenter::send(const Request& request, std::function<void()> undelivered) {
    QDBusMessage call = QDBusMessage::createMethodCall(serverName, serverPath, serverName, QStringLiteral("Notify"));
    QVariantMap hints;
    if (request.defaultSound) hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    QString body = request.subtitle ? qt::qString(*request.subtitle) : QString();
    if (bodyMarkup_) body = escapedForMarkup(body);
    call << QStringLiteral("tavlin") << quint32(0) << QString() << qt::qString(request.title) << body << QStringList() << hints
         << qint32(-1);
    if (!undelivered) {
        // The server's own id for the banner is of no use to us, so the reply is dropped.
        connection_.send(call);
        return;
    }
    // Only the error matters; the answer is awaited on the event loop, never here.
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, undelivered = std::move(undelivered)] {
        if (watcher->isError()) undelivered();
        watcher->deleteLater();
    });
}

} // namespace tavlin
