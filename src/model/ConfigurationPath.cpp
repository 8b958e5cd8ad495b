// Apart from the rest of Configuration: the start library finds the file with this alone, without
// the model's decoding and the text handling it brings along.
#include "model/Configuration.h"

namespace tavlin {

const std::string& Configuration::relativePath() {
    static const std::string path = std::string(bundleIdentifier) + "/configuration." + "json";
    return path;
}

std::optional<std::filesystem::path> Configuration::fileURL() {
    return FileHelper::url(SearchPathDirectory::applicationSupport, relativePath());
}

} // namespace tavlin
