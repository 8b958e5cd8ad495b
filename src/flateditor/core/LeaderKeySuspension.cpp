/*
 * Takes the leader keys off while a key recorder has focus and puts them back when it loses focus.
 * Once the sheet has closed, later focus changes do nothing. The default switches call the current
 * engine's shell, and any switch may be empty.
 */
#include "flateditor/core/LeaderKeySuspension.h"

#include "engine/Engine.h"
#include "engine/ShellServices.h"

namespace tavlin::flateditor {

LeaderKeySuspension::LeaderKeySuspension()
    : LeaderKeySuspension(Switches{[] {
                                       if (const auto& unregister = Engine::current().shell.unregisterAllLeaderKeys) unregister();
                                   },
                                   [] {
                                       if (const auto& reload = Engine::current().shell.reloadLeaderKeys) reload(false);
                                   }}) {}

LeaderKeySuspension::LeaderKeySuspension(Switches switches) : switches_(std::move(switches)) {}

void LeaderKeySuspension::recorderFocusChanged(bool focused) {
    // A repeated report of the same focus state changes nothing, so each unregister is followed by
    // at most one reload.
    if (closed_ || focused == suspended_) return;
    suspended_ = focused;
    if (focused) {
        if (switches_.unregisterAll) switches_.unregisterAll();
    } else if (switches_.reload) {
        switches_.reload();
    }
}

void LeaderKeySuspension::sheetClosed(bool reload) {
    if (closed_) return;
    closed_ = true;
    // A sheet closed while still suspended reloads even when the caller passes false, so the keys
    // never stay off.
    const bool reloadNow = reload || suspended_;
    suspended_ = false;
    if (reloadNow && switches_.reload) switches_.reload();
}

} // namespace tavlin::flateditor
