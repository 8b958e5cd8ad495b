// Stands in for a file manager that the bus starts on demand: owns org.freedesktop.FileManager1,
// writes the items of a ShowItems call to the file named by its argument, a line each, answers
// and ends, so that the name is free again for the next test.
#include <fstream>

#include <dbus/dbus.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    DBusError error;
    dbus_error_init(&error);
    // The bus that started us.
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_STARTER, &error);
    if (!bus) return 1;
    if (dbus_bus_request_name(bus, "org.freedesktop.FileManager1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return 1;
    // The call that started us may have come in while the name was asked for: the queue first.
    do {
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            if (dbus_message_is_method_call(message, "org.freedesktop.FileManager1", "ShowItems")) {
                char** items = nullptr;
                int count = 0;
                const char* startupID = nullptr;
                if (dbus_message_get_args(message, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &items, &count, DBUS_TYPE_STRING,
                                          &startupID, DBUS_TYPE_INVALID)) {
                    std::ofstream shown(argv[1], std::ios::app);
                    for (int i = 0; i < count; ++i) shown << items[i] << '\n';
                    dbus_free_string_array(items);
                }
                DBusMessage* reply = dbus_message_new_method_return(message);
                dbus_connection_send(bus, reply, nullptr);
                dbus_connection_flush(bus);
                dbus_message_unref(reply);
                return 0;
            }
            dbus_message_unref(message);
        }
    } while (dbus_connection_read_write(bus, -1));
    return 0;
}
