// The facade operations the remote-input provider extends or asks: the SDK facade's own bodies,
// which the provider calls before or after its own work.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/net/ipv4.h"

class CmdClient;
class Logger;

class QzRdpFacade {
 public:
  virtual ~QzRdpFacade() = default;

  virtual int LoginImpl(bool supervisor, velmora::platform::Ipv4Net address,
                        const std::string& user, const std::string& login_code) = 0;
  virtual int Logout() = 0;
  virtual int StartPlayImage(int position) = 0;
  virtual int StopPlayImage() = 0;
  virtual int PausePlayImage() = 0;
  virtual int GetState() = 0;
  virtual int GetErrorCode() = 0;
  // The control connection (also while disconnected).
  virtual CmdClient* GetCmdClient() = 0;
  // Which screen is captured: 0 the primary screen, n display device n - 1.
  virtual int GetCaptureScreen() = 0;
  virtual int SetSidebar(uint8_t sidebar) = 0;
  virtual int SetPointInputType(int type) = 0;
  virtual Logger* GetLogger() = 0;

  // The default input behaviour (low-latency switch; absolute-pointer assembly for keyboard
  // records). Each payload as it arrived.
  virtual int OnKeyboardCommand(std::span<const uint8_t> record) = 0;
  virtual int OnMouseCommand(std::span<const uint8_t> packet) = 0;
  virtual int OnTouchEvent(int id, int x, int y, int state) = 0;
  virtual int OnStringInput(std::span<const uint8_t> record) = 0;
};
