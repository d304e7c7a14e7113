// A receiver for tests and demonstrations, written from the wire protocol: it answers discovery
// probes, accepts control connections (ROCK/ROLL handshake and keep-alive, logins with a login
// code or a supervisor password), answers every request with a default or scripted answer,
// records every frame it receives, and sends events on demand.
//
// The image-block stream is left to a handler: connections to the image port are handed, with
// their socket, to the ImageConnectionHandler (the image decoder plugs in there). Fetching media
// URLs that a sender announces belongs beside it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/ipv4.h"
#include "platform/net/socket.h"
#include "tools/test-receiver/media_fetcher.h"
#include "tools/test-receiver/stop_signal.h"
#include "tools/test-receiver/wire_format.h"

namespace velmora::test_receiver {

struct ReceiverConfig {
  platform::Ipv4Net bind_address = platform::MakeIpv4(127, 0, 0, 1);
  uint16_t control_port = 0;  // 0: an ephemeral port
  uint16_t image_port = 0;
  bool discovery = true;
  uint16_t discovery_port = 0;
  std::string login_code = "1234";
  bool needs_login_code = true;
  std::string supervisor_password = "supervisor";
  uint16_t protocol_version = 298;
  uint16_t width = 1920;
  uint16_t height = 1080;
  std::string name = "Velmora Test Receiver";
  std::string feature = "QZELM";
  uint8_t fbf = 0x0F;
  uint8_t fbf2 = 0x10;
  uint8_t fbf3 = 0x01;
  std::vector<uint8_t> codings = {1, 2, 3};
  std::string media_patterns = "*.mp4;*.mkv;*.mp3";
  // Where the sender's media server should listen (announced in the receiver record).
  uint16_t media_port = 0;
  uint8_t max_volume = 100;
  uint8_t volume = 50;
  // The handshake answer to a sender's first ROCK, and how many of its bytes go out first (the
  // rest follow 20 ms later).
  std::string handshake_reply = "jxpaliveROLL";
  size_t handshake_first_piece = 12;
};

// One frame received from a sender.
struct Frame {
  enum class Kind { kCommand, kKeepAlive };
  Kind kind = Kind::kCommand;
  uint8_t code = 0;
  Bytes payload;
};

// What the receiver understood of a login.
struct LoginRecord {
  std::string user;
  platform::Ipv4Net sender_address = 0;
  bool accepted = false;
  bool supervisor = false;
};

// Takes over a connection to the image port; runs on a thread of its own and owns the socket.
using ImageConnectionHandler = std::function<void(platform::Socket connection)>;

// A media play, seek or stop a sender asked for, with the URL it gave (where media fetching
// plugs in). Called on the connection's thread before the answer goes out.
struct MediaRequest {
  uint8_t code = 0;  // wire::kPlayVideo, kPlayAudio, kSeekVideo, kPauseVideo or kStopVideo
  std::string url;
};
using MediaRequestObserver = std::function<void(const MediaRequest&)>;

class TestReceiver {
 public:
  explicit TestReceiver(ReceiverConfig config = {});
  ~TestReceiver();
  TestReceiver(const TestReceiver&) = delete;
  TestReceiver& operator=(const TestReceiver&) = delete;

  // Binds every port and starts serving: 0, or a negated errno.
  int Start();
  void Stop();

  platform::Ipv4Net address() const { return config_.bind_address; }
  uint16_t control_port() const { return control_port_; }
  uint16_t image_port() const { return image_port_; }
  uint16_t discovery_port() const { return discovery_port_; }
  const ReceiverConfig& config() const { return config_; }

  // ---- scripting ----
  // Replaces the default answer payload of a request.
  void SetAnswer(uint8_t request, Bytes answer);
  // A silent request gets no answer at all.
  void SetSilent(uint8_t request, bool silent = true);
  void SetAnswerKeepAlive(bool on) { answer_keepalive_ = on; }
  void SetImageConnectionHandler(ImageConnectionHandler handler);
  // Called for every frame received (the program prints them).
  void SetFrameObserver(std::function<void(const Frame&)> observer);
  void SetMediaRequestObserver(MediaRequestObserver observer);
  // On every media play the URL is fetched (whole, then the range) before the answer goes out.
  void SetMediaFetching(bool on, ByteRange range = {});

