// The small integer code by which the program's version-dependent choices tell Windows versions
// apart: 1 Win32s, 2 95, 3 98, 4 Me, 5 NT of another major version, 6 2000, 7 to 9 Server 2003
// editions, 10 version 5.3, 12 XP SP1, 14 XP SP2 and SP3, 15 XP x64, 16 Vista, 17 Windows 7,
// 18 Windows 8, 0 anything else. Callers compare ranges (16-18: Vista to 8; 12-18: XP SP1 to 8).
#pragma once

#include <functional>
#include <string>

#include "platform/system/windows_version.h"

namespace velmora::base {

// The code of a set of version fields. `unknown_nt5_minor` is set when the fields are an NT 5
// version with a minor number of 4 or more, which the program announces before answering 0.
int MapOsVersionCode(const platform::WindowsVersionFields& fields,
                     bool* unknown_nt5_minor = nullptr);

// The code of the current version provider. An unknown NT 5 minor version is first announced
// with the text "Version : <minor>" through the notice handler.
int GetOSVersionCode();
// The same code without any notice.
int GetOSVersionCodeSilent();

// Shows a version notice; the user-interface layer installs a message box. Without one, the
// notice goes to the standard error stream.
using VersionNoticeHandler = std::function<void(const std::string& text)>;

class ScopedVersionNoticeHandler {
 public:
  explicit ScopedVersionNoticeHandler(VersionNoticeHandler handler);
  ~ScopedVersionNoticeHandler();
  ScopedVersionNoticeHandler(const ScopedVersionNoticeHandler&) = delete;
  ScopedVersionNoticeHandler& operator=(const ScopedVersionNoticeHandler&) = delete;

 private:
  VersionNoticeHandler previous_;
};

}  // namespace velmora::base
