// Velmora3: the presentation sender the presenter runs. What this start is for is decided by
// RunStartup; the main window runs inside it.
#include <string>
#include <vector>

#include "app/startup/composition_root.h"
#include "app/startup/startup.h"
#include "app/startup/system_startup_environment.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  velmora::app::SystemStartupEnvironment env(velmora::app::RunMainWindowOnSystem);
  velmora::app::RunStartup(velmora::app::JoinCommandLine(args), env);
  return 0;
}
