// The library the executable loads before the application: it brings none of the application's
// heavy libraries along, and goes away again once closed.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <dlfcn.h>

namespace {

// The libraries the dynamic loader maps for the one at `path`, as ldd lists them.
std::string mappedLibraries(const std::string& path) {
    std::string listed;
    if (FILE* pipe = ::popen(("ldd '" + path + "'").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) listed.append(buffer, read);
        ::pclose(pipe);
    }
    return listed;
}

TEST(StartLibraryTest, MapsNoTextOrWidgetLibrariesAndIsUnmappedOnceClosed) {
    const std::string listed = mappedLibraries(TAVLIN_START_LIBRARY);
    ASSERT_NE(listed.find("libX11"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("libicu"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("libQt"), std::string::npos) << listed;

    void* library = ::dlopen(TAVLIN_START_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    ASSERT_NE(::dlsym(library, "tavlinStartEarly"), nullptr);
    ASSERT_EQ(::dlclose(library), 0);
    EXPECT_EQ(::dlopen(TAVLIN_START_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD), nullptr)
        << "still mapped after it was closed (a unique symbol in it?)";
}

} // namespace
