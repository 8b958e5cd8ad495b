#include "engine/Engine.h"

#include <utility>

namespace tavlin {
namespace {

Engine* installed = nullptr;

} // namespace

Engine& Engine::current() {
    if (installed) return *installed;
    static Engine fallback;
    return fallback;
}

Engine::Installation::Installation(Engine& engine) : previous_(std::exchange(installed, &engine)) {}

Engine::Installation::~Installation() { installed = previous_; }

} // namespace tavlin
