#include "platform/linux/DefaultHandlers.h"

#include <type_traits>
#include <utility>

#include "platform/linux/CatalogFiles.h"

namespace tavlin::xdg::catalog {

namespace fs = std::filesystem;

Associations Associations::of(const std::string& bytes, bool defaultsOnly, std::size_t folder) {
    Associations associations;
    associations.folder = folder;
    const KeyFile file = keyFileOf(bytes, nullptr);
    if (!file) return associations;
    const auto group = [&](const char* name, std::map<std::string, std::vector<std::string>>& into) {
        for (const auto& key : takenList(g_key_file_get_keys(file.get(), name, nullptr, nullptr))) {
            if (!key.starts_with(schemeTypePrefix)) continue;
            auto& ids = into[key.substr(schemeTypePrefix.size())];
            for (const auto& id : takenList(g_key_file_get_string_list(file.get(), name, key.c_str(), nullptr, nullptr)))
                ids.emplace_back(withoutDesktopSuffix(id));
        }
    };
    group("Default Applications", associations.defaults);
    if (defaultsOnly) return associations;
    group("Added Associations", associations.added);
    group("Removed Associations", associations.removed);
    return associations;
}

// A desktop's own list only chooses defaults: "[Added Associations] and [Removed
// Associations] groups may only appear in the non-desktop-specific files".
void DefaultHandlers::readLists(const fs::path& folder, std::size_t index, const std::vector<std::string>& desktops,
                                std::optional<std::string>* refusal) {
    for (const auto& desktop : desktops) {
        if (const auto bytes = bytesAt(folder / (desktop + "-mimeapps.list"), maximumListSize, refusal))
            lists_.push_back(Associations::of(*bytes, true, index));
    }
    if (const auto bytes = bytesAt(folder / "mimeapps.list", maximumListSize, refusal))
        lists_.push_back(Associations::of(*bytes, false, index));
}

void DefaultHandlers::readDefaultsList(const fs::path& folder, std::size_t index, std::optional<std::string>* refusal) {
    if (const auto bytes = bytesAt(folder / "defaults.list", maximumListSize, refusal))
        lists_.push_back(Associations::of(*bytes, true, index));
}

void DefaultHandlers::readCache(const fs::path& folder, std::size_t index, std::optional<std::string>* refusal) {
    const auto bytes = bytesAt(folder / "mimeinfo.cache", maximumListSize, refusal);
    const KeyFile file = bytes ? keyFileOf(*bytes, nullptr) : nullptr;
    if (!file) return;
    for (const auto& key : takenList(g_key_file_get_keys(file.get(), "MIME Cache", nullptr, nullptr))) {
        if (!key.starts_with(schemeTypePrefix)) continue;
        const auto scheme = key.substr(schemeTypePrefix.size());
        auto& ids = declared_[scheme];
        for (const auto& id : takenList(g_key_file_get_string_list(file.get(), "MIME Cache", key.c_str(), nullptr, nullptr)))
            ids.push_back({std::string(withoutDesktopSuffix(id)), index});
    }
}

void DefaultHandlers::declare(const std::string& scheme, std::string id, std::size_t folder) {
    declared_[scheme].push_back({std::move(id), folder});
}

// The lists' default first, in their order of precedence; else the first installed entry
// added for the scheme or declaring it, unless a list removed it. As in the freedesktop
// MIME Applications Associations Specification 1.0.1: "The adding and removal of
// associations only applies to desktop files in the current directory, or a later one (in
// precedence order)", and a list's removals hold for the lists after it (§5), not for those
// before.
std::map<std::string, std::optional<std::string>> DefaultHandlers::resolve(
    const std::vector<std::string>& schemesAsked, const std::map<std::string, std::size_t>& given,
    const std::map<std::string, std::string>& installed) const {
    std::set<std::string> schemes(schemesAsked.begin(), schemesAsked.end());
    for (const auto& [scheme, ids] : declared_) schemes.insert(scheme);
    for (const auto& list : lists_) {
        for (const auto* group : {&list.defaults, &list.added}) {
            for (const auto& [scheme, ids] : *group) schemes.insert(scheme);
        }
    }
    std::map<std::string, std::optional<std::string>> handlers;
    for (const auto& scheme : schemes) handlers.emplace(scheme, handlerFor(scheme, given, installed));
    return handlers;
}

std::optional<std::string> DefaultHandlers::handlerFor(const std::string& scheme, const std::map<std::string, std::size_t>& given,
                                                       const std::map<std::string, std::string>& installed) const {
    const auto pathOf = [&](const std::string& id) -> std::optional<std::string> {
        if (const auto found = installed.find(id); found != installed.end()) return found->second;
        return std::nullopt;
    };
    const auto idsOf = [&](const auto& group) {
        const auto found = group.find(scheme);
        return found == group.end() ? typename std::decay_t<decltype(group)>::mapped_type{} : found->second;
    };
    for (const auto& list : lists_) {
        for (const auto& id : idsOf(list.defaults)) {
            if (auto path = pathOf(id)) return path;
        }
    }
    // An entry first met in a folder of higher precedence than the list's is not the list's
    // to add or remove.
    const auto appliesTo = [&](const Associations& list, const std::string& id) {
        const auto found = given.find(id);
        return found == given.end() || found->second >= list.folder;
    };
    std::set<std::string> removed;
    std::vector<std::string> candidates;
    for (const auto& list : lists_) {
        for (const auto& id : idsOf(list.added)) {
            if (appliesTo(list, id) && !removed.contains(id)) candidates.push_back(id);
        }
        for (const auto& id : idsOf(list.removed)) {
            if (appliesTo(list, id)) removed.insert(id);
        }
    }
    // What a folder declares holds for the entries that folder gives (an entry overridden
    // by a copy in a folder of higher precedence declares what the copy does); the removals
    // that apply to it are those of its own folder's lists and the lists before them.
    for (const auto& [id, folder] : idsOf(declared_)) {
        const auto found = given.find(id);
        if (found != given.end() && found->second == folder && !removed.contains(id)) candidates.push_back(id);
    }
    for (const auto& id : candidates) {
        if (auto path = pathOf(id)) return path;
    }
    return std::nullopt;
}

} // namespace tavlin::xdg::catalog
