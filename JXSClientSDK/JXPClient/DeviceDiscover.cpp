// Receiver discovery by UDP broadcast on every local IPv4 network.
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "JXSClientSDK/JXPClient/CmdClient.h"
#include "JXSClientSDK/JXPClient/TimedWait.h"
#include "platform/core/message_pump.h"
#include "platform/net/socket.h"

namespace net = velmora::platform;

namespace {

constexpr uint64_t kProbeIntervalMs = 500;
constexpr size_t kMaxWatchedSockets = 64;
constexpr size_t kRecordSize = sizeof(DeviceRecord);

// Pairs a bound socket with its port, because probes go to the same port number they are sent from
// and the log names it.
struct ProbeSocket {
  net::Socket socket;
  uint16_t port;
};

}  // namespace

// Binds a UDP socket for each usable port in the range, then alternates between broadcasting the
// probe and collecting answers until the time-out, the stop flag or, with `first_only`, the first
// accepted record. Running out of time is not an error: the result is 0 even when nothing
// answered, so callers must look at `found`.
int CmdClient::DeviceDiscover(std::vector<DeviceRecord>* found, const std::atomic<bool>* stop,
                              bool first_only, uint16_t low_port, uint16_t high_port,
                              int timeout_s) {
  QZ_LOG(Log(), LOG_DEBUG, "DeviceDiscover %d %hu %hu %d", first_only ? 1 : 0, low_port, high_port,
         timeout_s);
  std::vector<ProbeSocket> sockets;
  // The counter is wider than a port: with `high_port` 65535 a uint16_t would wrap to 0 and the
  // loop would never end.
  for (uint32_t port = low_port; port <= high_port; ++port) {
    net::Socket sock(net::OpenUdpSocket());
    if (!sock.valid())
      return SetError(sock.Release());
    if (net::SetIntOption(sock.fd(), SOL_SOCKET, SO_BROADCAST, 1) < 0) {
      QZ_LOG(Log(), LOG_CRIT, "DeviceDiscover setsockopt(SO_BROADCAST) failed %d", errno);
      // A port that cannot be set up is skipped; discovery fails only when no port in the range is
      // left.
      continue;
    }
    // Lets a receiver on this machine (the test receiver) share the discovery port.
    net::SetIntOption(sock.fd(), SOL_SOCKET, SO_REUSEADDR, 1);
    if (net::BindIpv4(sock.fd(), net::kIpv4Any, static_cast<uint16_t>(port)) < 0) {
      QZ_LOG(Log(), LOG_WARN, "DeviceDiscover bind port# %hu failed %d",
             static_cast<uint16_t>(port), errno);
      continue;
    }
    sockets.push_back({std::move(sock), static_cast<uint16_t>(port)});
  }
  if (sockets.empty()) {
    char range[32];
    std::snprintf(range, sizeof range, "[%u, %u]", low_port, high_port);
    return SetError(SDK_E_UDP_PORT_RANGE, range);
  }

  std::set<net::Ipv4Net> targets = {interfaces_->LimitedBroadcast()};
  std::set<net::Ipv4Net> masks;
  std::vector<net::Ipv4InterfaceAddress> local;
  if (interfaces_->List(&local) == 0) {
    for (const auto& item : local) {
      if (item.netmask == 0)
        continue;
      masks.insert(item.netmask);
      targets.insert(item.address | ~item.netmask);
    }
  }
  for (net::Ipv4Net target : targets)
    QZ_LOG(Log(), LOG_DEBUG, "DeviceDiscover candidate broadcast subnet: %s",
           net::FormatIpv4(target).c_str());
  // Cleared only once sockets exist, so the earlier error returns leave the caller's list
  // untouched.
  found->clear();

  auto& clock = GetClock();
  const auto start = clock.Now();
  uint64_t last_send_ms = 0;
  size_t turn = 0;
  std::set<net::Ipv4Net> answered;
  const size_t watched = std::min(sockets.size(), kMaxWatchedSockets);
  auto stopped = [stop] { return stop && stop->load(); };
  while ((clock.Now() - start).count() <= timeout_s * 1000L && !stopped()) {
    if (clock.NowMs() - last_send_ms > kProbeIntervalMs) {
      // One socket sends per interval, to every target, and the next interval uses the next
      // socket. With three ports a given port is therefore probed about every 1500 ms.
      const ProbeSocket& from = sockets[turn];
      for (net::Ipv4Net target : targets) {
        const long sent =
            net::SendDatagram(from.socket.fd(), JXP_DISCOVER_PROBE, 4, target, from.port);
        if (sent != 4)
          QZ_LOG(Log(), LOG_WARN, "DeviceDiscover sendto failed %d %hu %d", static_cast<int>(sent),
                 from.port, sent < 0 ? static_cast<int>(-sent) : 0);
      }
      turn = (turn + 1) % sockets.size();
      last_send_ms = clock.NowMs();
    }
    std::vector<pollfd> entries(watched);
    for (size_t i = 0; i < watched; ++i)
      entries[i] = {sockets[i].socket.fd(), POLLIN, 0};
    const int ready = net::PollSockets(entries, 0);
    if (ready < 0)
      return SetError(ready);
    // The poll does not block, so the idle branch pumps messages and sleeps one slice to avoid a
    // busy loop.
    if (ready == 0) {
      net::PumpAllMessages();
      SleepMs(kSliceMs);
      continue;
    }
    for (size_t i = 0; i < watched; ++i) {
      if (!(entries[i].revents & POLLIN))
        continue;
      const uint16_t port = sockets[i].port;
      // One byte more than a record, so a longer datagram shows as longer.
      uint8_t datagram[kRecordSize + 1] = {};
      net::Ipv4Net source = 0;
      const long length =
          net::RecvDatagram(sockets[i].socket.fd(), datagram, sizeof datagram, &source, nullptr);
      // A broadcast can come back to the sockets bound here; our own probe is dropped silently
      // before the checks that log.
      if (length >= 4 && std::memcmp(datagram, JXP_DISCOVER_PROBE, 4) == 0)
        continue;
      if (length <= 0) {
        QZ_LOG(Log(), LOG_NOTICE, "DeviceDiscover recvfrom failed %d %d %hu",
               static_cast<int>(length), length < 0 ? static_cast<int>(-length) : 0, port);
        continue;
      }
      if (length != static_cast<long>(kRecordSize) || std::memcmp(datagram, QZPP_MAGIC, 4) != 0) {
        QZ_LOG(Log(), LOG_NOTICE,
               "DeviceDiscover header mismatch %d 0x%02x 0x%02x 0x%02x 0x%02x %hu",
               static_cast<int>(length), datagram[0], datagram[1], datagram[2], datagram[3], port);
        continue;
      }
      const std::string source_text = net::FormatIpv4(source);
      // Receivers are told apart by source address alone, so one that answers on several ports or
      // to repeated probes is listed once.
      if (answered.count(source)) {
        QZ_LOG(Log(), LOG_DEBUG, "DeviceDiscover got duplicate IP %s %hu", source_text.c_str(),
               port);
        continue;
      }
      const bool in_subnet =
          masks.empty() || std::any_of(masks.begin(), masks.end(), [&](net::Ipv4Net mask) {
            return targets.count(source | ~mask) > 0;
          });
      if (!in_subnet) {
        QZ_LOG(Log(), LOG_NOTICE, "DeviceDiscover got out of subnet IP: %s", source_text.c_str());
        continue;
      }
      QZ_LOG(Log(), LOG_INFO, "DeviceDiscover got new IP %s %hu", source_text.c_str(), port);
      answered.insert(source);
      DeviceRecord record;
      // Copied rather than cast, since the byte buffer has no alignment guarantee for the record's
      // integers.
      std::memcpy(&record, datagram, kRecordSize);
      ToDeviceRecordHostOrder(record);
      found->push_back(record);
      if (first_only)
        return SetError(0);
    }
  }
  return SetError(0);
}
