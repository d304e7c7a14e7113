// The video and audio codecs that receivers play, as MediaInfo names them (upper case).
#pragma once

#include <string>
#include <string_view>

namespace velmora::desktop {

bool IsSupportedVideoCodecName(std::string_view upper_case_name);
bool IsSupportedAudioCodecName(std::string_view upper_case_name);

// ASCII letters upper-cased; other bytes (UTF-8 sequences included) kept as they are.
std::string ToUpperAscii(std::string_view text);

}  // namespace velmora::desktop
