#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#include "QtTestSession.h"
#include "SessionBusTestSupport.h"
#include "platform/dbus/FileManagerItems.h"

namespace tavlin {
namespace {

const QString fileManagerName = QStringLiteral("org.freedesktop.FileManager1");

// A file manager on the bus that records what it is asked to show.
class FakeFileManager final : public QDBusVirtualObject {
public:
    QStringList shown;
    QString startupID = QStringLiteral("unset");
    bool fails = false;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("ShowItems")) return false;
        const auto arguments = message.arguments();
        if (arguments.size() == 2) {
            shown << arguments[0].toStringList();
            startupID = arguments[1].toString();
        }
        connection.send(fails ? message.createErrorReply(QStringLiteral("org.example.Failed"), QStringLiteral("no"))
                              : message.createReply());
        return true;
    }
};

// Asks, checks that nothing was answered before the event loop ran, and waits for the answer.
std::optional<bool> showItem(const std::string& uri) {
    std::optional<bool> answer;
    showItemsInFileManager(QDBusConnection::sessionBus(), uri, [&](bool shown) { answer = shown; });
    EXPECT_FALSE(answer) << "answered before the event loop ran";
    test::spinUntil([&] { return answer.has_value(); }, std::chrono::seconds(30));
    return answer;
}

TEST(FileManagerItemsTest, AFileManagerOnTheBusIsAskedToShowTheItem) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    EXPECT_EQ(showItem("file:///tmp/a%20b.json"), false) << "no file manager, none to start";

    // As another process would: a connection of its own owns the name.
    QDBusConnection manager = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file_manager"));
    ASSERT_TRUE(manager.isConnected());
    FakeFileManager fake;
    ASSERT_TRUE(manager.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake));
    ASSERT_TRUE(manager.registerService(fileManagerName));

    EXPECT_EQ(showItem("file:///tmp/a%20b.json"), true);
    EXPECT_EQ(fake.shown, QStringList{QStringLiteral("file:///tmp/a%20b.json")});
    EXPECT_EQ(fake.startupID, QString());
    fake.fails = true;
    EXPECT_EQ(showItem("file:///tmp/c.json"), false);

    manager.unregisterService(fileManagerName);
    manager.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file_manager"));
}

// Installed but not running, as file managers mostly are: the bus starts it from its service file.
TEST(FileManagerItemsTest, AnInstalledFileManagerIsStartedByTheBus) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    const auto folder = test::makeTemporaryFolder("tavlin-file-manager");
    const auto service = test::qtTestBusServiceFolder() / "org.freedesktop.FileManager1.service";
    std::ofstream(service) << "[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=" TAVLIN_ACTIVATED_FILE_MANAGER " "
                           << (folder / "shown").string() << "\n";
    ASSERT_FALSE(bus.interface()->isServiceRegistered(fileManagerName).value());

    EXPECT_EQ(showItem("file:///tmp/a%20b.json"), true);
    EXPECT_EQ(test::readWholeFile(folder / "shown"), "file:///tmp/a%20b.json\n");

    // It ends after one answer; the name is free again for whoever comes next.
    std::filesystem::remove(service);
    EXPECT_TRUE(test::spinUntil([&] { return !bus.interface()->isServiceRegistered(fileManagerName).value(); }));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tavlin
