/*
 * Saves, loads, backs up and upgrades the configuration file under the application-support folder.
 * Writing first checks that the configuration encodes, then streams JSON straight into the file
 * under the reader's size limit, and afterwards drops the decoded copy. loadOrCreate falls back to
 * writing a default, depending on its option bits. upgradeFileIfNeeded renames an old command in
 * place and converts the old hot-key format. fileIsGenerated decides whether the file came from
 * the flat rows, even when the file no longer decodes.
 */
#include "model/Configuration.h"

#include <chrono>
#include <functional>
#include <system_error>

#include "model/ConfigurationBackups.h"
#include "model/DecodedConfiguration.h"
#include "model/LeaderKeyCache.h"
#include "platform/base/Diagnostics.h"
#include "platform/files/Files.h"
#include "platform/json/JsonSink.h"
#include "platform/text/Strings.h"
#include "platform/text/Unicode.h"

namespace tavlin {
namespace {

// When FileHelper cannot resolve the folder, this throws instead of returning an empty path, so
// every load and write below fails with a file error.
std::filesystem::path locate(SearchPathDirectory directory, const std::string& path) {
    if (auto url = FileHelper::url(directory, path)) return *url;
    throw FileError(FileError::Kind::noSuchFile, path,
                    "The application-support folder is not known: neither XDG_DATA_HOME nor HOME is set.");
}

// Only a type mismatch on the hot-key type counts as the old format; any other decoding error is
// not converted.
bool isOldFormatError(const DecodingError& error) {
    return error.kind() == DecodingError::Kind::typeMismatch && error.type() == "Configuration.HotKey";
}

} // namespace

json::Value Configuration::toJson() const {
    json::ValueBuilder builder;
    writeJson(builder);
    return builder.take();
}

// Members are written in the order authorInfo, hotKeys, decision, and authorInfo is left out when
// absent; textCarriesGeneratedMark looks for authorInfo first.
void Configuration::writeJson(json::Sink& sink) const {
    sink.beginObject();
    if (authorInfo) sink.member("authorInfo", *authorInfo);
    sink.key("hotKeys");
    sink.beginArray();
    for (const auto& hotKey : hotKeys) hotKey.writeJson(sink);
    sink.endArray();
    sink.key("decision");
    decision->writeJson(sink);
    sink.endObject();
}

// hotKeys and decision must be present; authorInfo may be absent.
std::shared_ptr<Configuration> Configuration::fromJson(const JsonReader& reader) {
    reader.requireObject("Configuration");
    auto authorInfo = reader.optionalStringMember("authorInfo");
    std::vector<HotKey> hotKeys;
    for (const auto& element : reader.member("hotKeys", "Array").elements()) hotKeys.push_back(HotKey::fromJson(element));
    auto decision = Decision::fromJson(reader.member("decision", "Decision"));
    return std::make_shared<Configuration>(std::move(authorInfo), std::move(hotKeys), std::move(decision));
}

std::string Configuration::encodedText() const {
    return json::encodeFrom([this](json::Sink& sink) { writeJson(sink); }, json::Style::pretty);
}

std::optional<files::FileIdentity> Configuration::write(SearchPathDirectory directory, const std::string& path) const {
    const auto produce = [this](json::Sink& sink) { writeJson(sink); };
    // An encoding error is the one to report, before the file is looked for or touched; then the
    // text streams into the file as it is written, never held whole.
    json::checkEncodable(produce);
    const auto url = locate(directory, path);
    // Nothing the reader would refuse is written: a text over the size limit ends the write
    // before the file is replaced.
    const auto stream = [&produce, &url](const files::AppendBytes& append) {
        // The count runs across all chunks, so the limit applies to the total: a chunk that takes
        // the total past the limit throws before it is appended.
        std::uint64_t written = 0;
        json::encodeTo(produce, [&](std::string_view bytes) {
            written += bytes.size();
            if (written > files::maximumConfigurationFileSize)
                throw FileError::tooLarge(url, files::maximumConfigurationFileSize, "save");
            append(bytes);
        });
    };
    const auto identity = FileHelper::write(stream, url);
    // After a successful write the decoded copy is forgotten, so the next load decodes the new
    // file.
    decodedConfiguration::forget();
    return identity;
}

// Feeds the pretty-style encoding to files::identityIfHolding, which compares it with the file at
// url.
std::optional<files::FileIdentity> Configuration::identityOfFileHoldingIt(const std::filesystem::path& url) const {
    return files::identityIfHolding(url, [this](const std::function<void(std::string_view)>& consume) {
        json::encodeTo([this](json::Sink& sink) { writeJson(sink); }, consume, json::Style::pretty);
    });
}

// In the old layout each hot key is a bare key code and modifiers code, both UInt32; the decision
// already has the current format.
OldConfiguration OldConfiguration::fromJson(const JsonReader& reader) {
    reader.requireObject("OldConfiguration");
    OldConfiguration old;
    for (const auto& element : reader.member("hotKeys", "Array").elements()) {
        element.requireObject("OldHotKey");
        old.hotKeys.push_back({element.member("keyCode", "UInt32").uint32(), element.member("modifiersCode", "UInt32").uint32()});
    }
    old.decision = Decision::fromJson(reader.member("decision", "Decision"));
    return old;
}

std::shared_ptr<Configuration> loadConfiguration(SearchPathDirectory directory, const std::string& path) {
    return decodedConfiguration::load(locate(directory, path));
}

OldConfiguration loadOldConfiguration(SearchPathDirectory directory, const std::string& path) {
    const std::string bytes = readData(locate(directory, path));
    return decodeJson(bytes, [](const JsonReader& reader) { return OldConfiguration::fromJson(reader); });
}

// The leader-key cache is cleared first, so it holds nothing from an earlier configuration even
// when the load fails.
Result<std::shared_ptr<Configuration>> Configuration::loadOrCreate(unsigned options) {
    cachedLeaderKeys().reset();
    // A write failure becomes the result's error instead of being thrown. On success the
    // leader-key cache is cleared again and the new file is backed up.
    const auto writeDefault = [&]() -> Result<std::shared_ptr<Configuration>> {
        auto configuration = std::make_shared<Configuration>(std::nullopt, std::vector<HotKey>{}, Decision::example());
        try {
            configuration->write(SearchPathDirectory::applicationSupport, relativePath());
        } catch (...) {
            return std::current_exception();
        }
        cachedLeaderKeys().reset();
        backUpConfigurationFile();
        return configuration;
    };
    const auto url = fileURL();
    // ifMissing writes the default only when the path is known and no file is there. An unknown
    // path goes on to the load, which throws from locate.
    if ((options & ifMissing) && url && !files::exists(*url)) return writeDefault();
    try {
        return loadConfiguration(SearchPathDirectory::applicationSupport, relativePath());
    } catch (...) {
        // With ifInvalid, any load failure writes the default, not only a decoding error. Without
        // it, the exception becomes the result's error.
        if (options & ifInvalid) return writeDefault();
        return std::current_exception();
    }
}

// Example: text beginning { "authorInfo" : "made by flat_rows" gives true, while text beginning
// {"hotKeys" or carrying an authorInfo without flat_rows gives false.
bool Configuration::textCarriesGeneratedMark(std::string_view text) {
    // Our writer puts "authorInfo" first; a file whose text begins otherwise is not known to be
    // ours and is left alone.
    std::size_t at = 0;
    const auto skipSpace = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) ++at;
    };
    const auto expect = [&](std::string_view word) {
        skipSpace();
        if (text.substr(at, word.size()) != word) return false;
        at += word.size();
        return true;
    };
    if (!expect("{") || !expect("\"authorInfo\"") || !expect(":")) return false;
    skipSpace();
    if (at >= text.size() || text[at] != '"') return false;
    // A backslash skips the character after it, so an escaped quote does not end the string.
    // Running off the end of the text gives false.
    std::size_t end = at + 1;
    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    if (end >= text.size()) return false;
    try {
        // Only the quoted string is parsed, so a file cut short after it still counts.
        const json::Value author = json::parse(text.substr(at, end + 1 - at));
        return author.is_string() && author.get_ref<const std::string&>().find("flat_rows") != std::string::npos;
    } catch (const DecodingError&) {
        return false;
    }
}

