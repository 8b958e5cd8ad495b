/*
 * Checks FileUrl and localPathOfFileUrl: how a path becomes a percent-encoded file URL, how paths
 * are split, trimmed, compared and standardized, and which file URL strings give back a local
 * path. The last test runs in a sandbox folder on disk, where symlinks are resolved and folders
 * are recognised from the file system.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "SandboxTestSupport.h"
#include "platform/files/FileUrl.h"

namespace tavlin {
namespace {

TEST(FileUrlTest, AbsoluteStringEncodesThePathAndMarksFolders) {
    // Non-ASCII characters are encoded byte by byte in UTF-8: ü becomes the two escapes %C3%BC.
    EXPECT_EQ(FileUrl("/a/b c/ü.txt", false).absoluteString(), "file:///a/b%20c/%C3%BC.txt");
    // %, # and ? are escaped, since left bare they would start an escape, a fragment or a query.
    EXPECT_EQ(FileUrl("/x/100%#?", false).absoluteString(), "file:///x/100%25%23%3F");
    // Repeated slashes collapse to one, and a trailing slash in the path is kept even though the
    // folder flag is false.
    EXPECT_EQ(FileUrl("//a///b/", false).absoluteString(), "file:///a/b/");
    EXPECT_EQ(FileUrl("/", false).absoluteString(), "file:///");
    // The folder flag is part of equality.
    EXPECT_NE(FileUrl("/a/b", false), FileUrl("/a/b", true));
    EXPECT_EQ(FileUrl("/a", false), FileUrl("/a", false).withSecurityScope("/")) << "the scope is no part of identity";
}

TEST(FileUrlTest, ParentsComponentsAndContainment) {
    // The root is the first component and the trailing slash gives none.
    EXPECT_EQ(FileUrl("/a/b/", false).pathComponents(), (std::vector<std::string>{"/", "a", "b"}));
    EXPECT_EQ(FileUrl("/a", false).deletingLastPathComponent().absoluteString(), "file:///");
    EXPECT_EQ(FileUrl("/", true).deletingLastPathComponent().path(), "/");
    EXPECT_TRUE(FileUrl("/a", true).contains(FileUrl("/a/b/c", false)));
    // Containment is by whole components, not by string prefix: /ab is not inside /a.
    EXPECT_FALSE(FileUrl("/a", true).contains(FileUrl("/ab", false)));
    EXPECT_EQ(FileUrl("/a/./b/../c", false).standardized().path(), "/a/c");
    // Going up from the root stays at the root.
    EXPECT_EQ(FileUrl("/../..", false).standardized().path(), "/");
}

TEST(FileUrls, GiveTheirLocalPath) {
    EXPECT_EQ(localPathOfFileUrl("file:///home/a%20b/%C3%A9.txt"), "/home/a b/\xC3\xA9.txt");
    // The scheme is matched without regard to case, and localhost counts as the local host.
    EXPECT_EQ(localPathOfFileUrl("FILE://localhost/x"), "/x");
    EXPECT_EQ(localPathOfFileUrl("file:/x/y/"), "/x/y/");
    EXPECT_EQ(localPathOfFileUrl("file:///x?query#fragment"), "/x");
    EXPECT_EQ(localPathOfFileUrl("file:///a%3Fb%23c"), "/a?b#c");
    // Another host, an escaped NUL, a short or non-hex escape, a relative form, another scheme or
    // a plain path all give no path.
    EXPECT_FALSE(localPathOfFileUrl("file://server/x"));
    EXPECT_FALSE(localPathOfFileUrl("file:///a%00b"));
    EXPECT_FALSE(localPathOfFileUrl("file:///a%2"));
    EXPECT_FALSE(localPathOfFileUrl("file:///a%zz"));
    EXPECT_FALSE(localPathOfFileUrl("file:relative"));
    EXPECT_FALSE(localPathOfFileUrl("https://example.org/x"));
    EXPECT_FALSE(localPathOfFileUrl("/plain/path"));
}

// SandboxTest provides root_, makeFolder and url for a folder made for each test.
class FileUrlOnDiskTest : public test::SandboxTest {};

TEST_F(FileUrlOnDiskTest, LinksResolveInTheExistingPartAndFoldersAreFound) {
    makeFolder("real");
    std::filesystem::create_directory_symlink(root_ / "real", root_ / "link");
    // The link resolves although missing.txt does not exist.
    EXPECT_EQ(url("link/missing.txt").resolvingSymlinksInPath().path(), url("real/missing.txt").path());
    // fromPath asks the disk, so a link to a folder counts as a folder.
    EXPECT_TRUE(FileUrl::fromPath(url("link").path()).hasDirectoryPath());
    EXPECT_FALSE(FileUrl::fromPath(url("link/missing.txt").path()).hasDirectoryPath());
}

} // namespace
} // namespace tavlin
