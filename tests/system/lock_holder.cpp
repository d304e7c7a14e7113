// Test helper: takes the instance lock "<name>" in <folder>, reports through <report file> and
// waits to be killed. With a fourth argument it first starts that program (absolute path) with the
// argument "30", so a test can see that a child does not keep the lock.
// Exit code 2: the lock already existed; 3: it could not be taken.
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/system/instance_lock.h"
#include "platform/system/process.h"

int main(int argc, char** argv) {
  using velmora::platform::InstanceLock;
  if (argc < 4)
    return 64;
  InstanceLock lock(argv[2], argv[1]);
  if (lock.result() == InstanceLock::Result::kAlreadyExists)
    return 2;
  if (!lock.held())
    return 3;
  pid_t child = 0;
  if (argc > 4 && velmora::platform::SpawnProcess(argv[4], {"30"}, &child) != 0)
    return 4;
  {
    std::ofstream report(std::string(argv[3]) + ".tmp");
    report << child << "\n";
  }
  ::rename((std::string(argv[3]) + ".tmp").c_str(), argv[3]);
  for (;;)
    ::pause();
}
