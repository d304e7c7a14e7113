// TurboJPEG coding as the encoder plug-in does it, for tests that compare against it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::testing {

// B, G, R, unused pixels (rows of width * 4 bytes) as one baseline stream: fast DCT, standard
// tables, `sampling` a TJSAMP_ value.
std::vector<std::uint8_t> CompressBgrx(const std::uint8_t* pixels, int width, int height,
                                       int sampling, int quality = 85);

// The decoded B, G, R, unused pixels, or nothing when the library reports an error or a warning.
std::optional<std::vector<std::uint8_t>> DecompressBgrx(std::span<const std::uint8_t> jpeg,
                                                        int width, int height, int flags = 0);

// Sets an environment variable for the scope (TurboJPEG reads TJ_RESTART, TJ_OPTIMIZE and others
// at each compression).
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
};

}  // namespace velmora::testing
