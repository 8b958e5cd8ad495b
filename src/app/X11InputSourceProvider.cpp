/*
 * Presents the X server's keyboard layouts, as listed by the shared X11InputSources, to the engine
 * as input sources. Each call reads the list afresh, so answers follow the layouts as they are
 * now.
 */
#include "app/X11InputSourceProvider.h"

#include <utility>

#include "platform/qt/ImageFile.h"
#include "platform/x11/X11InputSources.h"

namespace tavlin {

std::vector<PlatformInputSource> X11InputSourceProvider::enabledInputSources() {
    std::vector<PlatformInputSource> result;
    for (const auto& source : sources_.list()) {
        PlatformInputSource platform;
        platform.id = source.id;
        platform.localizedName = source.name;
        // Every layout gets the same generic keyboard icon name; nothing per layout is taken from
        // the server.
        platform.iconName = "input-keyboard";
        result.push_back(std::move(platform));
    }
    return result;
}

std::optional<std::string> X11InputSourceProvider::currentInputSourceID() {
    const auto sources = sources_.list();
    const auto index = sources_.currentIndex();
    // No current index, or one past the end of the list just read, gives no ID rather than reading
    // out of range.
    if (!index || *index >= sources.size()) return std::nullopt;
    return sources[*index].id;
}

bool X11InputSourceProvider::selectInputSource(const std::string& id) { return sources_.select(id); }

bool X11InputSourceProvider::canLoadImage(const std::string& path) { return !qt::readImageFile(path).isNull(); }

} // namespace tavlin
