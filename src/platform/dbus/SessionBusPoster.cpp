/*
 * Sends one-shot messages on the user's session bus through libdbus, each call opening a private
 * connection that ConnectionCloser closes when the call returns. address finds the bus, connect
 * opens and registers a connection to it, and callOwnedService and postNotification each build one
 * message, send it and then drop the connection. callOwnedService blocks for a reply, but only if
 * the service's name already has an owner. postNotification broadcasts a signal carrying a name
 * and an object encoded by distributedWire. Failures come back as false, with a reason when the
 * caller passes whyNot.
 */
#include "platform/dbus/SessionBusPoster.h"

#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <dbus/dbus.h>

#include "platform/dbus/DistributedNotificationWire.h"

namespace tavlin::sessionBus {
namespace {

// A private connection has to be closed before its last reference is dropped, so the deleter
// closes it and then unrefs it.
struct ConnectionCloser {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};

// Owns a DBusError for the calls that share it, and frees it on scope exit; text() answers
// "unknown error" when no error is set or it carries no message.
class Error {
public:
    Error() { dbus_error_init(&error_); }
    ~Error() { dbus_error_free(&error_); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;

    DBusError* get() { return &error_; }
    std::string text() const {
        return dbus_error_is_set(&error_) && error_.message ? std::string(error_.message) : std::string("unknown error");
    }

private:
    DBusError error_;
};

// Writes the reason only when the caller asked for one, and always answers false so that callers
// can return it directly.
bool fail(std::string* whyNot, std::string reason) {
    if (whyNot) *whyNot = std::move(reason);
    return false;
}

} // namespace

// The environment's address wins only when it is set and not empty; otherwise the runtime
// directory's "bus" is used, but only if it is a socket owned by this user.
std::optional<std::string> address() {
    if (const char* fromEnvironment = std::getenv("DBUS_SESSION_BUS_ADDRESS"); fromEnvironment && *fromEnvironment) {
        return std::string(fromEnvironment);
    }
    const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
    // A relative one is invalid (XDG Base Directory Specification), not a folder under ours.
    if (!runtimeDirectory || runtimeDirectory[0] != '/') return std::nullopt;
    const std::string socketPath = std::string(runtimeDirectory) + "/bus";
    struct stat status {};
    if (::stat(socketPath.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::getuid()) {
        return std::nullopt;
    }
    // The path is escaped so that characters special in a D-Bus address cannot break it; a null
    // result gives no address at all.
    char* escaped = dbus_address_escape_value(socketPath.c_str());
    if (!escaped) return std::nullopt;
    std::string result = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return result;
}

namespace {

using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

// A private connection: the shared one would stay open after we are done with it.
Connection connect(std::string* whyNot) {
    const auto busAddress = address();
    if (!busAddress) {
        fail(whyNot, "DBUS_SESSION_BUS_ADDRESS is not set and $XDG_RUNTIME_DIR/bus does not exist");
        return nullptr;
    }
    Error error;
    Connection connection(dbus_connection_open_private(busAddress->c_str(), error.get()));
    if (!connection) {
        fail(whyNot, error.text());
        return nullptr;
    }
    // libdbus would otherwise _exit() the process when the bus hangs up.
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
    if (!dbus_bus_register(connection.get(), error.get())) {
        fail(whyNot, error.text());
        return nullptr;
    }
    return connection;
}

} // namespace

bool callOwnedService(const char* service, const char* path, const char* interface, const char* member,
                      const std::optional<std::string>& argument, int timeoutMilliseconds) {
    auto connection = connect(nullptr);
    if (!connection) return false;
    Error error;
    // Checking for an owner first means an unowned name answers false without sending a call that
    // could make the bus start the service; an error in the check also answers false.
    if (!dbus_bus_name_has_owner(connection.get(), service, error.get())) return false;
    std::unique_ptr<DBusMessage, MessageUnref> message(dbus_message_new_method_call(service, path, interface, member));
    if (!message) return false;
    if (argument) {
        // The argument goes through the same wireText encoding as notification names.
        const std::string text = distributedWire::wireText(*argument);
        const char* value = text.c_str();
        if (!dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID)) return false;
    }
    std::unique_ptr<DBusMessage, MessageUnref> reply(
        dbus_connection_send_with_reply_and_block(connection.get(), message.get(), timeoutMilliseconds, error.get()));
    // libdbus gives a null reply for an error reply or a timeout, so true means a normal reply
    // came in time; its contents are not read.
    return reply != nullptr;
}

bool postNotification(const Notification& notification, std::string* whyNot) {
    const std::string name = distributedWire::wireText(notification.name);
    const std::string object = distributedWire::wireObject(notification.object);
    // The size limit is checked before connecting, so an oversized object never opens a
    // connection.
    if (object.size() > distributedWire::maximumObjectBytes) return fail(whyNot, "the object is larger than 1 MiB");

    auto connection = connect(whyNot);
    if (!connection) return false;

    std::unique_ptr<DBusMessage, MessageUnref> message(
        dbus_message_new_signal(distributedWire::objectPath, distributedWire::interfaceName, distributedWire::memberName));
    if (!message) return fail(whyNot, "out of memory");
    const char* nameArgument = name.c_str();
    const char* objectArgument = object.c_str();
    if (!dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &nameArgument, DBUS_TYPE_STRING, &objectArgument,
                                  DBUS_TYPE_INVALID)) {
        return fail(whyNot, "out of memory");
    }
    if (!dbus_connection_send(connection.get(), message.get(), nullptr)) return fail(whyNot, "out of memory");
    // Without the flush the signal may still sit in our buffer when the process exits.
    dbus_connection_flush(connection.get());
    // Anything still queued after the flush was never written, which means the bus dropped the
    // connection.
    if (dbus_connection_has_messages_to_send(connection.get())) {
        return fail(whyNot, "the session bus closed the connection before the notification was sent");
    }
    return true;
}

} // namespace tavlin::sessionBus
