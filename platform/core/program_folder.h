// Where the running program lives: plug-ins, catalogs and the programs it starts are found there.
#pragma once

#include <filesystem>

namespace velmora::platform {

// The folder of the running program, from /proc/self/exe (never the current folder); empty when
// it cannot be read.
std::filesystem::path ProgramFolder();

}  // namespace velmora::platform
