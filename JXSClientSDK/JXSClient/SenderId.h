// The record that tells a receiver which logged-in sender an image connection belongs to: 32
// raw bytes without a frame prefix, "SenderId", the receiver's key, then zeros.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kSenderIdSize = 32;

std::array<uint8_t, kSenderIdSize> BuildSenderId(const uint8_t key[4]);
// Sends the record on the socket in one call; the result is not reported (the receiver decides
// what to do with a connection whose key it does not know).
void SendSenderId(const uint8_t key[4], int fd);
