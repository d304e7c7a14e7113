// RestartAgent: waits for the main program to end and starts it again, or creates the firewall
// exceptions ("CreateFireWall").
#include <string>
#include <vector>

#include "agent/restart_agent.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  velmora::agent::Czorel_videoApp app(velmora::agent::SystemAgentServices());
  return app.InitInstance(args);
}
