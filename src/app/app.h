#pragma once

#include "app/command_line.h"

namespace app {

/// Exit statuses: 0 done, 1 the run failed (no data, no display, an output not written), 2 the
/// command line or a file it names was refused, 3 the run went on but changes to the saved
/// game could not be written (the store stayed locked by another program, or unwritable).
inline constexpr int kExitFailed = 1;
inline constexpr int kExitRefused = 2;
inline constexpr int kExitSavesLost = 3;

/// Closes the preference store at the end of a run and gives the exit status: changes that
/// could not be saved turn a success into kExitSavesLost, with one line saying so.
int CloseStore(int status);

/// Runs the game with parsed options; returns the process exit status.
int Run(const CommandLine& options);

/// Parses the command line and runs; the whole of main().
int Main(int argc, const char* const* argv);

}  // namespace app
