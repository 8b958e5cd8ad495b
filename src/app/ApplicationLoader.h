#pragma once

namespace tavlin {

// Loads the application library that sits beside the executable, or in the installed tree's
// folder of the program's libraries, and runs it.
int loadAndRunApplication(int argc, char** argv);

} // namespace tavlin
