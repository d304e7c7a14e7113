// One element of a skinned window as the compiled-in layout tables describe it, and its fixed
// 2092-byte little-endian byte form (text fields UTF-16LE) for wherever records travel as bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora::dialogs {

// Values of SkinLayoutRecord::m_szClass.
namespace skin_element_class {
inline constexpr std::string_view kImage = "CQZImage";
inline constexpr std::string_view kText = "CQZText";
inline constexpr std::string_view kButton = "CQZButton";
inline constexpr std::string_view kListControl = "CListControl";
inline constexpr std::string_view kCombo = "CCombo";
inline constexpr std::string_view kEdit = "CEdit";
inline constexpr std::string_view kIpController = "CQZIPController";
inline constexpr std::string_view kBrowser = "CBrowser";
inline constexpr std::string_view kRadio = "CRadio";
}  // namespace skin_element_class

struct SkinLayoutRecord {
  int32_t m_nCtrlID = 0;  // 0 only in the end record
  std::string m_szName;   // UTF-8
  std::string m_szClass;  // one of skin_element_class
  int32_t m_nX = 0;
  int32_t m_nY = 0;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  int32_t m_nBitmapID = 0;    // picture strip, 0 for none
  int32_t m_nFrameCount = 0;  // equal frames laid side by side in the strip
  std::string m_szCaption;    // English, translated when shown
  int32_t m_nTooltipID = 0;   // string-table id, 0 for none
  int32_t m_bVisible = 0;     // only the low byte counts

  bool IsEnd() const { return m_nCtrlID == 0; }
  bool operator==(const SkinLayoutRecord&) const = default;
};

// The record that ends every table: all zero except the visible flag.
SkinLayoutRecord EndLayoutRecord();

// Byte form: field offsets and widths (in UTF-16 code units, terminator included).
namespace skin_layout_bytes {
inline constexpr std::size_t kRecordSize = 2092;
inline constexpr std::size_t kNameOffset = 4;
inline constexpr std::size_t kNameUnits = 128;
inline constexpr std::size_t kClassOffset = 260;
inline constexpr std::size_t kClassUnits = 128;
inline constexpr std::size_t kXOffset = 516;
inline constexpr std::size_t kYOffset = 520;
inline constexpr std::size_t kWidthOffset = 524;
inline constexpr std::size_t kHeightOffset = 528;
inline constexpr std::size_t kReservedOffset = 532;
inline constexpr std::size_t kReservedUnits = 260;
inline constexpr std::size_t kBitmapOffset = 1052;
inline constexpr std::size_t kFramesOffset = 1056;
inline constexpr std::size_t kCaptionOffset = 1060;
inline constexpr std::size_t kCaptionUnits = 512;
inline constexpr std::size_t kTooltipOffset = 2084;
inline constexpr std::size_t kVisibleOffset = 2088;
}  // namespace skin_layout_bytes

using SkinLayoutRecordBytes = std::array<uint8_t, skin_layout_bytes::kRecordSize>;

// Encodes a record; nullopt when a text is not valid UTF-8 or does not fit its field with its
// terminator (name and class 127 UTF-16 units, caption 511).
std::optional<SkinLayoutRecordBytes> EncodeSkinLayoutRecord(const SkinLayoutRecord& record);

// Decodes the byte form; nullopt when the size is wrong or a text field has no terminator or is
// not valid UTF-16. The reserved field is ignored.
std::optional<SkinLayoutRecord> DecodeSkinLayoutRecord(std::span<const uint8_t> bytes);

}  // namespace velmora::dialogs
