// Velmora3: the presentation sender the presenter runs. What this start is for is decided by
// RunStartup; the main window runs inside it.
#include <iostream>
#include <string>
#include <vector>

#include "app/startup/composition_root.h"
#include "app/startup/program_arguments.h"
#include "app/startup/startup.h"
#include "app/startup/system_startup_environment.h"
#include "platform/system/termination_signals.h"
#include "platform/x11/x11_connection_loss.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // --help, --version and arguments no start could carry out are answered before anything else.
  if (const auto answered = velmora::app::AnswerWithoutStarting(args, std::cout, std::cerr))
    return *answered;
  // How the program ends is settled before any thread starts: a display that goes away ends it
  // at once, and the termination signals run the main window's exit.
  velmora::platform::EndProcessOnX11ConnectionLoss();
  const velmora::platform::TerminationSignals signals;
  velmora::app::SystemStartupEnvironment env(
      [&signals](velmora::platform::WindowSystem& windows, bool read_command_file) {
        return velmora::app::RunMainWindowOnSystem(windows, read_command_file, &signals);
      });
  return velmora::app::ExitCodeOf(
      velmora::app::RunStartup(velmora::app::JoinCommandLine(args), env));
}
