// One baseline JPEG stream made of horizontal strips encoded on their own: the first strip's
// headers with the full height, a restart interval of one strip, and the strips' entropy-coded
// data one after another, separated by restart markers. A restart resets the DC prediction, which
// is what starting a strip on its own does, so any decoder reads the joined stream as one image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmora::platform {

// How an image is cut: `strips` strips of `strip_rows` rows (a whole number of MCU rows), the
// last one possibly shorter, and the number of MCUs in one full strip.
struct StripPlan {
  int strip_rows = 0;
  int strips = 0;
  int restart_interval = 0;
};

// Cuts a width x height image whose MCUs are mcu_width x mcu_height pixels into at most
// `max_strips` strips of equal height. Nothing when one strip would hold more MCUs than a restart
// interval can count.
std::optional<StripPlan> PlanStrips(int width, int height, int mcu_width, int mcu_height,
                                    int max_strips);

// Where the parts of a strip's stream lie: offsets into `bytes`.
struct StripStream {
  std::span<const std::uint8_t> bytes;
  std::size_t height_field = 0;  // the frame height in the SOF0 segment (2 bytes, big-endian)
  std::size_t scan_header = 0;   // the SOS marker
  std::size_t entropy = 0;       // the first byte of entropy-coded data
  std::size_t end_of_image = 0;  // the EOI marker, the stream's last two bytes
};

// Reads a strip stream: SOI, marker segments with one SOF0 and no restart interval, SOS, entropy-
// coded data without markers (only stuffed 0xFF 0x00), EOI at the very end. Nothing for any other
// stream (progressive or arithmetic coding, restart markers, trailing bytes, truncation).
std::optional<StripStream> ReadStripStream(std::span<const std::uint8_t> bytes);

enum class StitchResult {
  kJoined,
  kNoRoom,       // the joined stream is longer than the output buffer
  kNotJoinable,  // the strips differ in their headers (tables, sampling, width) or sizes are bad
};

// Writes the joined stream of `strips` (top to bottom) into `output`; `length` receives its
// length. Nothing is written past `output`.
StitchResult StitchStrips(std::span<const StripStream> strips, int full_height,
                          int restart_interval, std::span<std::uint8_t> output,
                          std::size_t& length);

}  // namespace velmora::platform
