/*
 * Plans how to cut an image into strips, parses each strip's JPEG stream and joins them into one.
 * PlanStrips fixes the restart interval, ReadStripStream records where the height, scan header and
 * coded data lie, and StitchStrips uses those offsets to copy the first strip's headers and every
 * strip's coded data without decoding it. The offsets refer to the strip's own bytes, so those
 * must outlive the join. Streams outside the narrow form the join relies on are turned down, not
 * repaired.
 */
#include "platform/picpack/strip_stitcher.h"

#include <algorithm>
#include <cstring>

#include "platform/core/byte_order.h"

namespace velmora::platform {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kDri = 0xDD;
constexpr std::uint8_t kSof0 = 0xC0;
constexpr std::uint8_t kRst0 = 0xD0;
constexpr int kRestartMarkers = 8;
constexpr int kLargestCount = 65535;  // a 16-bit field

// SOF1 to SOF15 other than DHT, JPG and DAC: codings a baseline stream does not use.
bool IsOtherFrameMarker(std::uint8_t marker) {
  return marker > kSof0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM, RST0 to RST7, SOI, EOI.
bool IsStandaloneMarker(std::uint8_t marker) {
  return marker == 0x01 || (marker >= kRst0 && marker <= kEoi);
}

// Finds the EOI that ends the entropy-coded data starting at `from`; every other 0xFF must be a
// stuffed 0xFF 0x00.
std::optional<std::size_t> FindEndOfImage(std::span<const std::uint8_t> bytes, std::size_t from) {
  // The search moves from 0xFF to 0xFF. Stuffed pairs are stepped over whole; the first other pair
  // must be FF D9 as the last two bytes, so restart markers, fill bytes and trailing data give
  // nothing.
  std::size_t at = from;
  while (at < bytes.size()) {
    const void* found = std::memchr(bytes.data() + at, kMarker, bytes.size() - at);
    if (!found) {
      return std::nullopt;
    }
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data());
    if (at + 1 >= bytes.size()) {
      return std::nullopt;
    }
    if (bytes[at + 1] == 0x00) {
      at += 2;
      continue;
    }
    if (bytes[at + 1] == kEoi && at + 2 == bytes.size()) {
      return at;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

bool SameHeaders(const StripStream& a, const StripStream& b) {
  // Comparing the offsets first proves that both header blocks have equal length, which the memcmp
  // calls need. The two height bytes are left out because the last strip may be shorter.
  if (a.height_field != b.height_field || a.scan_header != b.scan_header ||
      a.entropy != b.entropy) {
    return false;
  }
  const std::size_t after_height = a.height_field + 2;
  return std::memcmp(a.bytes.data(), b.bytes.data(), a.height_field) == 0 &&
         std::memcmp(a.bytes.data() + after_height, b.bytes.data() + after_height,
                     a.entropy - after_height) == 0;
}

// Appends to a bounded buffer; the caller checks the total first.
class Writer {
 public:
  explicit Writer(std::span<std::uint8_t> output) : output_(output) {}
  void Put(std::span<const std::uint8_t> bytes) {
    std::memcpy(output_.data() + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
  }
  void PutByte(std::uint8_t byte) { output_[length_++] = byte; }
  void PutMarker(std::uint8_t marker) {
    PutByte(kMarker);
    PutByte(marker);
  }
  void Put16(int value) {
    PutBE16(output_, length_, static_cast<std::uint16_t>(value));
    length_ += 2;
  }
  std::size_t length() const { return length_; }

 private:
  std::span<std::uint8_t> output_;
  std::size_t length_ = 0;
};

}  // namespace

std::optional<StripPlan> PlanStrips(int width, int height, int mcu_width, int mcu_height,
                                    int max_strips) {
  if (width <= 0 || height <= 0 || mcu_width <= 0 || mcu_height <= 0 || max_strips <= 0) {
    return std::nullopt;
  }
  // Each division rounds up. With 80 rows, 16-row MCUs and max_strips 4 there are 5 MCU rows, 2 to
  // a strip, so strip_rows is 32 and strips is 3, not 4.
  const int mcu_rows = (height + mcu_height - 1) / mcu_height;
  const int mcu_rows_per_strip = (mcu_rows + max_strips - 1) / max_strips;
  const long long mcus_per_row = (width + mcu_width - 1) / mcu_width;
  const long long interval = mcus_per_row * mcu_rows_per_strip;
  // The interval has to fit the 16-bit DRI field. Four strips of 1920 x 1080 with 16 x 16 MCUs
  // give 120 x 17 = 2040.
  if (interval > kLargestCount) {
    return std::nullopt;
  }
  StripPlan plan;
  plan.strip_rows = mcu_rows_per_strip * mcu_height;
  plan.strips = (height + plan.strip_rows - 1) / plan.strip_rows;
  plan.restart_interval = static_cast<int>(interval);
  return plan;
}

std::optional<StripStream> ReadStripStream(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != kMarker || bytes[1] != kSoi) {
    return std::nullopt;
  }
  StripStream stream;
  stream.bytes = bytes;
  bool frame_seen = false;
  std::size_t at = 2;
  for (;;) {
    if (at + 4 > bytes.size() || bytes[at] != kMarker) {
      return std::nullopt;
    }
    const std::uint8_t marker = bytes[at + 1];
    const std::size_t length = GetBE16(&bytes[at + 2]);
    // The length counts its own two bytes but not the marker, so less than 2 is malformed and the
    // next segment starts at at + 2 + length. A DRI is refused because StitchStrips writes its
    // own.
    if (IsStandaloneMarker(marker) || marker == kDri || IsOtherFrameMarker(marker) || length < 2 ||
        at + 2 + length > bytes.size()) {
      return std::nullopt;
    }
    if (marker == kSof0) {
      // Precision, height, width, components: the height sits 5 bytes into the segment.
      if (frame_seen || length < 8) {
        return std::nullopt;
      }
      frame_seen = true;
      stream.height_field = at + 5;
    } else if (marker == kSos) {
      if (!frame_seen) {
        return std::nullopt;
      }
      stream.scan_header = at;
      stream.entropy = at + 2 + length;
      break;
    }
    at += 2 + length;
  }
  const auto end = FindEndOfImage(bytes, stream.entropy);
  if (!end) {
    return std::nullopt;
  }
  stream.end_of_image = *end;
  return stream;
}

StitchResult StitchStrips(std::span<const StripStream> strips, int full_height,
                          int restart_interval, std::span<std::uint8_t> output,
                          std::size_t& length) {
  length = 0;
  if (strips.empty() || full_height <= 0 || full_height > kLargestCount || restart_interval <= 0 ||
      restart_interval > kLargestCount) {
    return StitchResult::kNotJoinable;
  }
  const StripStream& first = strips.front();
  // Headers, DRI (6 bytes), SOS, each strip's data with a restart marker after all but the last,
  // EOI.
  std::size_t total = first.entropy + 6 + 2 * strips.size();
  // With four strips, the 2 * strips.size() above is 8 bytes: three restart markers and the EOI.
  for (const StripStream& strip : strips) {
    if (!SameHeaders(first, strip)) {
      return StitchResult::kNotJoinable;
    }
    total += strip.end_of_image - strip.entropy;
  }
  // The whole length is known before the first write, so Writer needs no checks of its own and a
  // buffer that is too small is left untouched.
  if (total > output.size()) {
    return StitchResult::kNoRoom;
  }

  Writer out(output);
  out.Put(first.bytes.first(first.height_field));
  out.Put16(full_height);
  out.Put(first.bytes.subspan(first.height_field + 2, first.scan_header - first.height_field - 2));
  out.PutMarker(kDri);
  // The segment length: its own two bytes and the two of the interval.
  out.Put16(4);
  out.Put16(restart_interval);
  out.Put(first.bytes.subspan(first.scan_header, first.entropy - first.scan_header));
  // Decoders expect a restart after exactly restart_interval MCUs, so every strip but the last
  // must be full; the caller's plan has to ensure that.
  for (std::size_t i = 0; i < strips.size(); ++i) {
    const StripStream& strip = strips[i];
    out.Put(strip.bytes.subspan(strip.entropy, strip.end_of_image - strip.entropy));
    if (i + 1 < strips.size()) {
      // Restart markers count modulo 8 from RST0: four strips get RST0, RST1 and RST2, and a ninth
      // boundary would use RST0 again.
      out.PutMarker(static_cast<std::uint8_t>(kRst0 + i % kRestartMarkers));
    }
  }
  out.PutMarker(kEoi);
  length = out.length();
  return StitchResult::kJoined;
}

}  // namespace velmora::platform
