// The firewall-policy interface the exceptions component drives: one session on the current
// profile of the firewall, with one method per call so a failure is reported by the step that
// failed. Entries being built (a new application or port) are held by the session until added.
#pragma once

#include <string>

#include "firewall/hresult.h"

namespace velmora::firewall {

inline constexpr int kProtocolTcp = 6;
inline constexpr int kProtocolUdp = 17;

class FirewallPolicy {
 public:
  virtual ~FirewallPolicy() = default;

  // Threading set-up around each step: kChangedMode counts as success without a later
  // Uninitialize.
  virtual HResult InitializeCom() = 0;
  virtual void UninitializeCom() = 0;

  // Opening the current profile: the firewall manager, its local policy, the current profile.
  virtual HResult CreateManager() = 0;
  virtual HResult GetLocalPolicy() = 0;
  virtual HResult GetCurrentProfile() = 0;
  virtual void ReleaseProfile() = 0;

  // Authorised applications of the profile.
  virtual HResult GetAuthorizedApplications() = 0;
  // kNotFound (or any failure) when no entry has this image path.
  virtual HResult FindApplication(const std::string& image_path) = 0;
  virtual HResult GetApplicationEnabled(const std::string& image_path, bool* enabled) = 0;
  virtual HResult NewApplication() = 0;
  virtual HResult PutApplicationImageFileName(const std::string& image_path) = 0;
  virtual HResult PutApplicationName(const std::string& name) = 0;
  virtual HResult AddApplication() = 0;

  // Globally open ports of the profile.
  virtual HResult GetGloballyOpenPorts() = 0;
  virtual HResult FindOpenPort(int port, int protocol) = 0;
  virtual HResult GetOpenPortEnabled(int port, int protocol, bool* enabled) = 0;
  virtual HResult NewOpenPort() = 0;
  virtual HResult PutPortNumber(int port) = 0;
  virtual HResult PutPortProtocol(int protocol) = 0;
  virtual HResult PutPortName(const std::string& name) = 0;
  virtual HResult AddOpenPort() = 0;
};

}  // namespace velmora::firewall
