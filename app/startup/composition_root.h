// The one place that builds the real things the main window uses and runs it.
#pragma once

#include "platform/system/termination_signals.h"
#include "platform/ui/window_system.h"

namespace velmora::app {

// Builds the main window's services on this system, runs the window modally on the given
// window system and tears everything down; returns when the window has ended. With
// `read_command_file` the window carries out the command file this start left, once it is set up.
// The window runs its exit on each of the `signals` (none when null).
int RunMainWindowOnSystem(platform::WindowSystem& windows, bool read_command_file,
                          const platform::TerminationSignals* signals);

}  // namespace velmora::app
