/*
 * Converts IPv4 addresses between dotted text, four octets and a 32-bit value in network byte
 * order.
 */
#include "platform/net/ipv4.h"

#include <arpa/inet.h>

#include <cstring>

namespace velmora::platform {

std::optional<Ipv4Net> ParseIpv4(std::string_view dotted) {
  if (dotted.size() > 15)
    return std::nullopt;
  char text[16] = {};
  std::memcpy(text, dotted.data(), dotted.size());
  in_addr address{};
  if (inet_pton(AF_INET, text, &address) != 1)
    return std::nullopt;
  return address.s_addr;
}

std::string FormatIpv4(Ipv4Net address) {
  in_addr in{};
  in.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

Ipv4Net MakeIpv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t bytes[4] = {a, b, c, d};
  Ipv4Net address;
  std::memcpy(&address, bytes, 4);
  return address;
}

}  // namespace velmora::platform