bool Configuration::fileIsGenerated() {
    if (WritingFlatRowsPreferencesToTavlinJSON::fileUnchangedSinceGenerated()) return true;
    try {
        return loadConfiguration(SearchPathDirectory::applicationSupport, relativePath())->isGenerated();
    } catch (const std::exception&) {
    }
    // A generated file that no longer loads (written by an older version, cut short, too large)
    // is still regenerated, or every session would fail until the user deleted it.
    const auto url = fileURL();
    if (!url) return false;
    try {
        // Only the first 4096 bytes are read; a mark whose string runs past them is not found.
        return textCarriesGeneratedMark(files::readBeginning(*url, 4096));
    } catch (const FileError&) {
        return false;
    }
}

std::optional<std::filesystem::path> Configuration::makeBackupFolder() {
    const auto url = fileURL();
    if (!url) return std::nullopt;
    const auto folder = url->parent_path() / "backup";
    // A plain file named "backup" is not the folder: creating it fails and there is no backup.
    std::error_code ec;
    // An error from is_directory counts as no folder, and createDirectories then reports the
    // failure.
    if (!std::filesystem::is_directory(folder, ec)) {
        try {
            files::createDirectories(folder);
        } catch (const FileError& error) {
            diag::printLine(diag::Category::files, error.localizedDescription());
            return std::nullopt;
        }
    }
    return folder;
}

