// A baseline JPEG whose restart interval covers whole MCU rows, cut at its restart markers: each
// piece is a band of rows that decodes on its own, since a restart resets the DC prediction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::receiver {

struct RestartSegments {
  std::size_t height_field = 0;  // the frame height in the SOF segment (2 bytes)
  std::size_t scan_header = 0;   // the SOS marker
  std::size_t entropy = 0;       // the first byte of entropy-coded data
  int height = 0;                // the image's rows
  int mcu_height = 0;            // the rows of one MCU row
  int rows_per_segment = 0;      // the rows of every band but the last
  // Each band's entropy-coded data, top down.
  std::vector<std::span<const std::uint8_t>> data;

  int TopRow(std::size_t index) const { return static_cast<int>(index) * rows_per_segment; }
  int Rows(std::size_t index) const;
};

// The bands of `jpeg`, or nothing when it is not laid out so: no restart interval, an interval
// that ends inside an MCU row, restart markers missing, out of order or more or fewer than the
// rows need, other markers in the data, progressive or 12-bit coding, lengths past the end.
std::optional<RestartSegments> FindRestartSegments(std::span<const std::uint8_t> jpeg);

// `out` becomes a JPEG of band `index` and, unless it is the last band, one MCU row more: the
// headers (restart interval included) with that height, the scan header, the band's data, RST0
// and the next band's data, EOI. Decoders blend chroma across rows: that extra MCU row makes the
// band's last row and the next band's first row come out as in the whole image. Returns the
// JPEG's height.
int BuildSegmentJpeg(std::span<const std::uint8_t> jpeg, const RestartSegments& segments,
                     std::size_t index, std::vector<std::uint8_t>& out);

}  // namespace velmora::receiver
