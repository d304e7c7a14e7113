// IPv4 addresses as 32-bit values in network byte order, the form the wire and the socket layer
// use, with conversions to and from dotted text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// Network byte order (the first octet in the lowest-addressed byte).
using Ipv4Net = uint32_t;

// "a.b.c.d" to an address; nullopt for anything else.
std::optional<Ipv4Net> ParseIpv4(std::string_view dotted);
std::string FormatIpv4(Ipv4Net address);
// Builds an address from its four octets, first octet first.
Ipv4Net MakeIpv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

inline constexpr Ipv4Net kIpv4Any = 0;
// The platform's value for "no address" (what parsing an empty or malformed text gives in the
// socket library's own conversion): all bits set.
inline constexpr Ipv4Net kIpv4None = 0xFFFFFFFF;

}  // namespace velmora::platform
