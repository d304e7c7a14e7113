// Result codes of the firewall calls, with the values the Windows firewall interfaces use, so the
// reports read the same: negative is failure.
#pragma once

#include <cstdint>

namespace velmora::firewall {

using HResult = int32_t;

inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;  // success, nothing done
inline constexpr HResult kFail = static_cast<HResult>(0x80004005);
inline constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001);
inline constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000E);
inline constexpr HResult kNotFound = static_cast<HResult>(0x80070002);
// COM was already initialised on the thread in another mode; counts as success.
inline constexpr HResult kChangedMode = static_cast<HResult>(0x80010106);
inline constexpr HResult kClassNotRegistered = static_cast<HResult>(0x80040154);

constexpr bool Failed(HResult hr) {
  return hr < 0;
}

}  // namespace velmora::firewall
