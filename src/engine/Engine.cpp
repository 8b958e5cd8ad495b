#include "engine/Engine.h"

#include <utility>

namespace tavlin {
namespace {

Engine* installed = nullptr;

} // namespace

Engine& Engine::current() {
    if (installed) return *installed;
    // Never ended: what it was handed may be gone by the process's end.
    static Engine& fallback = *new Engine;
    return fallback;
}

Engine::Installation::Installation(Engine& engine) : previous_(std::exchange(installed, &engine)) {}

Engine::Installation::~Installation() { installed = previous_; }

} // namespace tavlin
