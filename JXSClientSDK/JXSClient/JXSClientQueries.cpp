// The smaller receiver requests: status, sender count, named values, forwarded messages, hiding
// the picture.
#include <cstring>
#include <string>

#include "JXSClientSDK/JXSClient/JXSClient.h"

int JXSClient::GetDeviceStatus(uint8_t status[2]) {
  ApiLock lock(*this);
  // The result 0 for a busy facade leaves the status bytes untouched, so they hold whatever the
  // caller put there.
  if (IsBusy())
    return SetError(0);
  m_pCmdClient->GetDeviceStatus(status);
  return PassError(*m_pCmdClient);
}

int JXSClient::GetSenderCount() {
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  // Checked first, so that an older receiver is never sent a request it does not support.
  if (!m_pCmdClient->SupportsSenderCount())
    return SetError(SDK_E_RECEIVER_TOO_OLD, "GetSenderCount");
  m_pCmdClient->GetSenderCount();
  return PassError(*m_pCmdClient);
}

int JXSClient::GetValue(const uint8_t name[32], uint8_t value[32], int timeout_s) {
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  m_pCmdClient->GetValue(name, value, timeout_s);
  return PassError(*m_pCmdClient);
}

int JXSClient::ChangeValue(const uint8_t name[32], const uint8_t value[32], int timeout_s) {
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  // Here 0 means the receiver did not make the change, without a command error; it is reported
  // with both texts. Any other answer goes through PassError.
  if (m_pCmdClient->ChangeValue(name, value, timeout_s) != 0)
    return PassError(*m_pCmdClient);
  auto text = [](const uint8_t* field) {
    // A field may fill all 32 bytes without a terminator, so the length is bounded: "abc" followed
    // by a zero byte gives 3 characters.
    return std::string(reinterpret_cast<const char*>(field),
                       strnlen(reinterpret_cast<const char*>(field), 32));
  };
  return SetError(SDK_E_CHANGE_VALUE, text(name), text(value));
}

int JXSClient::ForwardMessage(uint32_t id, uint32_t size, const uint8_t* data, std::string* reply) {
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  if (!m_pCmdClient->SupportsForwardMessage())
    return SetError(SDK_E_RECEIVER_TOO_OLD, "ForwardMessage");
  Bytes answer;
  m_pCmdClient->ForwardMessage(id, size, data, &answer, false);
  // Once the command was sent, the reply is overwritten even if it failed; the early returns above
  // leave it alone. A null reply discards the answer.
  if (reply)
    reply->assign(answer.begin(), answer.end());
  return PassError(*m_pCmdClient);
}

int JXSClient::ForwardMessageNoReply(uint32_t id, uint32_t size, const uint8_t* data) {
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  if (!m_pCmdClient->SupportsForwardMessage())
    return SetError(SDK_E_RECEIVER_TOO_OLD, "ForwardMessage");
  // The command takes an answer buffer in this mode too; its content is discarded.
  Bytes scratch;
  m_pCmdClient->ForwardMessage(id, size, data, &scratch, true);
  return PassError(*m_pCmdClient);
}

int JXSClient::ForwardMessageStr(uint32_t id, const std::string& data, std::string* reply) {
  // The length comes from size(), so zero bytes inside the text are forwarded as well.
  return ForwardMessage(id, static_cast<uint32_t>(data.size()),
                        reinterpret_cast<const uint8_t*>(data.data()), reply);
}

int JXSClient::HideScreen() {
  QZ_LOG(Log(), LOG_INFO, "HideScreen %d", IsBusy() ? 1 : 0);
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  if (GetState() == SDK_STATE_DISCONNECTED)
    return SetError(SDK_E_DISCONNECTED);
  const int answer = m_pCmdClient->HideScreen(PLAY_POSITION_FULL);
  if (answer < 0)
    return PassError(*m_pCmdClient);
  // A zero answer is a refusal without an error code and gets its own error; positive answers are
  // flattened to 0.
  return SetError(answer == 0 ? SDK_E_HIDE_SCREEN : 0);
}
