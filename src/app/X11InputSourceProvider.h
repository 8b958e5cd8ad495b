#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/keys/InputSources.h"

namespace tavlin {

class X11InputSources;

// The keyboard layouts of the X server as the engine's input sources.
class X11InputSourceProvider final : public InputSourceProvider {
public:
    explicit X11InputSourceProvider(X11InputSources& sources) : sources_(sources) {}

    std::vector<PlatformInputSource> enabledInputSources() override;
    std::optional<std::string> currentInputSourceID() override;
    bool selectInputSource(const std::string& id) override;
    bool canLoadImage(const std::string& path) override;

private:
    X11InputSources& sources_;
};

} // namespace tavlin
