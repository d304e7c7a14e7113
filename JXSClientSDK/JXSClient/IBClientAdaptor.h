// The facade's image-block connection: a lost connection is rebuilt once per 30 s; a second loss
// within that time (or a failed rebuild) stops the stream and tells the facade.
#pragma once

#include <atomic>
#include <cstdint>

#include "JXSClientSDK/JXSClient/IBClient.h"

class JXSClient;

class IBClientAdaptor : public IBClient {
 public:
  static constexpr uint64_t kReconnectIntervalMs = 30000;

  explicit IBClientAdaptor(JXSClient* client);
  ~IBClientAdaptor() override;

  // Ends the connection's threads (the facade calls it before its members go).
  void Shutdown() { ShutdownThreads(); }

 protected:
  void OnConnectClose() override;

 private:
  bool ReconnectAllowed();

  // Clock time of the last successful reconnection; none yet until the flag is set.
  std::atomic<uint64_t> m_LastReconnectMs{0};
  std::atomic<bool> m_bReconnected{false};
  JXSClient* m_pClient;
};
