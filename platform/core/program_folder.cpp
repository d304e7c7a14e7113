/*
 * Reads the link with the error_code overload, so a failure gives an empty path instead of an
 * exception.
 */
#include "platform/core/program_folder.h"

#include <system_error>

namespace velmora::platform {

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace velmora::platform
