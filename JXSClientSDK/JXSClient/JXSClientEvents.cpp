// The receiver events' default behaviour: the application overrides what it wants to see.
#include "JXSClientSDK/JXSClient/JXSClient.h"

void JXSClient::OnStartPlayImage(const uint8_t*) {}

void JXSClient::OnStopPlayImage(const uint8_t*) {}

int JXSClient::OnChangeValue(const uint8_t*, const uint8_t*) {
  return 0;
}

void JXSClient::OnDeviceNotice(const uint8_t*) {}

void JXSClient::OnStopVideo(const uint8_t*) {}

void JXSClient::OnRelayCommand(const uint8_t*) {}

void JXSClient::OnKeyboardCommand(const uint8_t*) {}

void JXSClient::OnMouseCommand(const uint8_t*) {}

int JXSClient::OnAbsoluteMouse(uint16_t, uint16_t) {
  return 0;
}

void JXSClient::OnTouchEvent(int, int, int, int) {}

void JXSClient::OnSidebar(uint8_t) {}

void JXSClient::OnStringInput(const uint8_t*) {}

void JXSClient::OnForwardMessage(uint32_t, uint32_t, const uint8_t*, bool) {}

void JXSClient::OnConnectClose() {}

void JXSClient::OnSendIBError() {}
