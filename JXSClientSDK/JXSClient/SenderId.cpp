/*
 * Lays out the sender record, with the key at bytes 8 to 11, and sends it on a socket.
 */
#include "JXSClientSDK/JXSClient/SenderId.h"

#include <cstring>

#include "platform/net/socket.h"

std::array<uint8_t, kSenderIdSize> BuildSenderId(const uint8_t key[4]) {
  std::array<uint8_t, kSenderIdSize> record{};
  // Eight bytes leave out the literal's terminating zero.
  std::memcpy(record.data(), "SenderId", 8);
  std::memcpy(record.data() + 8, key, 4);
  return record;
}

void SendSenderId(const uint8_t key[4], int fd) {
  const auto record = BuildSenderId(key);
  velmora::platform::SendBytes(fd, record.data(), record.size(), 0);
}
