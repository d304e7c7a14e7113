/*
 * Converts a layout record to and from a byte form of fixed size. Numbers are stored as
 * little-endian 32-bit values and texts as zero-terminated UTF-16 in fields of fixed length, at
 * the offsets from skin_layout_bytes. Encoding fails if a text does not fit, and decoding fails on
 * a wrong size or an unusable text, so callers get a whole record or nothing. Both directions must
 * use the same offsets for a record to survive the round trip.
 */
#include "dialogs/layout/skin_layout_record.h"

#include "platform/core/byte_order.h"
#include "platform/core/utf.h"

namespace velmora::dialogs {

namespace {

namespace bytes = skin_layout_bytes;

// The casts here and in GetInt32 carry the bit pattern over, so a negative number survives: -1 is
// stored as four FF bytes and read back as -1.
void PutInt32(SkinLayoutRecordBytes& out, std::size_t offset, int32_t value) {
  velmora::platform::PutLE32(out, offset, static_cast<uint32_t>(value));
}

// The offset is not checked here; DecodeSkinLayoutRecord tests the size of the input before it
// calls this.
int32_t GetInt32(std::span<const uint8_t> in, std::size_t offset) {
  return static_cast<int32_t>(velmora::platform::GetLE32(&in[offset]));
}

// Writes text zero-terminated and zero-padded into a field of `units` UTF-16 code units.
bool PutText(SkinLayoutRecordBytes& out, std::size_t offset, std::size_t units,
             std::string_view text) {
  const auto utf16 = velmora::platform::Utf8ToUtf16(text);
  // Equal length is refused too, because one unit is kept for the terminator: a field of 10 units
  // takes at most 9. The count is in UTF-16 units, so a character outside the basic plane uses
  // two.
  if (!utf16 || utf16->size() >= units) {
    return false;
  }
  // Only the text's own units are written. The terminator and padding are the zeros already in the
  // buffer, so it must be zeroed beforehand.
  for (std::size_t k = 0; k < utf16->size(); ++k) {
    velmora::platform::PutLE16(out, offset + 2 * k, (*utf16)[k]);
  }
  return true;
}

std::optional<std::string> GetText(std::span<const uint8_t> in, std::size_t offset,
                                   std::size_t units) {
  std::u16string utf16;
  for (std::size_t k = 0; k < units; ++k) {
    const auto unit = static_cast<char16_t>(velmora::platform::GetLE16(&in[offset + 2 * k]));
    // The first zero ends the text; what follows it in the field is not looked at.
    if (unit == 0) {
      return velmora::platform::Utf16ToUtf8(utf16);
    }
    utf16 += unit;
  }
  return std::nullopt;  // no terminator inside the field
}

}  // namespace

// Sets just the visible flag; the other fields keep the defaults of the record type.
SkinLayoutRecord EndLayoutRecord() {
  SkinLayoutRecord end;
  end.m_bVisible = 1;
  return end;
}

std::optional<SkinLayoutRecordBytes> EncodeSkinLayoutRecord(const SkinLayoutRecord& record) {
  // The braces zero the whole buffer, which PutText relies on for its terminators.
  SkinLayoutRecordBytes out{};
  PutInt32(out, 0, record.m_nCtrlID);
  // One text that does not fit fails the whole record; nothing is cut short to make it fit.
  if (!PutText(out, bytes::kNameOffset, bytes::kNameUnits, record.m_szName) ||
      !PutText(out, bytes::kClassOffset, bytes::kClassUnits, record.m_szClass) ||
      !PutText(out, bytes::kCaptionOffset, bytes::kCaptionUnits, record.m_szCaption)) {
    return std::nullopt;
  }
  PutInt32(out, bytes::kXOffset, record.m_nX);
  PutInt32(out, bytes::kYOffset, record.m_nY);
  PutInt32(out, bytes::kWidthOffset, record.m_nWidth);
  PutInt32(out, bytes::kHeightOffset, record.m_nHeight);
  PutInt32(out, bytes::kBitmapOffset, record.m_nBitmapID);
  PutInt32(out, bytes::kFramesOffset, record.m_nFrameCount);
  PutInt32(out, bytes::kTooltipOffset, record.m_nTooltipID);
  PutInt32(out, bytes::kVisibleOffset, record.m_bVisible);
  return out;
}

std::optional<SkinLayoutRecord> DecodeSkinLayoutRecord(std::span<const uint8_t> in) {
  // The reads below use fixed offsets, so a shorter span would be read past its end; a longer one
  // is refused as well.
  if (in.size() != bytes::kRecordSize) {
    return std::nullopt;
  }
  auto name = GetText(in, bytes::kNameOffset, bytes::kNameUnits);
  auto cls = GetText(in, bytes::kClassOffset, bytes::kClassUnits);
  auto caption = GetText(in, bytes::kCaptionOffset, bytes::kCaptionUnits);
  // The texts are tested before they are moved from, as dereferencing an empty optional is
  // undefined.
  if (!name || !cls || !caption) {
    return std::nullopt;
  }
  SkinLayoutRecord record;
  record.m_nCtrlID = GetInt32(in, 0);
  record.m_szName = std::move(*name);
  record.m_szClass = std::move(*cls);
  record.m_nX = GetInt32(in, bytes::kXOffset);
  record.m_nY = GetInt32(in, bytes::kYOffset);
  record.m_nWidth = GetInt32(in, bytes::kWidthOffset);
  record.m_nHeight = GetInt32(in, bytes::kHeightOffset);
  record.m_nBitmapID = GetInt32(in, bytes::kBitmapOffset);
  record.m_nFrameCount = GetInt32(in, bytes::kFramesOffset);
  record.m_szCaption = std::move(*caption);
  record.m_nTooltipID = GetInt32(in, bytes::kTooltipOffset);
  record.m_bVisible = GetInt32(in, bytes::kVisibleOffset);
  return record;
}

}  // namespace velmora::dialogs
