#pragma once

// The build a library was made in (TAVLIN_BUILD_IDENTITY, one for the executable and both of its
// libraries of a build): the executable compares it with its own before it hands a library
// anything another one made.
extern "C" __attribute__((visibility("default"))) const char* tavlinBuildIdentity() noexcept;
