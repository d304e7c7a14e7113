// The facade's control connection: passes the receiver's events to the facade's callbacks,
// turns the loss of the connection into a logout, and restarts image streams that have run for
// three hours so the receiver's picture stays in step.
#pragma once

#include "JXSClientSDK/JXPClient/CmdClient.h"

class JXSClient;

class CmdClientAdaptor : public CmdClient {
 public:
  // Image streams are restarted after this long.
  static constexpr uint64_t kResyncAfterMs = 10800000;

  explicit CmdClientAdaptor(JXSClient* client);
  ~CmdClientAdaptor() override;

  // Ends the connection's threads (the facade calls it before its members go).
  void Shutdown() { ShutdownClient(); }

  int OnStartPlayImage(const Bytes& payload) override;
  int OnStopPlayImage(const Bytes& payload) override;
  int OnChangeValue(const uint8_t name[32], const uint8_t value[32]) override;
  int OnDeviceNotice(const Bytes& payload) override;
  int OnStopVideo(uint8_t reason, const std::string& url, const uint8_t status[4]) override;
  int OnRefreshScreen(const Bytes& payload) override;
  int OnRelayCommand(const Bytes& payload) override;
  int OnKeyboardCommand(const Bytes& payload) override;
  int OnMouseCommand(const Bytes& payload) override;
  void OnTouchEvent(int id, int x, int y, int state) override;
  int OnStringInput(const Bytes& payload) override;
  void OnForwardMessage(uint32_t id, uint32_t size, const uint8_t* data, Bytes* reply) override;
  int OnSidebar(const Bytes& payload) override;
  void OnAliveTick() override;

 protected:
  void OnConnectClose() override;

 private:
  // Tells the receiver that the sender plays the ended media again.
  void SendRepeatAck();
  bool ResyncDue();

  JXSClient* m_pClient;
};
