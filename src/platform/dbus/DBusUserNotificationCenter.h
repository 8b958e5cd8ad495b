#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

#include "platform/desktop/UserNotifications.h"

class QObject;
class QDBusServiceWatcher;

namespace tavlin {

// Banners through the desktop's notification server (org.freedesktop.Notifications). Each
// request is a new notification (replaces_id 0), so equal titles never replace each other.
// Nothing waits for the server: a missing or refusing server goes unnoticed, unless the caller
// asks to hear of it.
//
// Bodies are plain text. A server that reads them as markup gets them escaped, so the
// server's capabilities are asked once per owner of its name, on the event loop; banners
// wait for that answer.
class DBusUserNotificationCenter : public UserNotificationCenter {
public:
    explicit DBusUserNotificationCenter(QDBusConnection connection = sessionBusConnection());
    ~DBusUserNotificationCenter() override;

    // Desktop notifications need no permission: answers true at once, before returning.
    void requestAuthorization(std::function<void(bool granted)> completion) override;
    void add(const Request& request) override;
    // `undelivered` runs once the server answers with an error, or no server answers at all.
    void addOrReport(const Request& request, std::function<void()> undelivered) override;

    // A connection of its own, so that no other user of the session bus shares its queue.
    static QDBusConnection sessionBusConnection();

private:
    struct Waiting {
        Request request;
        std::function<void()> undelivered;
    };
    void watchOwner();
    void askCapabilities();
    void send(const Request& request, std::function<void()> undelivered);

    QDBusConnection connection_;
    // Parent of the watchers and pending calls, so none outlives the centre.
    std::unique_ptr<QObject> context_;
    QDBusServiceWatcher* ownerWatch_ = nullptr;
    enum class Capabilities { unknown, asking, known };
    Capabilities capabilities_ = Capabilities::unknown;
    bool bodyMarkup_ = false;
    // Answers asked of an owner since replaced are not used.
    std::uint64_t ownerGeneration_ = 0;
    // The name found an owner while the question was on its way, perhaps after it reached no one.
    bool askAgainIfUnanswered_ = false;
    std::vector<Waiting> waiting_;
};

} // namespace tavlin
