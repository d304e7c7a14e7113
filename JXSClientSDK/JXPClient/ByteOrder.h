// Multi-byte numbers written and read byte by byte in the order a format states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Stores and loads 16- and 32-bit numbers by shifting bytes, so the result does not depend on the
// host's byte order. The Put functions overwrite bytes already in the vector and do not grow it,
// so the caller sizes it first.
inline void PutBE16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value);
}

inline void PutBE32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline void PutLE16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint16_t GetBE16(const uint8_t* in) {
  return static_cast<uint16_t>((in[0] << 8) | in[1]);
}

inline uint32_t GetBE32(const uint8_t* in) {
  // Widened to uint32_t first: a byte of 0x80 or more shifted by 24 would not fit a signed int.
  return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
}

inline uint16_t GetLE16(const uint8_t* in) {
  return static_cast<uint16_t>(in[0] | (in[1] << 8));
}
