#include "engine/ShellServices.h"

namespace tavlin {

void FrontmostApplications::applicationDidActivate(const RunningApplication& application, bool isThisProgram) {
    // The same one again (back in front after no application was) is no change.
    if (isThisProgram || current == application) return;
    previous = std::move(current);
    current = application;
}

} // namespace tavlin