  // ---- observation ----
  std::vector<Frame> Frames();
  size_t CountFrames(uint8_t code, Frame::Kind kind = Frame::Kind::kCommand);
  // The index-th command frame with this code, waiting up to timeout_ms for it.
  std::optional<Frame> WaitForFrame(uint8_t code, int timeout_ms, size_t index = 0);
  std::vector<LoginRecord> Logins();
  // Protocol violations seen from senders (a bad prefix, an unknown code, a bad handshake).
  std::vector<std::string> Errors();
  int ConnectionCount();
  bool WaitForConnections(int count, int timeout_ms);
  // True once no control connection is open any more.
  bool WaitForNoConnection(int timeout_ms);
  size_t DiscoveryProbes() const { return probes_; }
  std::vector<MediaFetch> MediaFetches();
  size_t MediaFetchCount();

  // ---- events to the latest control connection ----
  // Cuts the latest open control connection, as a lost network would, and keeps listening for
  // the next one. False when none is open.
  bool DropControlConnection();
  bool SendEvent(uint8_t code, const Bytes& payload);
  // Raw bytes, for malformed frames.
  bool SendRaw(const Bytes& bytes);
  // The acknowledgement (code + 1) of the index-th event of this code.
  std::optional<Frame> WaitForAck(uint8_t event_code, int timeout_ms, size_t index = 0) {
    return WaitForFrame(static_cast<uint8_t>(event_code + 1), timeout_ms, index);
  }

  // The 128-byte record of discovery and ConnectToDevice answers, and the DeviceCap answer.
  Bytes DeviceRecordBytes() const;
  Bytes DeviceCapBytes() const;

 private:
  struct Session;

  void AcceptLoop();
  void ImageAcceptLoop();
  void DiscoveryLoop();
  void Serve(std::shared_ptr<Session> session);
  std::shared_ptr<Session> LatestOpenSession();
  bool Handshake(Session& session);
  bool ReadFrame(Session& session);
  void Answer(Session& session, uint8_t code, const Bytes& payload);
  Bytes DefaultAnswer(uint8_t code, const Bytes& payload, Session& session);
  void Record(Frame frame);
  void ReportMediaRequest(uint8_t code, const Bytes& payload);
  void AddError(std::string error);

  ReceiverConfig config_;
  uint16_t control_port_ = 0;
  uint16_t image_port_ = 0;
  uint16_t discovery_port_ = 0;
  platform::Socket control_listener_;
  platform::Socket image_listener_;
  platform::Socket discovery_socket_;
  std::atomic<bool> running_{false};
  StopSignal stop_signal_;
  std::atomic<bool> answer_keepalive_{true};
  std::atomic<size_t> probes_{0};

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Frame> frames_;
  std::vector<LoginRecord> logins_;
  std::vector<std::string> errors_;
  std::map<uint8_t, Bytes> answers_;
  std::map<uint8_t, bool> silent_;
  std::vector<std::shared_ptr<Session>> sessions_;
  std::function<void(const Frame&)> observer_;
  MediaRequestObserver media_observer_;
  bool media_fetching_ = false;
  ByteRange media_range_;
  std::vector<MediaFetch> media_fetches_;
  ImageConnectionHandler image_handler_;

  std::vector<std::thread> threads_;
  std::mutex session_threads_lock_;
  std::vector<std::thread> session_threads_;
};

// The address a discovery socket listens on for a receiver bound to `bind_address`: the
// loopback broadcast for loopback receivers (so a sender on the same machine, bound to the same
// port, still gets the answers), any address otherwise.
platform::Ipv4Net DiscoveryListenAddress(platform::Ipv4Net bind_address);

}  // namespace velmora::test_receiver
