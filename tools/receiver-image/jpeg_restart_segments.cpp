/*
 * Cuts a sequential JPEG at its restart markers into bands of whole MCU rows, and wraps a band as
 * a small JPEG of its own. FindRestartSegments walks the headers, works out how many segments the
 * image size and restart interval call for, then scans the entropy-coded data and accepts only
 * exactly that many. Streams that do not fit this shape yield nullopt. BuildSegmentJpeg then
 * copies the original headers, patches the height and appends the band's data, so it needs the
 * same bytes the segments were found in.
 */
#include "tools/receiver-image/jpeg_restart_segments.h"

#include <algorithm>
#include <cstring>

namespace velmora::receiver {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kDri = 0xDD;
constexpr std::uint8_t kRst0 = 0xD0;
constexpr std::uint8_t kRst7 = 0xD7;
constexpr int kBlockSide = 8;

// Baseline and extended sequential Huffman coding: the frames a restart band decodes alone.
bool IsSequentialFrame(std::uint8_t marker) {
  return marker == 0xC0 || marker == 0xC1;
}

// Any other frame type (progressive, lossless, arithmetic, hierarchical): not cut.
bool IsOtherFrame(std::uint8_t marker) {
  // 0xC4, 0xC8 and 0xCC lie in this range but start no frame: they are Huffman tables, a reserved
  // code and arithmetic conditioning. ReadHeaders skips them by their length.
  return marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers without a length, which have no place among the headers.
bool IsStandalone(std::uint8_t marker) {
  return marker == 0x01 || (marker >= kRst0 && marker <= kEoi);
}

int Get16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] << 8 | bytes[at + 1];
}

struct Frame {
  int width = 0;
  int height = 0;
  int components = 0;
  int mcu_width = 0;
  int mcu_height = 0;
};

// The SOF segment's payload: precision, height, width, then per component an id, its sampling
// factors and its table.
std::optional<Frame> ReadFrame(std::span<const std::uint8_t> payload) {
  if (payload.size() < 6 || payload[0] != 8) {
    return std::nullopt;
  }
  Frame frame;
  frame.height = Get16(payload, 1);
  frame.width = Get16(payload, 3);
  frame.components = payload[5];
  if (frame.height == 0 || frame.width == 0 || frame.components < 1 || frame.components > 4 ||
      payload.size() != 6 + 3 * static_cast<std::size_t>(frame.components)) {
    return std::nullopt;
  }
  // The largest sampling factors set the MCU size: luma at 2 x 2 with chroma at 1 x 1 gives MCUs
  // of 16 x 16 pixels.
  int h_max = 1, v_max = 1;
  for (int c = 0; c < frame.components; ++c) {
    const int h = payload[7 + 3 * c] >> 4, v = payload[7 + 3 * c] & 0x0F;
    if (h < 1 || h > 4 || v < 1 || v > 4) {
      return std::nullopt;
    }
    h_max = std::max(h_max, h);
    v_max = std::max(v_max, v);
  }
  // A scan of one component codes its 8 x 8 blocks one by one whatever its sampling factors.
  frame.mcu_width = kBlockSide * (frame.components == 1 ? 1 : h_max);
  frame.mcu_height = kBlockSide * (frame.components == 1 ? 1 : v_max);
  return frame;
}

// Offsets count from the start of the JPEG: `height_field` is the high byte of the frame height,
// `scan_header` the SOS marker and `entropy` the first byte after the SOS segment.
struct Headers {
  Frame frame;
  int interval = 0;
  std::size_t height_field = 0;
  std::size_t scan_header = 0;
  std::size_t entropy = 0;
};

// Walks the marker segments from SOI to the end of the SOS segment.
std::optional<Headers> ReadHeaders(std::span<const std::uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != kMarker || jpeg[1] != kSoi) {
    return std::nullopt;
  }
  std::optional<Frame> frame;
  Headers headers;
  bool interval_seen = false;
  std::size_t at = 2;
  for (;;) {
    if (at + 4 > jpeg.size() || jpeg[at] != kMarker) {
      return std::nullopt;
    }
    const std::uint8_t marker = jpeg[at + 1];
    const std::size_t length = static_cast<std::size_t>(Get16(jpeg, at + 2));
    // A segment's length counts its own two bytes, so less than 2 is malformed. The check above
    // guarantees at + 4 <= size, so the subtraction cannot wrap.
    if (IsStandalone(marker) || IsOtherFrame(marker) || length < 2 ||
        length > jpeg.size() - at - 2) {
      return std::nullopt;
    }
    const auto payload = jpeg.subspan(at + 4, length - 2);
    if (IsSequentialFrame(marker)) {
      // A second frame header is refused, as it would leave the size and the height offset
      // ambiguous.
      if (frame || !(frame = ReadFrame(payload))) {
        return std::nullopt;
      }
      // The height follows the marker (2 bytes), the length (2) and the precision (1).
      headers.height_field = at + 5;
    } else if (marker == kDri) {
      if (interval_seen || length != 4) {
        return std::nullopt;
      }
      interval_seen = true;
      headers.interval = Get16(payload, 0);
    } else if (marker == kSos) {
      // Every component in the one scan: a sequential, interleaved image.
      if (!frame || payload.empty() || payload[0] != frame->components) {
        return std::nullopt;
      }
      headers.frame = *frame;
      headers.scan_header = at;
      headers.entropy = at + 2 + length;
      // An interval of 0 means that restarts are off, so there is nothing to cut; refusing it also
      // keeps later divisors above zero.
      return interval_seen && headers.interval > 0 ? std::optional(headers) : std::nullopt;
    }
    at += 2 + length;
  }
}

}  // namespace

