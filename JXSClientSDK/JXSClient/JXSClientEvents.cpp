// The receiver events' default behaviour: the application overrides what it wants to see. Remote
// input first drops the receiver's pre-buffer; keyboard records also carry the absolute pointer.
#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "platform/core/byte_order.h"

using velmora::platform::GetLE16;
using velmora::platform::GetLE32;

namespace {

// The receiver's input-event record: seconds, microseconds, type, code, value (little-endian).
constexpr size_t kInputEventSize = 16;
constexpr uint16_t kTypeAbsolute = 3;
constexpr int kNoHalfPending = 2;
// Both halves are known: every further half moves the pointer at once (a receiver sends only the
// axis that changed).
constexpr int kBothHalvesKnown = 3;

}  // namespace

void JXSClient::SwitchToLowLatency() {
  if (m_pCmdClient->SupportsPreBufChange() && m_pIBClient->IsConnected()) {
    m_pIBClient->SetAckWindow(2);
    m_pCmdClient->SetPreBufTime(0, false, false);
  }
}

void JXSClient::HandleAbsoluteInput(std::span<const uint8_t> input_event) {
  if (input_event.size() < kInputEventSize)
    return;
  const uint16_t type = GetLE16(&input_event[8]);
  const uint16_t code = GetLE16(&input_event[10]);
  if (type != kTypeAbsolute || code > 1)
    return;
  const auto half = static_cast<uint16_t>(GetLE32(&input_event[12]));
  (code == 0 ? m_nAbsX : m_nAbsY) = half;
  const int pending = m_nAbsState.load();
  if (pending == kNoHalfPending) {
    m_nAbsState = code;
    return;
  }
  OnAbsoluteMouse(m_nAbsX.load(), m_nAbsY.load());
  if (pending != kBothHalvesKnown && pending != code)
    m_nAbsState = kBothHalvesKnown;
}

void JXSClient::OnStartPlayImage(const uint8_t*) {}

void JXSClient::OnStopPlayImage(const uint8_t*) {}

int JXSClient::OnChangeValue(const uint8_t*, const uint8_t*) {
  return 0;
}

void JXSClient::OnDeviceNotice(const uint8_t*) {}

int JXSClient::OnRelayCommand(std::span<const uint8_t>) {
  return -1;
}

int JXSClient::OnKeyboardCommand(std::span<const uint8_t> input_event) {
  SwitchToLowLatency();
  HandleAbsoluteInput(input_event);
  return -1;
}

int JXSClient::OnMouseCommand(std::span<const uint8_t>) {
  SwitchToLowLatency();
  return -1;
}

int JXSClient::OnAbsoluteMouse(int, int) {
  return 0;
}

int JXSClient::OnTouchEvent(int, int, int, int) {
  SwitchToLowLatency();
  return -1;
}

void JXSClient::OnSidebar(uint8_t) {}

int JXSClient::OnStringInput(std::span<const uint8_t>) {
  SwitchToLowLatency();
  return -1;
}

void JXSClient::OnForwardMessage(uint32_t, uint32_t, const uint8_t*, bool) {}

void JXSClient::OnConnectClose() {}

void JXSClient::OnSendIBError() {}
