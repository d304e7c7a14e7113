// Runs a program by absolute path with an argument vector (no shell) and collects what it writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

// argv[0] must be an absolute path. The standard output when the program ran and exited with
// status 0; nullopt otherwise. Its standard error is discarded.
std::optional<std::string> RunProgramForOutput(const std::vector<std::string>& argv);

}  // namespace velmora::platform
