#pragma once

#include <functional>
#include <string>

class QDBusConnection;

namespace tavlin {

// Asks the desktop's file manager on the session bus (org.freedesktop.FileManager1) to show the
// item selected; the bus starts one that is installed but not running, which may take seconds.
// Never waits: `done` runs later on this thread with whether the file manager took the request
// (false when none is installed, it failed, or it gave no answer in time).
void showItemsInFileManager(const QDBusConnection& connection, const std::string& fileURI, std::function<void(bool shown)> done);

} // namespace tavlin
