// The Wi-Fi services the program uses: list access points, read a stored key, join a network,
// name the network in use, remove a profile the program made, and say whether a Wi-Fi service
// manages the card. CWlanJoin is the object the program holds; the work is done by a backend
// (NetworkManager where it runs, a scripted one in tests).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

// Authentication types, as GetAvailableNetworkAuth reports them: 3 to 5 count as WPA, 6 and 7
// as WPA2, anything else as WEP or open.
enum WlanAuth {
  kWlanAuthUnknown = 0,
  kWlanAuthOpen = 1,
  kWlanAuthSharedKey = 2,  // WEP
  kWlanAuthWpa = 3,
  kWlanAuthWpaPsk = 4,
  kWlanAuthWpaNone = 5,
  kWlanAuthRsna = 6,  // WPA2 enterprise
  kWlanAuthRsnaPsk = 7,
};

struct SAPInfo {
  std::string ssid;
  std::string interface_text;  // passed back as the first argument of the calls below
  int signal_quality = 0;      // 0..100
  int secured = 0;             // non-zero when a key is needed
};

class APList {
 public:
  unsigned size() const { return static_cast<unsigned>(entries_.size()); }
  SAPInfo operator[](int index) const { return entries_.at(static_cast<size_t>(index)); }
  void Clear() { entries_.clear(); }
  void Add(SAPInfo info) { entries_.push_back(std::move(info)); }

 private:
  std::vector<SAPInfo> entries_;
};

class WlanBackend {
 public:
  virtual ~WlanBackend() = default;
  virtual int ListAP(APList& list, int flags) = 0;
  virtual int GetAvailableNetworkAuth(const std::string& interface_text,
                                      const std::string& ssid) = 0;
  virtual std::string GetWEPKey(const std::string& interface_text, const std::string& ssid) = 0;
  // < 0 failed, 0 done, > 0 connection started. Auth 0: the network's stored profile.
  virtual int WlanJoin(const std::string& interface_text, const std::string& ssid,
                       const std::string& key, int auth) = 0;
  virtual std::string GetCurrrentWlanJoinName() = 0;
  virtual int DeleteFixProfile(const std::string& first, const std::string& second) = 0;
  // < 0: no usable Wi-Fi service.
  virtual int GetWZCServiceStatus() = 0;
  // < 0 error, 0 the service does not manage the card, > 0 it does.
  virtual int GetWZCServiceWindowsSetting(int flags) = 0;
};

// This system's backend: NetworkManager. The composition root makes it and hands it on.
std::shared_ptr<WlanBackend> DefaultWlanBackend();

class CWlanJoin {
 public:
  explicit CWlanJoin(std::shared_ptr<WlanBackend> backend) : backend_(std::move(backend)) {}

  int ListAP(APList& list, int flags) { return backend_->ListAP(list, flags); }
  int GetAvailableNetworkAuth(const std::string& interface_text, const std::string& ssid) {
    return backend_->GetAvailableNetworkAuth(interface_text, ssid);
  }
  std::string GetWEPKey(const std::string& interface_text, const std::string& ssid) {
    return backend_->GetWEPKey(interface_text, ssid);
  }
  int WlanJoin(const std::string& interface_text, const std::string& ssid, const std::string& key,
               int auth) {
    return backend_->WlanJoin(interface_text, ssid, key, auth);
  }
  std::string GetCurrrentWlanJoinName() { return backend_->GetCurrrentWlanJoinName(); }
  int DeleteFixProfile(const std::string& first, const std::string& second) {
    return backend_->DeleteFixProfile(first, second);
  }
  int GetWZCServiceStatus() { return backend_->GetWZCServiceStatus(); }
  int GetWZCServiceWindowsSetting(int flags) {
    return backend_->GetWZCServiceWindowsSetting(flags);
  }

 private:
  std::shared_ptr<WlanBackend> backend_;
};

}  // namespace velmora::platform
