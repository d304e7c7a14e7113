// A private home for a whole-program test: the program's runtime, data, config and cache folders,
// and the folder it starts in (where its settings file lives), all under `root`.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace velmora::testing {

// Points the XDG folders and DISPLAY at `root` and the display, and enters root/"work"; returns
// the folder it left, for the test to go back to.
inline std::filesystem::path EnterProgramHome(const std::filesystem::path& root,
                                              const std::string& display) {
  std::filesystem::create_directories(root / "run");
  std::filesystem::create_directories(root / "work");
  std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("DISPLAY", display.c_str(), 1);
  std::filesystem::path left = std::filesystem::current_path();
  std::filesystem::current_path(root / "work");
  return left;
}

}  // namespace velmora::testing
