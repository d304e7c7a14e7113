/*
 * Turns Windows version fields into one small code through a mapping split by platform and major
 * version. GetOSVersionCode and its silent twin feed it the current provider's fields; the first
 * also announces an unknown minor version through a process-wide handler. Scoped objects swap that
 * handler in and out under a mutex.
 */
#include "base/system_info/os_version_code.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace velmora::base {
namespace {

using platform::WindowsVersionFields;

std::mutex g_notice_mutex;
VersionNoticeHandler g_notice_handler;

int MapWindows9x(const WindowsVersionFields& f) {
  if (f.major != 4)
    return 0;
  switch (f.minor) {
    case 0:
      return 2;
    case 10:
      return 3;
    case 90:
      return 4;
    default:
      return 0;
  }
}

int MapNt5(const WindowsVersionFields& f, bool* unknown_minor) {
  switch (f.minor) {
    case 0:
      return 6;
    case 1:
      if (f.service_pack == "Service Pack 1")
        return 12;
      // The text must match exactly: version 5.1 with no service pack gets 0.
      if (f.service_pack == "Service Pack 2" || f.service_pack == "Service Pack 3")
        return 14;
      return 0;
    case 2:
      if (f.product_type == WindowsVersionFields::kWorkstation)
        return 15;
      // R2 is tested before the suite bit, so a server with both gets 8, not 7.
      if (f.server_r2)
        return 8;
      if (f.suite_mask & WindowsVersionFields::kSuiteStorageServer)
        return 7;
      return 9;
    case 3:
      return 10;
    default:
      if (f.minor >= 4 && unknown_minor)
        *unknown_minor = true;
      return 0;
  }
}

int MapNt6(const WindowsVersionFields& f) {
  switch (f.minor) {
    case 0:
      return 16;
    case 1:
      return 17;
    case 2:
      return 18;
    default:
      return 0;
  }
}

void ShowVersionNotice(const std::string& text) {
  VersionNoticeHandler handler;
  {
    std::lock_guard lock(g_notice_mutex);
    // Copied so that the call runs outside the lock: std::mutex is not recursive, and a handler
    // may itself install another one.
    handler = g_notice_handler;
  }
  if (handler)
    handler(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

int MapOsVersionCode(const WindowsVersionFields& f, bool* unknown_nt5_minor) {
  if (unknown_nt5_minor)
    *unknown_nt5_minor = false;
  switch (f.platform_id) {
    case WindowsVersionFields::kWin32s:
      return 1;
    case WindowsVersionFields::kWindows9x:
      return MapWindows9x(f);
    case WindowsVersionFields::kWindowsNt:
      if (f.major == 5)
        return MapNt5(f, unknown_nt5_minor);
      if (f.major == 6)
        return MapNt6(f);
      // Major 4 and major 10 alike end here.
      return 5;
    default:
      return 0;
  }
}

int GetOSVersionCode() {
  const WindowsVersionFields fields = platform::CurrentWindowsVersionProvider().Fields();
  bool unknown_minor = false;
  const int code = MapOsVersionCode(fields, &unknown_minor);
  if (unknown_minor)
    ShowVersionNotice("Version : " + std::to_string(fields.minor));
  return code;
}

int GetOSVersionCodeSilent() {
  return MapOsVersionCode(platform::CurrentWindowsVersionProvider().Fields());
}

ScopedVersionNoticeHandler::ScopedVersionNoticeHandler(VersionNoticeHandler handler) {
  std::lock_guard lock(g_notice_mutex);
  // The replaced handler is kept for the destructor, so scopes must end in reverse order: ending A
  // before a later B would let B put A's handler back after A is gone.
  previous_ = std::exchange(g_notice_handler, std::move(handler));
}

ScopedVersionNoticeHandler::~ScopedVersionNoticeHandler() {
  std::lock_guard lock(g_notice_mutex);
  g_notice_handler = std::move(previous_);
}

}  // namespace velmora::base
