#pragma once

// The application side of the executable, in a library of its own that the executable loads
// only when no client command was given: the client path then loads nothing it does not use.
// `early` is what `tavlinStartEarly` of the same build made (app/EarlyStart.h), owned from then
// on, or null: the application then does it all itself. A changed signature takes a new name.
extern "C" __attribute__((visibility("default"))) int tavlinRunApplicationAfterEarlyStart(int argc, char** argv, void* early);
