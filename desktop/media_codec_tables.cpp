/*
 * Decides whether a codec name is supported by looking it up in fixed tables. Lookups are
 * case-sensitive and the tables hold upper-case names, so callers convert a name with ToUpperAscii
 * first.
 */
#include "desktop/media_codec_tables.h"

#include <algorithm>
#include <array>

namespace velmora::desktop {
namespace {

constexpr std::array<std::string_view, 26> kSupportedVideoCodecs = {
    "BLZ0",    "DIV3", "DIV4", "DIV5",    "DIVX",
    "DX50",    "MPEG", "MP2V", "MPEG-1V", "MPEG-2V",
    "MPG1",    "MPG2", "MPG3", "MPGI",    "V_MPEG1",
    "V_MPEG2", "XVID", "XVIX", "WMV3",    "WMVA",
    "WMVP",    "MP43", "AVC1", "DAVC",    "V_MPEG4/ISO/AVC",
    "AVC1",
};

// Keep the array size equal to the number of names: spare elements would be empty, and an empty
// name would then count as supported.
constexpr std::array<std::string_view, 30> kSupportedAudioCodecs = {
    "AAC",
    "AAC LC",
    "AAC LC-SBR",
    "AAC LC-SBR-PS",
    "AAC LTP",
    "AAC MAIN",
    "AAC SSR",
    "AAC+",
    "AAC-HE",
    "AAC-LC",
    "AC3",
    "MPEG-1 AUDIO",
    "MPEG-1 AUDIO LAYER 1",
    "MPEG-1 AUDIO LAYER 2",
    "MPEG-1 AUDIO LAYER 3",
    "MPEG-2 AUDIO",
    "MPEG-2 AUDIO LAYER 1",
    "MPEG-2 AUDIO LAYER 2",
    "MPEG-2 AUDIO LAYER 3",
    "MPEG1/2 L1",
    "MPEG-1/2 L1",
    "MPEG1/2 L2",
    "MPEG-1/2 L2",
    "MPEG1/2 L3",
    "WMA1",
    "WMA2",
    "WMA3",
    "MPEG-1A",
    "MPEG-1A L1",
    "PCM",
};

template <size_t N>
bool Contains(const std::array<std::string_view, N>& table, std::string_view name) {
  // The whole name must match: "AAC LC" is found, "AAC LC " is not.
  return std::find(table.begin(), table.end(), name) != table.end();
}

}  // namespace

bool IsSupportedVideoCodecName(std::string_view upper_case_name) {
  return Contains(kSupportedVideoCodecs, upper_case_name);
}

bool IsSupportedAudioCodecName(std::string_view upper_case_name) {
  return Contains(kSupportedAudioCodecs, upper_case_name);
}

std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // Other bytes, including those of UTF-8 sequences, pass unchanged whatever the locale; "xvid"
    // becomes "XVID".
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace velmora::desktop
