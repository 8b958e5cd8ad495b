/*
 * Keeps one decoded configuration, or its decoding error, for one path and file identity in a
 * process-wide slot guarded by a mutex. load() and decode() answer from the slot while path and
 * identity match; otherwise they decode afresh and replace it. adopt(), replace() and forget() let
 * writers set or clear the slot directly, and every configuration placed there is frozen for
 * matching first.
 */
#include "model/DecodedConfiguration.h"

#include <exception>
#include <mutex>
#include <optional>

#include "model/Configuration.h"
#include "platform/json/Decoding.h"

namespace tavlin::decodedConfiguration {
namespace {

struct Kept {
    std::filesystem::path url;
    files::FileIdentity identity;
    std::shared_ptr<Configuration> configuration; // or:
    std::exception_ptr failure;
};

struct State {
    std::mutex mutex;
    std::optional<Kept> kept;
};

State& state() {
    static State shared;
    return shared;
}

std::shared_ptr<Configuration> answer(const Kept& kept) {
    // A remembered decoding error is thrown again on every ask, without the bytes being decoded.
    if (kept.failure) std::rethrow_exception(kept.failure);
    return kept.configuration;
}

// The kept copy is never edited in place, so its large decisions may index their chances.
void freeze(const std::shared_ptr<Configuration>& configuration) {
    if (configuration && configuration->decision) configuration->decision->freezeForMatching();
}

} // namespace

std::shared_ptr<Configuration> decode(const std::filesystem::path& url, const files::FileContents& contents) {
    auto& shared = state();
    {
        std::lock_guard lock(shared.mutex);
        if (shared.kept && shared.kept->url == url && shared.kept->identity == contents.identity) return answer(*shared.kept);
    }
    Kept kept{url, contents.identity, nullptr, nullptr};
    // Decoding runs outside the lock, so other readers are not held up. Two threads may decode the
    // same version at once, and the later store wins.
    try {
        kept.configuration = decodeJson(contents.bytes, [](const JsonReader& reader) { return Configuration::fromJson(reader); });
        freeze(kept.configuration);
    } catch (const DecodingError&) {
        kept.failure = std::current_exception();
    }
    std::lock_guard lock(shared.mutex);
    shared.kept = kept;
    return answer(kept);
}

std::shared_ptr<Configuration> load(const std::filesystem::path& url) {
    auto& shared = state();
    // When no identity is found, the slot is not consulted here and the file is read and decoded.
    if (const auto current = files::identity(url)) {
        std::lock_guard lock(shared.mutex);
        if (shared.kept && shared.kept->url == url && shared.kept->identity == *current) return answer(*shared.kept);
    }
    return decode(url, files::readRegularFile(url, files::maximumConfigurationFileSize));
}

void adopt(const std::filesystem::path& url, const files::FileIdentity& identity, std::shared_ptr<Configuration> configuration) {
    freeze(configuration);
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.kept = Kept{url, identity, std::move(configuration), nullptr};
}

std::optional<files::FileIdentity> keptIdentity(const std::shared_ptr<Configuration>& configuration) {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    // Compares pointers, not contents: an equal but separate configuration gets no identity.
    if (!configuration || !shared.kept || shared.kept->configuration != configuration) return std::nullopt;
    return shared.kept->identity;
}

void replace(const std::shared_ptr<Configuration>& configuration, std::shared_ptr<Configuration> replacement) {
    freeze(replacement);
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    // Ignored once another copy has been kept, so a caller holding an older copy cannot overwrite
    // a newer version.
    if (configuration && shared.kept && shared.kept->configuration == configuration)
        shared.kept->configuration = std::move(replacement);
}

void forget() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.kept.reset();
}

} // namespace tavlin::decodedConfiguration
