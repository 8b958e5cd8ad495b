/*
 * Lets the user pick a path for an action and keeps access to it. runPathPanel configures an open
 * panel from the kind's pathChooserSettings, with a delegate that greys out and re-checks choices,
 * and returns the first URL chosen. choosePath sends the application kind through
 * ApplicationChooserDialog, whose "Other…" button runs that same panel, and sends every other kind
 * straight to the panel. The chosen path is then passed to keepBookmark and returned only if that
 * succeeds.
 */
#include "actionediting/PathChooser.h"

#include <exception>
#include <memory>

#include "actionediting/ApplicationChooserDialog.h"
#include "platform/base/Diagnostics.h"
#include "platform/desktop/Alerts.h"
#include "platform/desktop/OpenPanel.h"
#include "platform/linux/XdgPaths.h"
#include "sandbox/BookmarksManager.h"
#include "sandbox/ScopedFileAccess.h"

namespace tavlin {

namespace {

// Greys out what the kind cannot take and checks the choice again before the panel closes.
class PathChooserDelegate final : public OpenPanelDelegate {
public:
    explicit PathChooserDelegate(PathChooserKind kind) : kind_(kind) {}
    // shouldEnable decides what the panel lets the user pick; validate returns a refusal message,
    // or nothing to let the choice through.
    bool shouldEnable(const FileUrl& url) override { return pathChooserOffers(kind_, url.path()); }
    std::optional<std::string> validate(const FileUrl& url) override { return pathChooserRefusal(kind_, url.path()); }

private:
    PathChooserKind kind_;
};

bool keepBookmark(const FileUrl& url, const ActionEditingRules& rules) {
    // Without the manager, access is persisted through ScopedFileAccess, and the choice counts as
    // kept whatever the result.
    if (!rules.bookmarksInManager) {
        // Its outcome is not ours: the action asks for access again when it runs.
        (void)std::make_shared<sandbox::ScopedFileAccess>()->persistPermission(url);
        return true;
    }
    try {
        const auto& manager = sandbox::BookmarksManager::shared();
        // A read-only bookmark is created and then stored; if either call throws, control goes to
        // the catch.
        manager->storeBookmark(manager->createReadOnlyBookmark(url));
        return true;
    } catch (const std::exception& error) {
        diag::printLine(diag::Category::editor, error.what());
        // The failure is both logged and shown, and the false return makes choosePath give back
        // nothing.
        showAlert("Failed to grant access to " + url.absoluteString(), error.what());
        return false;
    }
}

} // namespace

std::optional<FileUrl> runPathPanel(PathChooserKind kind, const std::optional<std::string>& folderURL) {
    const auto settings = pathChooserSettings(kind, xdg::desktopFolders());
    // The appleScript kind has no fallback folder, so without a start folder no panel opens.
    if (kind == PathChooserKind::appleScript && !settings.startFolder) {
        diag::printLine(diag::Category::editor, "the application scripts folder could not be made");
        return std::nullopt;
    }
    auto panel = openPanelProvider()->makePanel();
    auto& configuration = panel->configuration;
    configuration.title = settings.title;
    configuration.message = settings.message;
    configuration.prompt = settings.prompt;
    configuration.nameFieldLabel = settings.nameFieldLabel;
    configuration.canChooseFiles = settings.canChooseFiles;
    configuration.canChooseDirectories = settings.canChooseDirectories;
    configuration.canCreateDirectories = settings.canCreateDirectories;
    configuration.showsHiddenFiles = settings.showsHiddenFiles;
    configuration.extensionHidden = settings.extensionHidden;
    // A folder from the caller wins over the kind's start folder; with neither, directoryURL is
    // left unset.
    if (const auto folder = chooserFolder(folderURL) ? chooserFolder(folderURL) : settings.startFolder)
        configuration.directoryURL = FileUrl(folder->string(), true);
    // The panel holds its delegate weakly.
    const auto delegate = std::make_shared<PathChooserDelegate>(kind);
    configuration.delegate = delegate;
    // Cancel or any other non-ok response yields nothing.
    if (panel->runModal() != modalResponse::ok) return std::nullopt;
    const auto urls = panel->urls();
    if (urls.empty()) {
        diag::printLine(diag::Category::editor, "failed to get the url chosen by users");
        return std::nullopt;
    }
    // Only the first URL is used, even if the panel returns several.
    return urls.front();
}

std::optional<std::string> choosePath(PathChooserKind kind, const std::optional<std::string>& folderURL,
                                      const ActionEditingRules& rules) {
    std::optional<FileUrl> chosen;
    if (kind == PathChooserKind::application) {
        // Captures by reference: it is called only inside choose below, while kind and folderURL
        // are still alive.
        const auto other = [&]() -> std::optional<std::string> {
            const auto url = runPathPanel(kind, folderURL);
            return url ? std::optional(url->path()) : std::nullopt;
        };
        if (const auto path = ApplicationChooserDialog::choose(other)) chosen = FileUrl(*path, false);
    } else {
        chosen = runPathPanel(kind, folderURL);
    }
    // A path that could not be bookmarked is not returned.
    if (!chosen || !keepBookmark(*chosen, rules)) return std::nullopt;
    return chosen->path();
}

} // namespace tavlin
