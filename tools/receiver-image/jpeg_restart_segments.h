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
  std::size_t height_field = 0;                     // the frame height in the SOF segment (2 bytes)
  std::size_t interval_at = 0;                      // the DRI marker segment (6 bytes)
  std::size_t scan_header = 0;                      // the SOS marker
  std::size_t entropy = 0;                          // the first byte of entropy-coded data
  int height = 0;                                   // the image's rows
  int rows_per_segment = 0;                         // the rows of every band but the last
  std::vector<std::span<const std::uint8_t>> data;  // each band's entropy-coded data, top down

  int TopRow(std::size_t index) const { return static_cast<int>(index) * rows_per_segment; }
  int Rows(std::size_t index) const;
};

// The bands of `jpeg`, or nothing when it is not laid out so: no restart interval, an interval
// that ends inside an MCU row, restart markers missing, out of order or more or fewer than the
// rows need, other markers in the data, progressive or 12-bit coding, lengths past the end.
std::optional<RestartSegments> FindRestartSegments(std::span<const std::uint8_t> jpeg);

// `out` becomes a JPEG of band `index` alone: the headers without the restart interval and with
// the band's height, the scan header, the band's data, EOI.
void BuildSegmentJpeg(std::span<const std::uint8_t> jpeg, const RestartSegments& segments,
                      std::size_t index, std::vector<std::uint8_t>& out);

}  // namespace velmora::receiver
