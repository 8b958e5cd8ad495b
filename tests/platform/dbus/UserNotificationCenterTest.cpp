/*
 * Drives DBusUserNotificationCenter against FakeNotificationServer, which owns
 * org.freedesktop.Notifications on a named connection of its own on the private test bus and
 * records each call it receives. Each test adds notifications, spins the Qt event loop until the
 * fake has seen the Notify calls, then reads their eight arguments: app name, replaces id,
 * summary, body, actions, hints and timeout. The markup tests vary the server's GetCapabilities
 * answer. They show that the body is escaped only when body-markup is offered, and that
 * capabilities are asked once per owner of the name and again after another server takes it.
 */
#include <optional>
#include <utility>
#include <vector>

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#include "QtTestSession.h"
#include "platform/dbus/DBusUserNotificationCenter.h"

namespace tavlin {
namespace {

using test::spinFor;
using test::spinUntil;

// A notification server on the private bus, on a connection of its own as another program's
// would be, that records every notification it gets and answers GetCapabilities with
// `capabilities`.
class FakeNotificationServer : public QDBusVirtualObject {
public:
    // Defaults to a server that shows bodies but offers no body-markup, so bodies reach it
    // unescaped.
    explicit FakeNotificationServer(QStringList capabilities = {QStringLiteral("body")})
        : capabilities(std::move(capabilities)),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake_notification_server"))) {
        // False if either the object path or the well-known name could not be taken; tests assert
        // it before relying on the server.
        registered_ = connection_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
                      connection_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~FakeNotificationServer() override {
        // The name is released first, which lets the bus announce the change of owner.
        connection_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        connection_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake_notification_server"));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // GetCapabilities is counted but not recorded; every other method call, Notify included,
        // lands in calls.
        if (message.member() == "GetCapabilities") {
            ++capabilityQueries;
            connection.send(message.createReply(QVariant::fromValue(capabilities)));
            return true;
        }
        calls.push_back(message);
        // The reply carries the call count as the notification id, so the first banner gets 1 and
        // the second gets 2.
        connection.send(message.createReply(QVariant::fromValue(quint32(calls.size()))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    QStringList capabilities;
    bool registered_ = false;
    int capabilityQueries = 0;
    std::vector<QDBusMessage> calls;

private:
    QDBusConnection connection_;
};

class UserNotificationCenterTest : public ::testing::Test {
protected:
    // Declared before center_, so the server holds the name before the centre exists and outlives
    // it on teardown.
    FakeNotificationServer server_;
    DBusUserNotificationCenter center_;
};

TEST_F(UserNotificationCenterTest, NotificationReachesTheServerAsANewBanner) {
    ASSERT_TRUE(server_.registered_);
    // The fields, in order: identifier, title, optional subtitle, and whether to play the default
    // sound.
    center_.add({"id-1", "Failed to open tavlin helper", std::string("No such file"), true});

    // add does not deliver at once; nothing arrives until the event loop turns.
    ASSERT_TRUE(spinUntil([&] { return !server_.calls.empty(); }));
    const QDBusMessage& call = server_.calls[0];
    EXPECT_EQ(call.interface(), "org.freedesktop.Notifications");
    EXPECT_EQ(call.member(), "Notify");
    // Notify's arguments are app name, replaces id, icon, summary, body, actions, hints and expiry
    // timeout.
    EXPECT_EQ(call.signature(), "susssasa{sv}i");
    const QList<QVariant> arguments = call.arguments();
    ASSERT_EQ(arguments.size(), 8);
    EXPECT_EQ(arguments[0].toString(), "tavlin");
    EXPECT_EQ(arguments[1].toUInt(), 0u); // never replaces an earlier banner
    EXPECT_EQ(arguments[3].toString(), "Failed to open tavlin helper");
    EXPECT_EQ(arguments[4].toString(), "No such file");
    EXPECT_TRUE(arguments[5].toStringList().isEmpty());
    // -1 leaves the expiry to the server.
    EXPECT_EQ(arguments[7].toInt(), -1);
}

TEST_F(UserNotificationCenterTest, MissingSubtitleGivesAnEmptyBodyAndNoSoundWhenNoneIsAsked) {
    center_.add({"id-1", "Title", std::nullopt, false});

    ASSERT_TRUE(spinUntil([&] { return !server_.calls.empty(); }));
    const QList<QVariant> arguments = server_.calls[0].arguments();
    ASSERT_EQ(arguments.size(), 8);
    // A nullopt subtitle becomes an empty body, not a missing argument, so the signature stays the
    // same.
    EXPECT_EQ(arguments[4].toString(), QString());
    // With the sound flag false there is no sound-name hint at all, rather than an empty one.
    EXPECT_FALSE(qdbus_cast<QVariantMap>(arguments[6]).contains("sound-name"));
}

TEST_F(UserNotificationCenterTest, DefaultSoundIsAskedForByName) {
    center_.add({"id-1", "Title", std::nullopt, true});

    ASSERT_TRUE(spinUntil([&] { return !server_.calls.empty(); }));
    const QVariantMap hints = qdbus_cast<QVariantMap>(server_.calls[0].arguments().at(6));
    EXPECT_EQ(hints.value("sound-name").toString(), "message-new-instant");
}

TEST_F(UserNotificationCenterTest, TwoNotificationsWithEqualTitlesAreBothDelivered) {
    center_.add({"id-1", "Same", std::nullopt, true});
    center_.add({"id-2", "Same", std::nullopt, true});

    ASSERT_TRUE(spinUntil([&] { return server_.calls.size() >= 2; }));
    // A short extra spin gives a third call the chance to arrive, so the count shows that neither
    // banner was dropped or sent twice.
    spinFor(std::chrono::milliseconds(50));
    ASSERT_EQ(server_.calls.size(), 2u);
    EXPECT_EQ(server_.calls[1].arguments().at(3).toString(), "Same");
}

TEST_F(UserNotificationCenterTest, NotificationsNameTheInstalledDesktopEntry) {
    center_.add({"id-1", "Title", std::nullopt, false});

    ASSERT_TRUE(spinUntil([&] { return !server_.calls.empty(); }));
    // The hints are a{sv}; qdbus_cast unpacks them from the QDBusArgument the message holds.
    const QVariantMap hints = qdbus_cast<QVariantMap>(server_.calls[0].arguments().at(6));
    EXPECT_EQ(hints.value("desktop-entry").toString().toStdString(), "tavlin");
}

// The body is text: a server that reads markup gets its &, < and > escaped, one that does not
// gets it as it is. The summary is never markup.
TEST(UserNotificationMarkupTest, BodyIsEscapedOnlyForAServerThatReadsMarkup) {
    // Each case pairs the server's capabilities with the body it should receive for the same
    // input; an empty list behaves like a plain body.
    const struct {
        QStringList capabilities;
        QString body;
    } cases[] = {
        {{"body", "body-markup"}, "R&amp;D &lt;Tools&gt; &amp;&amp; &lt;b&gt;x&lt;/b&gt;"},
        {{"body"}, "R&D <Tools> && <b>x</b>"},
        {{}, "R&D <Tools> && <b>x</b>"},
    };
    for (const auto& each : cases) {
        // Labels any failure with its case, for example body,body-markup.
        SCOPED_TRACE(each.capabilities.join(',').toStdString());
        // Each case gets a fresh server and centre. The centre, declared later, is destroyed
        // first, then the server gives up the name before the next case claims it.
        FakeNotificationServer server(each.capabilities);
        ASSERT_TRUE(server.registered_);
        DBusUserNotificationCenter center;
        center.add({"id-1", "R&D <Tools>", std::string("R&D <Tools> && <b>x</b>"), false});

        ASSERT_TRUE(spinUntil([&] { return !server.calls.empty(); }));
        const QList<QVariant> arguments = server.calls[0].arguments();
        ASSERT_EQ(arguments.size(), 8);
        // The summary is passed as it is in all three cases.
        EXPECT_EQ(arguments[3].toString().toStdString(), "R&D <Tools>");
        EXPECT_EQ(arguments[4].toString().toStdString(), each.body.toStdString());
    }
}

TEST(UserNotificationMarkupTest, CapabilitiesAreAskedOncePerServerOwner) {
    // Held in an optional so that the owner of the name can be replaced partway through the test.
    std::optional<FakeNotificationServer> server(std::in_place, QStringList{"body", "body-markup"});
    DBusUserNotificationCenter center;
    // Three banners queued before the loop turns still cause only one capabilities query.
    for (int i = 0; i < 3; ++i) center.add({"id", "Title", std::string("a<b"), false});
    ASSERT_TRUE(spinUntil([&] { return server->calls.size() == 3; }));
    EXPECT_EQ(server->capabilityQueries, 1);
    // The server offers body-markup, so a<b reaches it escaped.
    EXPECT_EQ(server->calls[2].arguments().at(4).toString().toStdString(), "a&lt;b");

    // Another server takes the name: once the centre hears of it, the next banner asks again
    // and is written for the new server.
    server.reset();
    // The new server offers only body, so the centre must learn a different answer.
    server.emplace(QStringList{"body"});
    ASSERT_TRUE(server->registered_);
    ASSERT_TRUE(spinUntil([&] {
        // A banner is added on each turn until the new server is queried, which can add several.
        // The centre asks again only after it has heard of the new owner.
        if (server->capabilityQueries == 0) center.add({"id", "Title", std::string("a<b"), false});
        return server->capabilityQueries > 0;
    }));
    // Banners sent before the query may already be counted here. Waiting for one more call means
    // the check reads a banner written after the new answer.
    const auto queried = server->calls.size();
    ASSERT_TRUE(spinUntil([&] { return server->calls.size() > queried; }));
    // Unescaped, because the new server does not read markup.
    EXPECT_EQ(server->calls.back().arguments().at(4).toString().toStdString(), "a<b");
    center.add({"id", "Title", std::string("a<b"), false});
    ASSERT_TRUE(spinUntil([&] { return server->calls.size() > queried + 1; }));
    // The later banner reuses the stored answer, so this owner was still queried once.
    EXPECT_EQ(server->capabilityQueries, 1);
}

} // namespace
} // namespace tavlin
