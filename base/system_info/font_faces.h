// The installed font faces, from fontconfig, with which the main window picks its skin font.
#pragma once

#include <string>
#include <vector>

namespace velmora::base {

// Every installed family name, each listed once (a face installed in several styles or
// character sets appears once), in the order fontconfig first reports it.
std::vector<std::string> EnumFontFaces();

// True when a family of exactly this name (case-sensitive) is installed.
bool IsFontInstalled(const std::string& face_name);

}  // namespace velmora::base
