#pragma once

// The default handlers of URL schemes: the mimeapps lists (the desktops' own ones too),
// defaults.list, the folders' mimeinfo.cache and what the entries declare, resolved as the
// freedesktop MIME Applications Associations Specification 1.0.1 says.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavlin::xdg::catalog {

// The associations of one mimeapps list (or defaults.list), for URL schemes only.
struct Associations {
    std::map<std::string, std::vector<std::string>> defaults, added, removed; // scheme → ids
    // The first applications folder whose entries its additions and removals apply to: the
    // list's own folder, or 0 for the lists of the configuration folders.
    std::size_t folder = 0;

    // `defaultsOnly` for a desktop's own list and defaults.list, whose other groups count for nothing.
    static Associations of(const std::string& bytes, bool defaultsOnly, std::size_t folder);
};

class DefaultHandlers {
public:
    // Read in order of precedence: the lists of the configuration folders, then for each
    // applications folder (`folder` its number in that order) its lists, its cache, then what
    // its entries declare. What keeps a file that is there from being read is told through `refusal`.
    void readLists(const std::filesystem::path& folder, std::size_t index, const std::vector<std::string>& desktops,
                   std::optional<std::string>* refusal);
    void readDefaultsList(const std::filesystem::path& folder, std::size_t index, std::optional<std::string>* refusal);
    void readCache(const std::filesystem::path& folder, std::size_t index, std::optional<std::string>* refusal);
    void addList(Associations list) { lists_.push_back(std::move(list)); }
    // Entry `id` of applications folder `folder` (its own file or that folder's cache) handles `scheme`.
    void declare(const std::string& scheme, std::string id, std::size_t folder);

    // The handler (its entry's path) of every scheme asked, declared or named in a list:
    // `given` is id → the applications folder whose file gives it (application or not),
    // `installed` id → path of the applications found.
    std::map<std::string, std::optional<std::string>> resolve(const std::vector<std::string>& schemesAsked,
                                                              const std::map<std::string, std::size_t>& given,
                                                              const std::map<std::string, std::string>& installed) const;

private:
    std::optional<std::string> handlerFor(const std::string& scheme, const std::map<std::string, std::size_t>& given,
                                          const std::map<std::string, std::string>& installed) const;

    std::vector<Associations> lists_; // in order of precedence
    struct Declared {
        std::string id;
        std::size_t folder; // whose entry or mimeinfo.cache declares it
    };
    std::map<std::string, std::vector<Declared>> declared_; // scheme → in order of precedence
};

} // namespace tavlin::xdg::catalog
