// The SDK object of one receiver as the main window uses it: the facade plus the per-receiver
// data the window reads, and the link to the window that its events are posted to. The event
// bridge's SDK subclass takes this place when it is built; until then this is that seam.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "platform/core/clock.h"
#include "platform/net/interfaces.h"

namespace velmora::app {

class CQZinMainDlg;

class MainWindowClient : public JXSClient {
 public:
  MainWindowClient() = default;
  // The connections end first, so no callback reaches an object that is going.
  ~MainWindowClient() override { ShutdownConnections(); }
  // The window its events go to (null: none, events are dropped). Cleared first when the window
  // goes, so no event can reach a window being torn down.
  void SetOwner(CQZinMainDlg* owner, const char* owner_class);
  CQZinMainDlg* Owner() const { return owner_.load(); }

  std::string m_strLoginCode;
  std::string m_strUserName;
  std::string m_strDeviceName;
  std::string m_strDeviceName2;
  uint8_t m_bMediaSupported = 0;
  uint8_t m_bSplitAllowed = 1;
  uint8_t m_bPowerOn = 0;
  uint8_t m_bSourceSet = 0;
  uint8_t m_bNoCodeNeeded = 0;
  uint32_t m_dwReceiverIp = 0;

 private:
  std::atomic<CQZinMainDlg*> owner_{nullptr};
};

// Makes the window's SDK objects, knowing the receivers' ports and the clock.
struct SdkClientFactory {
  std::vector<uint16_t> control_ports;
  std::vector<uint16_t> image_ports;
  // The ports a receiver search broadcasts to, and the networks it broadcasts on (null: this
  // machine's).
  uint16_t discovery_low_port = 1047;
  uint16_t discovery_high_port = 1049;
  // How long a search listens for answers.
  int discovery_timeout_s = 5;
  platform::NetworkInterfaces* interfaces = nullptr;
  platform::Clock* clock = nullptr;
  // Tests give their own objects; empty makes plain ones with the ports above.
  std::function<std::unique_ptr<MainWindowClient>()> make;

  std::unique_ptr<MainWindowClient> Create() const;
};

}  // namespace velmora::app
