// A stand-in for the SDK facade under the remote-input provider: it records which of its own
// bodies ran and hands out a control connection that records lock-key frames instead of sending.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "JXSClientSDK/JXPClient/CmdClient.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpFacade.h"

// Frames can come from the provider's timer thread while the test thread reads them, so sent_ is
// touched only with mutex_ held.
class RecordingCmdClient : public CmdClient {
 public:
  bool supports_lock_key_leds = true;

  // Copies the bytes, so the caller's buffer may go away afterwards, and reports the full length:
  // a send does not fail here.
  int SendCommandData(const uint8_t* data, size_t length, int, bool) override {
    std::lock_guard lock(mutex_);
    sent_.emplace_back(data, data + length);
    return static_cast<int>(length);
  }
  bool SupportsLockKeyLeds() override { return supports_lock_key_leds; }

  // Hands over the list and empties it under one lock, so a frame that arrives meanwhile waits for
  // the next call, neither lost nor returned twice.
  std::vector<std::vector<uint8_t>> TakeSent() {
    std::lock_guard lock(mutex_);
    return std::exchange(sent_, {});
  }
  size_t SentCount() {
    std::lock_guard lock(mutex_);
    return sent_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> sent_;
};

// Tests set the result fields beforehand and read back what the setters stored. Getters and
// setters leave no entry in calls, so a test can compare that list exactly.
class FakeFacade : public QzRdpFacade {
 public:
  RecordingCmdClient client;
  int login_result = 0;
  int start_result = 0;
  int state = 0;
  int capture_screen = 0;
  int sidebar = 0;
  int pointer_type = 20;
  std::vector<std::string> calls;  // facade bodies in the order they ran
  Logger* logger = nullptr;

  int LoginImpl(bool, velmora::platform::Ipv4Net, const std::string&, const std::string&) override {
    calls.push_back("LoginImpl");
    return login_result;
  }
  int Logout() override {
    calls.push_back("Logout");
    return 0;
  }
  int StartPlayImage(int position) override {
    // The position is written in decimal: 0x80 is recorded as "StartPlayImage 128".
    calls.push_back("StartPlayImage " + std::to_string(position));
    return start_result;
  }
  int StopPlayImage() override {
    calls.push_back("StopPlayImage");
    return 0;
  }
  int PausePlayImage() override {
    calls.push_back("PausePlayImage");
    return 0;
  }
  int GetState() override { return state; }
  int GetErrorCode() override { return 0; }
  CmdClient* GetCmdClient() override { return &client; }
  int GetCaptureScreen() override { return capture_screen; }
  int SetSidebar(uint8_t value) override { return sidebar = value; }
  int SetPointInputType(int type) override { return pointer_type = type; }
  Logger* GetLogger() override { return logger; }
  int OnKeyboardCommand(std::span<const uint8_t>) override { return Record("OnKeyboardCommand"); }
  int OnMouseCommand(std::span<const uint8_t>) override { return Record("OnMouseCommand"); }
  int OnTouchEvent(int, int, int, int) override { return Record("OnTouchEvent"); }
  int OnStringInput(std::span<const uint8_t>) override { return Record("OnStringInput"); }

 private:
  int Record(const char* name) {
    calls.push_back(name);
    return -1;
  }
};

// Receiver records as they arrive.
inline std::vector<uint8_t> KeyRecord(uint16_t type, uint16_t code, int32_t value) {
  // Type, code and value sit at offsets 8, 10 and 12, low byte first; the rest stays zero.
  // KeyRecord(1, 103, 1) holds 01 00 67 00 01 00 00 00 from offset 8.
  std::vector<uint8_t> record(19, 0);
  record[8] = static_cast<uint8_t>(type);
  record[9] = static_cast<uint8_t>(type >> 8);
  record[10] = static_cast<uint8_t>(code);
  record[11] = static_cast<uint8_t>(code >> 8);
  // Shifted as unsigned, a negative value gives its two's complement bytes: -2 becomes FE FF FF
  // FF.
  for (int i = 0; i < 4; ++i)
    record[12 + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  return record;
}

// A string-input record: the unit count in host order (as the reader leaves it), the text
// length, then the UTF-16LE units.
inline std::vector<uint8_t> StringRecord(const std::u16string& text, uint16_t count) {
  // The count is the caller's and is not checked against the text, so a test can claim more or
  // fewer units than follow: u"abc" with 100 claims 100 units but carries three, with a length of
  // 6.
  std::vector<uint8_t> record(16, 0);
  std::memcpy(record.data(), &count, 2);
  const uint16_t bytes = static_cast<uint16_t>(text.size() * 2);
  std::memcpy(record.data() + 2, &bytes, 2);
  for (char16_t unit : text) {
    record.push_back(static_cast<uint8_t>(unit));
    record.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return record;
}
