// A start library of another build than the executable's: what its early start makes is laid
// out otherwise, so an application of this build that took it over would read nonsense.

#include <cstring>

extern "C" __attribute__((visibility("default"))) const char* tavlinBuildIdentity() noexcept { return "another build"; }

extern "C" __attribute__((visibility("default"))) void* tavlinStartEarly() noexcept {
    static char otherLayout[256];
    std::memset(otherLayout, 0xa5, sizeof otherLayout);
    return otherLayout;
}

extern "C" __attribute__((visibility("default"))) void tavlinDiscardEarlyStart(void*) noexcept {}
