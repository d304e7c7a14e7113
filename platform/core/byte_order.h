// Multi-byte numbers written and read byte by byte in the order a format states (whatever the
// host's order), and bytes shown as hexadecimal text. Header-only: the wire-format libraries
// below the SDK use it without linking the platform library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::platform {

// ---- writing into a buffer at an offset (the caller sized it) ----

inline void PutBE16(std::span<uint8_t> out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value);
}

inline void PutBE32(std::span<uint8_t> out, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i)
    out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline void PutLE16(std::span<uint8_t> out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLE32(std::span<uint8_t> out, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i)
    out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// ---- appending to a growing buffer ----

inline void AppendBE16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

inline void AppendBE32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

// ---- reading (the caller checked that the bytes are there) ----

inline uint16_t GetBE16(const uint8_t* in) {
  return static_cast<uint16_t>((in[0] << 8) | in[1]);
}

inline uint32_t GetBE32(const uint8_t* in) {
  return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
}

inline uint16_t GetLE16(const uint8_t* in) {
  return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

inline uint32_t GetLE32(const uint8_t* in) {
  return uint32_t{in[0]} | (uint32_t{in[1]} << 8) | (uint32_t{in[2]} << 16) |
         (uint32_t{in[3]} << 24);
}

// ---- hexadecimal text ----

enum class HexCase { kUpper, kLower };

// Appends the two digits of one byte.
inline void AppendHexByte(std::string& out, uint8_t byte, HexCase letters = HexCase::kUpper) {
  const char* digits = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

// Two digits per byte, no separators.
inline std::string HexText(std::span<const uint8_t> bytes, HexCase letters = HexCase::kUpper) {
  std::string text;
  text.reserve(2 * bytes.size());
  for (const uint8_t byte : bytes)
    AppendHexByte(text, byte, letters);
  return text;
}

}  // namespace velmora::platform
