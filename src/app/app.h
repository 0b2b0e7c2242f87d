#pragma once

#include "app/command_line.h"

namespace app {

/// Runs the game with parsed options; returns the process exit status.
int Run(const CommandLine& options);

/// Parses the command line and runs; the whole of main().
int Main(int argc, const char* const* argv);

}  // namespace app