void Configuration::backUpConfigurationFile() {
    const auto url = fileURL();
    if (!url || !files::exists(*url)) return;
    const auto folder = makeBackupFolder();
    if (!folder) return;
    const auto now = std::chrono::system_clock::now();
    const auto destination = freeBackupPath(*folder, now);
    // Old backups are pruned only when replaceItem reports success.
    if (FileHelper::replaceItem(destination, *url)) pruneConfigurationBackups(*folder, now);
}

void Configuration::upgradeFileIfNeeded() {
    const auto url = fileURL();
    if (!url || !files::exists(*url)) return;
    // When adoptFileIfCurrent returns true, the upgrade ends without reading the file.
    if (WritingFlatRowsPreferencesToTavlinJSON::adoptFileIfCurrent()) return;
    files::FileContents contents;
    try {
        contents = files::readRegularFile(*url, files::maximumConfigurationFileSize);
    } catch (const FileError& error) {
        diag::printLine(diag::Category::files, error.localizedDescription());
        return;
    }
    const std::string& bytes = contents.bytes;
    bool rewritten = false;
    // The rename runs only on valid UTF-8 that contains the old command name, and it replaces
    // every occurrence anywhere in the text.
    if (unicode::isValidUtf8(bytes) && bytes.find("togglePreferencesWindow") != std::string::npos) {
        try {
            FileHelper::writeString(replacingOccurrences(bytes, "togglePreferencesWindow", "toggleConfigurationWindow"),
                                    SearchPathDirectory::applicationSupport, relativePath());
            decodedConfiguration::forget();
            rewritten = true;
        } catch (const FileError& error) {
            diag::printLine(diag::Category::files, error.localizedDescription());
            return;
        }
    }
    try {
        // The bytes just read are decoded and kept, so that start-up reads the file once.
        if (rewritten) loadConfiguration(SearchPathDirectory::applicationSupport, relativePath());
        else decodedConfiguration::decode(*url, contents);
    } catch (const DecodingError& error) {
        // Only the old-format mismatch triggers conversion; other decoding errors are left for the
        // later loads to report.
        if (isOldFormatError(error)) convertOldFormat();
    } catch (const std::exception&) {
        // Other failures are reported by the loads that follow.
    }
}

// Keeps the old decision as it is and turns each old hot key into a combo. A failed read or write
// is logged and returns before the cache reset and backup.
void Configuration::convertOldFormat() {
    OldConfiguration old;
    try {
        old = loadOldConfiguration(SearchPathDirectory::applicationSupport, relativePath());
    } catch (const std::exception& error) {
        diag::printLine(diag::Category::files, localizedDescription(error));
        return;
    }
    std::vector<HotKey> hotKeys;
    for (const auto& key : old.hotKeys) hotKeys.push_back(HotKey::combo(key.keyCode, key.modifiersCode));
    const Configuration converted(std::nullopt, std::move(hotKeys), old.decision);
    try {
        converted.write(SearchPathDirectory::applicationSupport, relativePath());
    } catch (const std::exception& error) {
        diag::printLine(diag::Category::files, localizedDescription(error));
        return;
    }
    cachedLeaderKeys().reset();
    backUpConfigurationFile();
}

} // namespace tavlin