// Full height for every segment but the last, which gets what remains of the image.
int RestartSegments::Rows(std::size_t index) const {
  return std::min(rows_per_segment, height - TopRow(index));
}

std::optional<RestartSegments> FindRestartSegments(std::span<const std::uint8_t> jpeg) {
  const auto headers = ReadHeaders(jpeg);
  if (!headers) {
    return std::nullopt;
  }
  const Frame& frame = headers->frame;
  // With 16 x 16 MCUs, 1920 x 1080 has 120 MCUs per row and 68 rows, the last one partly outside
  // the image. An interval of 2040 then covers 17 rows, giving 4 segments of up to 272 pixel rows.
  const int mcus_per_row = (frame.width + frame.mcu_width - 1) / frame.mcu_width;
  // An interval ending in the middle of a row would give segments that are not full-width bands.
  if (headers->interval % mcus_per_row != 0) {
    return std::nullopt;
  }
  const int mcu_rows = (frame.height + frame.mcu_height - 1) / frame.mcu_height;
  const int mcu_rows_per_segment = headers->interval / mcus_per_row;
  const std::size_t expected =
      static_cast<std::size_t>((mcu_rows + mcu_rows_per_segment - 1) / mcu_rows_per_segment);

  RestartSegments segments;
  segments.height_field = headers->height_field;
  segments.scan_header = headers->scan_header;
  segments.entropy = headers->entropy;
  segments.height = frame.height;
  segments.mcu_height = frame.mcu_height;
  segments.rows_per_segment = mcu_rows_per_segment * frame.mcu_height;

  // The data runs to EOI; every 0xFF in it is a stuffed 0xFF 0x00 or a restart marker, numbered
  // 0 to 7 over and over.
  std::size_t start = headers->entropy, at = start;
  int next_restart = 0;
  for (;;) {
    const void* found =
        at < jpeg.size() ? std::memchr(jpeg.data() + at, kMarker, jpeg.size() - at) : nullptr;
    if (!found) {
      return std::nullopt;
    }
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - jpeg.data());
    if (at + 1 >= jpeg.size()) {
      return std::nullopt;
    }
    const std::uint8_t marker = jpeg[at + 1];
    // A stuffed 0xFF 0x00 is a data byte, not a marker, so it stays in the segment and the search
    // goes on behind it.
    if (marker == 0x00) {
      at += 2;
      continue;
    }
    if (marker != kEoi && (marker < kRst0 || marker > kRst7 || marker - kRst0 != next_restart)) {
      return std::nullopt;
    }
    // The segment ends just before the marker; neither restart markers nor EOI become part of the
    // data.
    segments.data.push_back(jpeg.subspan(start, at - start));
    if (marker == kEoi) {
      break;
    }
    // Another marker after the expected number of segments means the data disagrees with the frame
    // size. Stopping here also limits how far the list can grow.
    if (segments.data.size() >= expected) {
      return std::nullopt;
    }
    next_restart = (next_restart + 1) % 8;
    at += 2;
    start = at;
  }
  if (segments.data.size() != expected) {
    return std::nullopt;
  }
  return segments;
}

// Every segment but the last also gets the next segment's data and one further MCU row of height,
// so the decoder has the image rows just below the band. The returned row count includes these
// extra rows, which are not part of the band itself.
int BuildSegmentJpeg(std::span<const std::uint8_t> jpeg, const RestartSegments& segments,
                     std::size_t index, std::vector<std::uint8_t>& out) {
  const bool last = index + 1 == segments.data.size();
  const int top = segments.TopRow(index);
  // The extra row is cut at the image's bottom: with a height of 24, MCUs 16 high and one MCU row
  // per segment, the first band gets min(16 + 16, 24) = 24 rows.
  const int rows =
      last ? segments.Rows(index)
           : std::min(segments.Rows(index) + segments.mcu_height, segments.height - top);
  out.assign(jpeg.begin(), jpeg.begin() + static_cast<long>(segments.entropy));
  // Overwrites the copied frame height, high byte first; without this the decoder would expect the
  // rows of the full image.
  out[segments.height_field] = static_cast<std::uint8_t>(rows >> 8);
  out[segments.height_field + 1] = static_cast<std::uint8_t>(rows);
  const auto data = segments.data[index];
  out.insert(out.end(), data.begin(), data.end());
  if (!last) {
    const auto next = segments.data[index + 1];
    // Restart numbering begins at 0 in each JPEG, so the marker between the two segments is RST0
    // whatever number it had in the original stream.
    out.push_back(kMarker);
    out.push_back(kRst0);
    out.insert(out.end(), next.begin(), next.end());
  }
  out.push_back(kMarker);
  out.push_back(kEoi);
  return rows;
}

}  // namespace velmora::receiver
