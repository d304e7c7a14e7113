// Velmora3: the presentation sender the presenter runs. What this start is for is decided by
// RunStartup; the main window runs inside it.
#include <iostream>
#include <string>
#include <vector>

#include "app/startup/composition_root.h"
#include "app/startup/program_arguments.h"
#include "app/startup/startup.h"
#include "app/startup/system_startup_environment.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // --help, --version and arguments no start could carry out are answered before anything else.
  if (const auto answered = velmora::app::AnswerWithoutStarting(args, std::cout, std::cerr))
    return *answered;
  velmora::app::SystemStartupEnvironment env(velmora::app::RunMainWindowOnSystem);
  return velmora::app::ExitCodeOf(
      velmora::app::RunStartup(velmora::app::JoinCommandLine(args), env));
}
