/*
 * Answers which Windows version applies through one process-wide provider pointer; while it is
 * null, a Windows 7 provider built on first use answers. Scoped objects swap the pointer and put
 * the old one back.
 */
#include "platform/system/windows_version.h"

#include <atomic>

namespace velmora::platform {
namespace {

const FixedWindowsVersion& DefaultProvider() {
  static const FixedWindowsVersion provider(Windows7Fields());
  return provider;
}

std::atomic<const WindowsVersionProvider*> g_provider{nullptr};

}  // namespace

WindowsVersionFields Windows7Fields() {
  WindowsVersionFields f;
  f.platform_id = WindowsVersionFields::kWindowsNt;
  f.major = 6;
  f.minor = 1;
  f.build = 7601;
  f.service_pack = "Service Pack 1";
  f.product_type = WindowsVersionFields::kWorkstation;
  return f;
}

WindowsVersionFields HostWindowsVersion() {
  return WindowsVersionFields{};
}

const WindowsVersionProvider& CurrentWindowsVersionProvider() {
  const WindowsVersionProvider* p = g_provider.load(std::memory_order_acquire);
  return p ? *p : DefaultProvider();
}

// Only the address is kept, so the provider must outlive this object. Nested objects must end in
// reverse order, or an outdated pointer is put back.
ScopedWindowsVersionProvider::ScopedWindowsVersionProvider(const WindowsVersionProvider& provider)
    : previous_(g_provider.exchange(&provider, std::memory_order_acq_rel)) {}

ScopedWindowsVersionProvider::~ScopedWindowsVersionProvider() {
  g_provider.store(previous_, std::memory_order_release);
}

}  // namespace velmora::platform
