// PNG reading and writing (libpng), to and from ARGB32 surfaces.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"

namespace velmora::platform {

// nullopt when the data is not a valid PNG (the reason goes to *error when given).
std::optional<Surface> DecodePng(std::span<const uint8_t> data, std::string* error = nullptr);
std::optional<Surface> ReadPngFile(const std::string& path, std::string* error = nullptr);
std::vector<uint8_t> EncodePng(const Surface& surface);
bool WritePngFile(const Surface& surface, const std::string& path);

}  // namespace velmora::platform
