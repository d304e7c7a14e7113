// The Windows version the program's version-dependent choices are made for. This system is not
// Windows: the provider answers with the fields of Windows 7, so every such choice takes its
// modern branch; tests install other versions. Changes to the system itself (the firewall
// component) look at HostWindowsVersion() instead, which matches no Windows version.
#pragma once

#include <string>

namespace velmora::platform {

struct WindowsVersionFields {
  static constexpr int kWin32s = 0;
  static constexpr int kWindows9x = 1;
  static constexpr int kWindowsNt = 2;
  static constexpr int kNotWindows = -1;
  static constexpr int kWorkstation = 1;
  static constexpr int kDomainController = 2;
  static constexpr int kServer = 3;
  static constexpr unsigned kSuiteStorageServer = 0x2000;

  int platform_id = kNotWindows;
  int major = 0;
  int minor = 0;
  int build = 0;
  std::string service_pack;  // "Service Pack 1", ... or ""
  int product_type = kWorkstation;
  unsigned suite_mask = 0;
  bool server_r2 = false;  // the system metric that marks Server 2003 R2
};

WindowsVersionFields Windows7Fields();
// This system, as version fields: platform kNotWindows.
WindowsVersionFields HostWindowsVersion();

class WindowsVersionProvider {
 public:
  virtual ~WindowsVersionProvider() = default;
  virtual WindowsVersionFields Fields() const = 0;
};

// The provider in use: Windows 7 unless a test installed another.
const WindowsVersionProvider& CurrentWindowsVersionProvider();

// Installs a provider for the lifetime of the object (tests).
class ScopedWindowsVersionProvider {
 public:
  explicit ScopedWindowsVersionProvider(const WindowsVersionProvider& provider);
  ~ScopedWindowsVersionProvider();
  ScopedWindowsVersionProvider(const ScopedWindowsVersionProvider&) = delete;
  ScopedWindowsVersionProvider& operator=(const ScopedWindowsVersionProvider&) = delete;

 private:
  const WindowsVersionProvider* previous_;
};

// A provider that answers fixed fields.
class FixedWindowsVersion final : public WindowsVersionProvider {
 public:
  explicit FixedWindowsVersion(WindowsVersionFields fields) : fields_(std::move(fields)) {}
  WindowsVersionFields Fields() const override { return fields_; }

 private:
  WindowsVersionFields fields_;
};

}  // namespace velmora::platform
