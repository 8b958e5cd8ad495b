// The support mail link with injected facts, and the choice between it and the home page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QtCore/QUrl>
#include <QtTest/QTest>

#include "app/SupportMail.h"
#include "app/window/DeviceFacts.h"
#include "engine/EngineHarness.h"
#include "platform/base/Diagnostics.h"
#include "platform/dbus/QtMainQueue.h"
#include "platform/linux/XdgWorkspace.h"
#include "support/QtTestApplication.h"

namespace tavlin::test {
namespace {

// The expected body: four encoded line feeds, the version line, then the system line and the model
// line, each after a line feed. The facts come from the sources of the DeviceFactsTest fixture.
constexpr const char* expectedFacts =
    "%0A%0A%0A%0Atavlin%201.2%20%2834%29%0ADebian%20GNU%2FLinux%2012%20%28bookworm%29%2C%20Linux%206.1.0"
    "%0AStandard%20PC%20%28Q35%20%2B%20ICH9%2C%202009%29";

// Inherits the fixture's injected bundle and device sources, which give the fixed facts in
// expectedFacts.
class SupportMailTest : public DeviceFactsTest {};

TEST_F(SupportMailTest, TheLinkHoldsTheSubjectFourLineFeedsAndTheFactLines) {
    EXPECT_EQ(supportMailURL("help@example.org"),
              std::string("mailto:help@example.org?subject=tavlin%20Support&body=") + expectedFacts);
    // Without an argument the default address is used, and the body is the same.
    EXPECT_EQ(supportMailURL(), std::string("mailto:support@tavlin.example?subject=tavlin%20Support&body=") + expectedFacts);
    // StrictMode rejects bad percent escapes and characters a URL may not hold, so the whole link
    // must be well formed.
    EXPECT_TRUE(QUrl(QString::fromStdString(supportMailURL()), QUrl::StrictMode).isValid());
}

// A mail program splits the body at "&" or "#" and reads "+" as a space: only the unreserved
// characters stay.
TEST(PercentEncodingTest, KeepsOnlyTheUnreservedCharacters) {
    // Each of &, =, +, space, # and line feed becomes its %XX escape.
    EXPECT_EQ(percentEncodedForQuery("a&b=c+d #1\n"), "a%26b%3Dc%2Bd%20%231%0A");
    EXPECT_EQ(percentEncodedForQuery("AZaz09-._~"), "AZaz09-._~");
    // Delimiters a query could carry are escaped as well.
    EXPECT_EQ(percentEncodedForQuery("!$'()*,;:@/?"), "%21%24%27%28%29%2A%2C%3B%3A%40%2F%3F");
    EXPECT_EQ(percentEncodedForQuery("%#[]\"<>\\^`{|}"), "%25%23%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D");
    // Non-ASCII text is escaped byte by byte in UTF-8: é takes two escapes and € takes three.
    EXPECT_EQ(percentEncodedForQuery("é€"), "%C3%A9%E2%82%AC");
    // The two-argument string keeps the embedded NUL. Both NUL and DEL are escaped.
    EXPECT_EQ(percentEncodedForQuery(std::string("\0\x7f", 2)), "%00%7F");
    EXPECT_EQ(percentEncodedForQuery(""), "");
    // Bytes that are not valid UTF-8 give nullopt instead of an encoding.
    EXPECT_EQ(percentEncodedForQuery("\xff\xfe"), std::nullopt);
}

TEST_F(SupportMailTest, AMissingBuildDropsTheVersionLineAndPrintsOneEmptyLine) {
    setMainBundleInfo(BundleInfo{"tavlin", "1.2", std::nullopt});
    // Collects the diagnostic lines printed during the calls below.
    diag::Capture capture;
    EXPECT_EQ(supportMailURL("a@b.c"),
              "mailto:a@b.c?subject=tavlin%20Support&body=%0A%0A%0A%0A"
              "Debian%20GNU%2FLinux%2012%20%28bookworm%29%2C%20Linux%206.1.0"
              "%0AStandard%20PC%20%28Q35%20%2B%20ICH9%2C%202009%29");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{""});

