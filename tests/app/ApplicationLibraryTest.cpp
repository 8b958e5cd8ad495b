#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbus/SessionBusTestSupport.h"

namespace tavlin {
namespace {

// The executable looks up only the application library's entries, all named tavlin*. Anything
// else it exports is a name the loader must resolve against every other library at each start,
// and one that could bind to another library's copy of it.
TEST(ApplicationLibraryTest, ExportsOnlyItsEntries) {
    const auto listed = test::runProcess({"nm", "--dynamic", "--defined-only", "--format=posix", TAVLIN_APPLICATION_LIBRARY});
    ASSERT_EQ(listed.exitStatus, 0) << listed.standardError;
    std::vector<std::string> entries, others;
    std::istringstream lines(listed.standardOutput);
    for (std::string name, rest; lines >> name && std::getline(lines, rest);)
        (name.rfind("tavlin", 0) == 0 ? entries : others).push_back(name);
    EXPECT_FALSE(entries.empty());
    EXPECT_EQ(others, std::vector<std::string>{});
}

} // namespace
} // namespace tavlin
