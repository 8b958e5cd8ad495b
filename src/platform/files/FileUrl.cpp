/*
 * Models a file URL as an absolute path plus a folder flag and an optional security scope. The
 * constructor runs every path through splitNames and joinNames, so path_ always begins with "/"
 * and, apart from the root, has no repeated or final slash; most other members split path_ into
 * names again, work on them and join them back. Results built from a copy of *this, or given its
 * scope explicitly, keep the scope; deletingLastPathComponent starts from the root default and so
 * carries none.
 */
#include "platform/files/FileUrl.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

namespace tavlin {

namespace fs = std::filesystem;

namespace {

// The characters a URL path keeps as they are; every other byte is percent-encoded.
bool keepsInPath(unsigned char c) {
    // Letters and digits are tested directly; the rest of the kept set is looked up among the
    // listed punctuation, so a space or any byte >= 0x80 is encoded.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

std::vector<std::string> splitNames(const std::string& path) {
    std::vector<std::string> names;
    // Starts past the leading "/", which every path handed in has; empty names from "//" or a
    // final "/" are dropped, so "/a//b/" gives "a", "b".
    std::size_t start = 1;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string joinNames(const std::vector<std::string>& names) {
    // No names means the root, which is the only path that keeps a "/" of its own.
    if (names.empty()) return "/";
    std::string path;
    for (const auto& name : names) path += "/" + name;
    return path;
}

} // namespace

FileUrl::FileUrl(std::string_view path, bool isDirectory) {
    std::string absolute(path);
    // A relative or empty path is placed under the current directory, or under "/" when that
    // cannot be read: with current directory "/home", "x/" becomes "/home/x/", a folder, stored as
    // "/home/x".
    if (absolute.empty() || absolute.front() != '/') {
        std::error_code ec;
        std::string base = fs::current_path(ec).string();
        if (ec || base.empty()) base = "/";
        if (absolute.empty()) {
            absolute = base;
            isDirectory = true;
        } else {
            absolute.insert(0, base + "/");
        }
    }
    // The size check leaves the root to the last line, which marks it a folder in any case.
    if (absolute.size() > 1 && absolute.back() == '/') isDirectory = true;
    path_ = joinNames(splitNames(absolute));
    isDirectory_ = isDirectory || path_ == "/";
}

FileUrl FileUrl::fromPath(std::string_view path) {
    std::error_code ec;
    // A missing item, or one whose status cannot be read, is not a folder; the error code keeps
    // this from throwing.
    bool isDirectory = !path.empty() && fs::is_directory(fs::path(std::string(path)), ec);
    return FileUrl(path, isDirectory);
}

std::string FileUrl::absoluteString() const {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text = "file://";
    for (unsigned char c : path_) {
        if (keepsInPath(c)) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            // High nibble, then low nibble: a space (0x20) becomes "%20".
            text += hex[c >> 4];
            text += hex[c & 0xF];
        }
    }
    if (isDirectory_ && path_ != "/") text += '/';
    return text;
}

std::vector<std::string> FileUrl::pathComponents() const {
    std::vector<std::string> components{"/"};
    for (auto& name : splitNames(path_)) components.push_back(std::move(name));
    return components;
}

// The root gives "/", as pathComponents always has at least that entry.
std::string FileUrl::lastPathComponent() const { return pathComponents().back(); }

FileUrl FileUrl::deletingLastPathComponent() const {
    auto names = splitNames(path_);
    if (!names.empty()) names.pop_back();
    // The default is the root folder, so the parent of "/a", and of "/" itself, is "/".
    FileUrl parent;
    parent.path_ = joinNames(names);
    parent.isDirectory_ = true;
    return parent;
}

FileUrl FileUrl::appendingPathComponents(const std::vector<std::string>& components, bool isDirectory) const {
    std::string path = path_;
    // Names go through the constructor, so any "/" inside one splits it and empty names vanish.
    for (const auto& name : components) path += "/" + name;
    FileUrl result(path, isDirectory);
    result.securityScope_ = securityScope_;
    return result;
}

FileUrl FileUrl::standardized() const {
    std::vector<std::string> names;
    bool endsInDots = false;
    for (const auto& name : splitNames(path_)) {
        // Only the last name decides: "/a/b/.." gives the folder "/a", and a ".." at the root
        // stays at the root.
        endsInDots = name == "." || name == "..";
        if (name == ".") continue;
        if (name == "..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        names.push_back(name);
    }
    FileUrl result = *this;
    result.path_ = joinNames(names);
    result.isDirectory_ = isDirectory_ || endsInDots || result.path_ == "/";
    return result;
}

FileUrl FileUrl::resolvingSymlinksInPath() const {
    std::error_code ec;
    // Resolves links in the existing part; on failure the URL comes back unchanged.
    fs::path resolved = fs::weakly_canonical(fs::path(path_), ec);
    if (ec || resolved.empty()) return *this;
    FileUrl result(resolved.string(), isDirectory_);
    result.securityScope_ = securityScope_;
    return result;
}

bool FileUrl::contains(const FileUrl& other) const {
    auto mine = splitNames(path_);
    auto theirs = splitNames(other.path_);
    // Compares whole names, so "/a/b" does not contain "/a/bc"; the folder flags are ignored, and
    // the root contains every URL.
    if (mine.size() > theirs.size()) return false;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (mine[i] != theirs[i]) return false;
    }
    return true;
}

FileUrl FileUrl::withSecurityScope(std::string scopePath) const {
    FileUrl result = *this;
    result.securityScope_ = std::move(scopePath);
    return result;
}

FileUrl FileUrl::withoutSecurityScope() const {
    FileUrl result = *this;
    result.securityScope_.reset();
    return result;
}

std::optional<std::string> localPathOfFileUrl(std::string_view url) {
    constexpr std::string_view scheme = "file:";
    if (url.size() < scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // The scheme is matched without regard to case, so "FILE:" is accepted; without "//" a
        // path follows directly, as in "file:/a".
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return std::nullopt;
    }
    std::string_view rest = url.substr(scheme.size());
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") return std::nullopt;
        rest.remove_prefix(slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // A "%" needs two hex digits after it; "%4" at the end is refused.
        if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            return std::nullopt;
        }
        // Two hex digits give a byte from 0 to 255, stored as a char.
        const char byte = static_cast<char>(std::stoi(std::string(rest.substr(i + 1, 2)), nullptr, 16));
        if (byte == '\0') return std::nullopt;
        path += byte;
        i += 2;
    }
    return path;
}

} // namespace tavlin