    capture.clear();
    setMainBundleInfo(BundleInfo{std::nullopt, "1.2", "34"});
    // With no name the version line is dropped as well, although a version is set.
    EXPECT_EQ(supportMailURL("a@b.c").find("1.2"), std::string::npos) << "no name, no line";
    EXPECT_EQ(capture.lines(), std::vector<std::string>{""});
}

TEST_F(SupportMailTest, NoFactsAtAllStillGiveFourLineFeeds) {
    setMainBundleInfo(BundleInfo{});
    DeviceInfo::Sources nothing;
    // Files that do not exist and an empty kernel release leave no system or model line.
    nothing.osReleaseFiles = {root_ / "missing"};
    nothing.modelFiles = {root_ / "missing"};
    nothing.kernelRelease = [] { return std::string(); };
    DeviceInfo::setSources(nothing);
    diag::Capture capture;
    // With no facts at all, the body is only the four line feeds.
    EXPECT_EQ(supportMailURL("a@b.c"), "mailto:a@b.c?subject=tavlin%20Support&body=%0A%0A%0A%0A");
}

class SupportCommandTest : public DeviceFactsTest {
protected:
    void SetUp() override {
        DeviceFactsTest::SetUp();
        // Installs the fake as the shared workspace for each test and unsets it in TearDown,
        // before the member is destroyed.
        Workspace::setShared(&workspace);
    }
    void TearDown() override {
        Workspace::setShared(nullptr);
        DeviceFactsTest::TearDown();
    }
    FakeWorkspace workspace;
};

TEST_F(SupportCommandTest, OpensTheMailOrTheHomePageWhenTheLinkBreaks) {
    // The second argument is the home page opened when no mail link can be made from the address.
    openSupportMail("help@example.org", "https://example.org/");
    ASSERT_EQ(workspace.openedURLs.size(), 1u);
    EXPECT_EQ(workspace.openedURLs[0], std::string("mailto:help@example.org?subject=tavlin%20Support&body=") + expectedFacts);

    // A bad percent escape, a space and a line feed in the address each lead to the home page
    // instead of mail.
    for (const char* broken : {"help@example.org%zz", "help me@example.org", "help@exa\nmple.org"}) {
        workspace.openedURLs.clear();
        openSupportMail(broken, "https://example.org/");
        EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{"https://example.org/"}) << broken;
    }

    // The alert says what failed to open.
    workspace.openURLSucceeds = false;
    std::vector<std::pair<std::string, std::string>> alerts;
    // Records alerts instead of showing them, and restores the previous presenter right after the
    // call.
    const AlertPresenter previous = setAlertPresenter(
        [&](const std::string& message, const std::string& informative) { alerts.emplace_back(message, informative); });
    openSupportMail("help me@example.org", "https://example.org/");
    setAlertPresenter(previous);
    EXPECT_EQ(alerts, (std::vector<std::pair<std::string, std::string>>{
                          {"Failed to open the support page",
                           "No program could open https://example.org/. Please write to help me@example.org."}}));
}

// The real workspace with a stand-in xdg-open on the PATH that ends with a given status, as
// the real one does without a mail program (3).
TEST_F(SupportMailTest, WhenNothingOpensTheMailAnAlertNamesTheAddress) {
    // Makes the QApplication exist, whose event loop the main queue and qWaitFor rely on.
    offscreenApplication();
    // Counts the answers the real workspace gives.
    struct Workspace final : xdg::XdgWorkspace {
        using XdgWorkspace::XdgWorkspace;
        void openURL(const std::string& url, Completion completion) override {
            // Counts each answer before passing it on. The real workspace answers only later, so
            // the test waits on this count.
            XdgWorkspace::openURL(url, [this, completion](std::optional<std::string> error) {
                ++answers;
                if (completion) completion(std::move(error));
            });
        }
        int answers = 0;
    };
    QtMainQueue queue;
    Workspace workspace(queue);
    tavlin::Workspace::setShared(&workspace);
    std::vector<std::pair<std::string, std::string>> alerts;
    const AlertPresenter previous = setAlertPresenter(
        [&](const std::string& message, const std::string& informative) { alerts.emplace_back(message, informative); });
    const auto bin = root_ / "bin";
    std::filesystem::create_directories(bin);
    SavedEnvironment path({"PATH"});
    ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);

    // Status 3 comes first and must raise the alert; status 0 must raise none.
    for (const int status : {3, 0}) {
        // The temporary stream is closed at the end of the statement, before the permissions are
        // set and the script is run.
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit " << status << "\n";
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        alerts.clear();
        const int before = workspace.answers;
        openSupportMail("help@example.org", "https://example.org/");
        // Waits up to 20 seconds for the script to exit and its answer to come back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.answers > before; }, 20000)) << status;
        if (status == 0) {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u) << status;
        // This alert names the mail, unlike the home-page alert in SupportCommandTest.
        EXPECT_EQ(alerts[0].first, "Failed to open the support mail");
        EXPECT_EQ(alerts[0].second, "No program could write the mail. Please write to help@example.org.");
    }
    setAlertPresenter(previous);
    tavlin::Workspace::setShared(nullptr);
}

} // namespace
} // namespace tavlin::test
