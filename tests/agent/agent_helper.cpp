// Test helper for the restart agent. "wait <ms>": runs that long. Without arguments (how the agent
// starts a program): appends its pid to the file named by VELMORA_AGENT_HELPER_LOG and ends.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "wait") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(argv[2])));
    return 0;
  }
  if (const char* log = ::getenv("VELMORA_AGENT_HELPER_LOG")) {
    std::ofstream(log, std::ios::app) << ::getpid() << "\n";
  }
  return 0;
}
