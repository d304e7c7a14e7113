/*
 * Decodes what a receiver sends about itself. Fixed-width text fields are read up to their size,
 * and the record's ports are swapped in place, with the version consulted to decide on the flag
 * clean-up. The capability answer is walked front to back with a cursor, its counts deciding how
 * much follows.
 */
#include "JXSClientSDK/JXPClient/DeviceRecord.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

std::string BoundedText(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

}  // namespace

std::string DeviceRecord::Name() const {
  return BoundedText(name, sizeof name);
}

std::string DeviceRecord::Feature() const {
  return BoundedText(feature, sizeof feature);
}

std::string DeviceRecord::SecondText() const {
  return BoundedText(second_text, sizeof second_text);
}

uint16_t DeviceRecord::ProtocolVersion() const {
  return ntohs(protocol_version);
}

bool DeviceRecord::HasMagic() const {
  return std::memcmp(magic, "QZPP", 4) == 0;
}

// Call it once per received record: on a little-endian machine a second call would swap the ports
// back.
void ToDeviceRecordHostOrder(DeviceRecord& record) {
  record.control_port = ntohs(record.control_port);
  record.image_port = ntohs(record.image_port);
  record.media_port = ntohs(record.media_port);
  record.fourth_port = ntohs(record.fourth_port);
  const uint16_t version = record.ProtocolVersion();
  if (version >= 294 && version <= 297) {
    record.flags &= 0x7F;
    std::memset(record.reserved79, 0, sizeof record.reserved79);
  }
}

std::string DeviceCap::MediaPatterns() const {
  return BoundedText(media_patterns.data(), media_patterns.size());
}

bool DeviceCap::Parse(const std::vector<uint8_t>& answer) {
  size_t at = 0;
  auto take = [&](void* out, size_t size) {
    // `at` never passes the end, so the subtraction cannot wrap, which `at + size` could.
    if (answer.size() - at < size)
      return false;
    if (size == 0)
      return true;
    std::memcpy(out, answer.data() + at, size);
    at += size;
    return true;
  };
  // Everything is parsed into locals and stored only after the last check, so a failed parse
  // leaves the object unchanged.
  DeviceCapHead parsed{};
  uint8_t coding_count = 0;
  if (!take(&parsed, kHeadSize) || !take(&coding_count, 1))
    return false;
  std::vector<uint8_t> parsed_codings(coding_count);
  uint8_t pair[2] = {};
  if (!take(parsed_codings.data(), coding_count) || !take(pair, 2))
    return false;
  std::vector<std::array<uint8_t, kEntrySize>> parsed_entries(pair[1]);
  for (auto& entry : parsed_entries) {
    if (!take(entry.data(), kEntrySize))
      return false;
  }
  std::array<char, kPatternSize> patterns{};
  // Trailing bytes are refused too. With 3 codings and 2 entries the answer must be 41 + 1 + 3 + 2
  // + 40 + 256 = 343 bytes.
  if (!take(patterns.data(), kPatternSize) || at != answer.size())
    return false;
  parsed.w = ntohs(parsed.w);
  parsed.h = ntohs(parsed.h);
  parsed.iw = ntohs(parsed.iw);
  parsed.ih = ntohs(parsed.ih);
  head = parsed;
  codings = std::move(parsed_codings);
  kept_byte = pair[0];
  entries = std::move(parsed_entries);
  media_patterns = patterns;
  return true;
}
