#pragma once

// The catalog's tests: entries, lists and caches written to a temporary HOME, read by a real catalog.

#include <functional>
#include <string>

#include "LinuxTestSupport.h"
#include "platform/linux/ApplicationCatalog.h"

namespace tavlin::xdg::test {

class ApplicationCatalogTest : public LinuxWorkspaceTest {
protected:
    void SetUp() override {
        LinuxWorkspaceTest::SetUp();
        fs::create_directories(userApplications());
        fs::create_directories(tempHome().configHome());
        writeExecutable(bin_ / "tavlin-test-program", "#!/bin/sh\n");
    }

    void writeEntry(const fs::path& folder, const std::string& id, const std::string& body) {
        writeFile(folder / (id + ".desktop"), "[Desktop Entry]\nType=Application\n" + body);
    }

    // Until GIO's change notice has come and the catalog finds what `done` looks for.
    bool afterChangeNotice(const std::function<bool()>& done) {
        return eventually(
            [&] {
                ApplicationCatalog::dispatchPendingChanges();
                return done();
            },
            20);
    }

    // Until the reading begun by the questions asked so far has been taken in.
    static bool current(ApplicationCatalog& catalog) {
        catalog.entries();
        return eventually([&] {
            ApplicationCatalog::dispatchPendingChanges();
            return catalog.isCurrent();
        });
    }

    tavlin::test::SavedEnvironment savedLanguage_{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
};

} // namespace tavlin::xdg::test
