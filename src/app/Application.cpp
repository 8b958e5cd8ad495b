#include "app/Application.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <QtWidgets/QApplication>

#include "app/BuildIdentity.h"
#include "app/EarlyStart.h"
#include "app/InstanceHandOver.h"
#include "app/TavlinApp.h"
#include "model/Configuration.h"
#include "platform/keys/KeyboardLayout.h"
#include "platform/linux/XdgPaths.h"
#include "platform/qt/ComboBoxNames.h"
#include "platform/qt/FocusRing.h"
#include "platform/x11/X11InputSources.h"

namespace {

bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return (display && *display) || (platform && *platform);
}

} // namespace

extern "C" int tavlinRunApplicationAfterEarlyStart(int argc, char** argv, void* early) {
    using namespace tavlin;
    std::unique_ptr<app::EarlyStart> earlyStart(static_cast<app::EarlyStart*>(early));
    // Diagnostics go to standard output, often a pipe to a log collector; when the reader goes
    // away a write fails (and is dropped) instead of ending the launcher. Children get the
    // default back when they are spawned.
    std::signal(SIGPIPE, SIG_IGN);
    // Before any thread and before GLib reads them: GIO takes relative folders as they are.
    xdg::ignoreRelativeFolders();
    // The executable has handed over to a running instance already, before loading this library.
    const std::string url = app::instanceHandOver::urlArgument(argc, argv);
    if (!hasDisplay()) {
        std::fputs("tavlin: no X11 display (DISPLAY is not set); the launcher needs an X11 session\n", stderr);
        return 1;
    }
    // Key names and the order of keys come from the X server's layout, whatever first needs
    // them (the upgrade below, the configuration's compilation), not from a built-in one.
    setCurrentKeyboardLayoutSource([]() -> std::shared_ptr<const KeyboardLayout> {
        const auto sources = X11InputSources::open();
        return sources ? sources->currentLayout() : nullptr;
    });
    // An older configuration is brought up to date before anything reads it.
    Configuration::upgradeFileIfNeeded();
    // It needs X11, also where a Wayland display is announced as well (XWayland). Asked for
    // only while Qt picks its platform: the programs it starts choose their own.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool platformChosen = platform && *platform;
    if (!platformChosen) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    if (!platformChosen) ::unsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(QStringLiteral("tavlin"));
    QApplication::setStyle(qt::makeFocusRingStyle());
    qt::readComboBoxesByTheirNames();
    QGuiApplication::setDesktopFileName(QStringLiteral("tavlin"));
    TavlinApp app(application, std::move(earlyStart));
    return app.run(url, app::instanceHandOver::startsHidden(argc, argv));
}

const char* tavlinBuildIdentity() noexcept { return TAVLIN_BUILD_IDENTITY; }
