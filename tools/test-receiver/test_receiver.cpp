/*
 * Plays the receiving end of the protocol: one thread accepts control connections, one accepts
 * image connections, and one answers discovery probes if that is on. Each accepted connection gets
 * a thread of its own. A control connection passes Handshake and then loops in ReadFrame, which
 * records a frame, reports media requests and answers requests, until a read or a check fails.
 * lock_ guards the scripted answers, the records and the session list that callers share with
 * these threads, and changed_ wakes the Wait methods to look again. Stop clears running_, raises
 * the stop signal and joins the threads before the listeners close.
 */
#include "tools/test-receiver/test_receiver.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace velmora::test_receiver {
namespace {

using namespace std::chrono_literals;

// No frame a sender sends is larger than a forwarded message of this size.
constexpr uint32_t kMaxCountedBytes = 1u << 20;

// Pads to two digits, so 10 gives 0x0A.
std::string Hex(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Picks the codes that Answer replies to with code + 1. A frame whose shape is known but whose
// code is absent here is recorded and left unanswered. A new request needs an entry here and a
// shape in wire::SenderFrameShape, since a code without a shape ends the connection.
bool IsRequest(uint8_t code) {
  switch (code) {
    case wire::kGetDeviceCap:
    case wire::kGetDeviceStatus:
    case wire::kLogin:
    case wire::kStartPlayImage:
    case wire::kStopPlayImage:
    case wire::kCheckNcc:
    case wire::kStartPlayAckImage:
    case wire::kSetPreBufTime:
    case wire::kConnectToDevice:
    case wire::kLoginEx:
    case wire::kPausePlayImage:
    case wire::kChangeValue:
    case wire::kGetValue:
    case wire::kHideScreen:
    case wire::kTestPort:
    case wire::kPlayVideo:
    case wire::kStopVideo:
    case wire::kPauseVideo:
    case wire::kSetVideoVol:
    case wire::kSeekVideo:
    case wire::kGetVideoPos:
    case wire::kPlayAudio:
    case wire::kSupervisorLogin:
    case wire::kGetKey:
    case wire::kClearScreen:
    case wire::kGetVideoDuration:
    case wire::kSetFrameBuffer:
    case wire::kGetSenderCount:
    case wire::kSetPenAttribute:
    case wire::kForwardMessage:
      return true;
    default:
      return false;
  }
}

// Writes neither terminator nor padding, so the caller must pass a zeroed buffer of at least at +
// field bytes, with field at least 1. A 30-byte text in a 22-byte field is cut to 21 bytes.
void CopyField(Bytes& out, size_t at, const std::string& text, size_t field) {
  // One byte of the field stays zero so the text is always terminated.
  std::memcpy(out.data() + at, text.data(), std::min(text.size(), field - 1));
}

}  // namespace

platform::Ipv4Net DiscoveryListenAddress(platform::Ipv4Net bind_address) {
  const uint8_t first = reinterpret_cast<const uint8_t*>(&bind_address)[0];
  if (first == 127)
    return platform::MakeIpv4(127, 255, 255, 255);
  return platform::kIpv4Any;
}

// Shared by sessions_ and the thread that serves it. A closed session stays in the list with open
// set to false and keeps its descriptor, so a shutdown from another thread cannot hit a reused
// number.
struct TestReceiver::Session {
  explicit Session(int fd) : socket(fd) {}
  platform::Socket socket;
  // Held for a whole buffer, so an event sent from a caller's thread cannot land in the middle of
  // an answer from the session's thread.
  std::mutex send_lock;
  std::atomic<bool> open{true};

  bool Send(const Bytes& bytes) {
    std::lock_guard lock(send_lock);
    size_t sent = 0;
    // A send may take only part of the buffer: if 5 of 12 bytes go out, the next round sends 7
    // from offset 5. An empty buffer succeeds without a call.
    while (sent < bytes.size()) {
      const long n = platform::SendBytes(socket.fd(), bytes.data() + sent, bytes.size() - sent, 0);
      if (n <= 0)
        return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
};

TestReceiver::TestReceiver(ReceiverConfig config) : config_(std::move(config)) {}

TestReceiver::~TestReceiver() {
  Stop();
}

// Binds the sockets first and starts threads last, so a failed return leaves no thread running,
// and clients can connect as soon as this returns 0.
int TestReceiver::Start() {
  int fd = platform::ListenTcp(config_.bind_address, config_.control_port, 8);
  if (fd < 0)
    return fd;
  control_listener_.Reset(fd);
  // Reads the port back from the socket, because a configured port of 0 lets the system choose;
  // the device record announces this value.
  platform::LocalAddress(fd, nullptr, &control_port_);

  fd = platform::ListenTcp(config_.bind_address, config_.image_port, 8);
  if (fd < 0)
    return fd;
  image_listener_.Reset(fd);
  platform::LocalAddress(fd, nullptr, &image_port_);

  if (config_.discovery) {
    platform::Socket udp(platform::OpenUdpSocket());
    if (!udp.valid())
      return udp.Release();
    // Has to be set before the bind below, or it does not help two sockets share the port.
    platform::SetIntOption(udp.fd(), SOL_SOCKET, SO_REUSEADDR, 1);
    platform::SetIntOption(udp.fd(), SOL_SOCKET, SO_BROADCAST, 1);
    const int bound = platform::BindIpv4(udp.fd(), DiscoveryListenAddress(config_.bind_address),
                                         config_.discovery_port);
    if (bound < 0)
      return bound;
    platform::LocalAddress(udp.fd(), nullptr, &discovery_port_);
    discovery_socket_ = std::move(udp);
  }

  // A signal left raised by an earlier Stop would make WaitReadable return 0 at once, so the new
  // threads would spin instead of sleeping.
  stop_signal_.Clear();
  // Set before the threads start, since their loops test it first and would end immediately.
  running_ = true;
  threads_.emplace_back([this] { AcceptLoop(); });
  threads_.emplace_back([this] { ImageAcceptLoop(); });
  if (config_.discovery)
    threads_.emplace_back([this] { DiscoveryLoop(); });
  return 0;
}

void TestReceiver::Stop() {
  // The exchange lets one caller do the work; a second Stop, or one without a successful Start,
  // returns here. The destructor can therefore call it after an explicit Stop.
  if (!running_.exchange(false))
    return;
  // Raised after running_ is cleared, so a woken thread finds it false and leaves its loop.
  stop_signal_.Raise();
  {
    std::lock_guard lock(lock_);
    // Ends socket calls that do not watch the stop signal, such as a send waiting on a slow peer.
    for (auto& session : sessions_)
      platform::ShutdownBoth(session->socket.fd());
  }
  // The accept threads go first because they add to session_threads_; once they are joined, the
  // swap below takes the complete list.
  for (auto& thread : threads_)
    thread.join();
  threads_.clear();
  std::vector<std::thread> session_threads;
  {
    std::lock_guard lock(session_threads_lock_);
    session_threads.swap(session_threads_);
  }
  // Image handlers run on these threads too, so Stop waits until each handler returns.
  for (auto& thread : session_threads)
    thread.join();
  // Closed only after the joins, so no thread polls a descriptor that is closed or already reused.
  control_listener_.Reset();
  image_listener_.Reset();
  discovery_socket_.Reset();
}

// ---- scripting and observation ----------------------------------------------------------------

void TestReceiver::SetAnswer(uint8_t request, Bytes answer) {
  // An empty answer does not replace the default, because Answer takes empty to mean that nothing
  // was scripted.
  std::lock_guard lock(lock_);
  answers_[request] = std::move(answer);
}

void TestReceiver::SetSilent(uint8_t request, bool silent) {
  // Affects only the reply: the frame is still recorded and a media request still reported.
  std::lock_guard lock(lock_);
  silent_[request] = silent;
}

void TestReceiver::SetImageConnectionHandler(ImageConnectionHandler handler) {
  // Applies to connections accepted from now on; earlier ones keep the handler they were given.
  std::lock_guard lock(lock_);
  image_handler_ = std::move(handler);
}

void TestReceiver::SetFrameObserver(std::function<void(const Frame&)> observer) {
  std::lock_guard lock(lock_);
  observer_ = std::move(observer);
}

void TestReceiver::SetMediaRequestObserver(MediaRequestObserver observer) {
  std::lock_guard lock(lock_);
  media_observer_ = std::move(observer);
}

std::vector<Frame> TestReceiver::Frames() {
  std::lock_guard lock(lock_);
  return frames_;
}

size_t TestReceiver::CountFrames(uint8_t code, Frame::Kind kind) {
  std::lock_guard lock(lock_);
  size_t count = 0;
  // Keep-alives are recorded with code 0, so the code is ignored for that kind. The opening ROCK
  // counts as well: a handshake and two keep-alives give 3.
  for (const auto& frame : frames_)
    count += frame.kind == kind && (kind == Frame::Kind::kKeepAlive || frame.code == code);
  return count;
}

std::optional<Frame> TestReceiver::WaitForFrame(uint8_t code, int timeout_ms, size_t index) {
  std::unique_lock lock(lock_);
  std::optional<Frame> found;
  // The test runs once before any waiting, so a frame already recorded returns at once. Each wake
  // counts again from the start, and seen grows only on a match: for codes A, B, A, index 1 of A
  // is the third frame. On a timeout found stays empty.
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    size_t seen = 0;
    for (const auto& frame : frames_) {
      if (frame.kind == Frame::Kind::kCommand && frame.code == code && seen++ == index) {
        found = frame;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::vector<LoginRecord> TestReceiver::Logins() {
  std::lock_guard lock(lock_);
  return logins_;
}

std::vector<std::string> TestReceiver::Errors() {
  std::lock_guard lock(lock_);
  return errors_;
}

int TestReceiver::ConnectionCount() {
  std::lock_guard lock(lock_);
  // Counts the connections accepted so far, closed ones included, so a reconnect raises it from 1
  // to 2.
  return static_cast<int>(sessions_.size());
}

bool TestReceiver::WaitForConnections(int count, int timeout_ms) {
  std::unique_lock lock(lock_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return static_cast<int>(sessions_.size()) >= count; });
}

bool TestReceiver::WaitForNoConnection(int timeout_ms) {
  std::unique_lock lock(lock_);
  // Also true at once when no sender has connected yet.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    for (const auto& session : sessions_) {
      if (session->open)
        return false;
    }
    return true;
  });
}

bool TestReceiver::SendEvent(uint8_t code, const Bytes& payload) {
  Bytes frame = wire::kCommandPrefix;
  frame.push_back(code);
  frame.insert(frame.end(), payload.begin(), payload.end());
  return SendRaw(frame);
}

std::shared_ptr<TestReceiver::Session> TestReceiver::LatestOpenSession() {
  std::lock_guard lock(lock_);
  // Searches from the newest back, so after a reconnect the new connection is chosen. The returned
  // pointer keeps the session alive once the lock is released.
  for (auto it = sessions_.rbegin(); it != sessions_.rend(); ++it) {
    if ((*it)->open)
      return *it;
  }
  return nullptr;
}

bool TestReceiver::SendRaw(const Bytes& bytes) {
  const std::shared_ptr<Session> session = LatestOpenSession();
  // Sends without holding lock_, so a slow peer does not block the other methods.
  return session && session->Send(bytes);
}

bool TestReceiver::DropControlConnection() {
  const std::shared_ptr<Session> session = LatestOpenSession();
  if (!session)
    return false;
  // The session's reader sees the end of the stream, marks the session closed and ends.
  platform::ShutdownBoth(session->socket.fd());
  return true;
}

void TestReceiver::Record(Frame frame) {
  std::function<void(const Frame&)> observer;
  {
    std::lock_guard lock(lock_);
    frames_.push_back(frame);
    // Copied so that it can be called after the lock is released; an observer may then call Frames
    // or another locking method without deadlock.
    observer = observer_;
  }
  changed_.notify_all();
  if (observer)
    observer(frame);
}

void TestReceiver::AddError(std::string error) {
  {
    std::lock_guard lock(lock_);
    errors_.push_back(std::move(error));
  }
  changed_.notify_all();
}

// ---- records ----------------------------------------------------------------------------------

Bytes TestReceiver::DeviceRecordBytes() const {
  // Starts zeroed, so bytes not written below stay 0 and CopyField's texts end properly. The ports
  // are the bound ones, known once Start has run.
  Bytes record(wire::kRecordSize, 0);
  std::memcpy(record.data(), wire::kRecordMagic, 4);
  std::memcpy(record.data() + 4, &config_.bind_address, 4);
  wire::WriteBE16(record, 8, control_port_);
  wire::WriteBE16(record, 10, image_port_);
  wire::WriteBE16(record, 12, config_.media_port);
  CopyField(record, 16, config_.name, 40);
  CopyField(record, 56, config_.feature, 22);
  wire::WriteBE16(record, 88, config_.protocol_version);
  // Inverted: 1 says that no login code is needed.
  record[97] = config_.needs_login_code ? 0 : 1;
  return record;
}

Bytes TestReceiver::DeviceCapBytes() const {
  // The fixed part is 42 bytes; the codings, two single bytes and a 256-byte pattern area follow.
  // With the three default codings the answer has 42 + 3 + 2 + 256 = 303 bytes.
  Bytes cap(42, 0);
  wire::WriteBE16(cap, 0, config_.width);
  wire::WriteBE16(cap, 2, config_.height);
  cap[4] = 32;
  std::memcpy(cap.data() + 5, "888", 3);
  wire::WriteBE16(cap, 8, config_.width);
  wire::WriteBE16(cap, 10, config_.height);
  cap[12] = 32;
  cap[13] = config_.fbf;
  cap[14] = 32;
  cap[15] = 2;
  cap[16] = config_.fbf2;
  cap[17] = 30;
  cap[18] = config_.fbf3;
  cap[37] = config_.max_volume;
  cap[38] = config_.volume;
  // The count tells the reader where the list that starts at byte 42 ends; one byte holds at most
  // 255.
  cap[41] = static_cast<uint8_t>(config_.codings.size());
  cap.insert(cap.end(), config_.codings.begin(), config_.codings.end());
  cap.push_back(0);  // kept byte
  cap.push_back(0);  // no 20-byte entries
  Bytes patterns(256, 0);
  CopyField(patterns, 0, config_.media_patterns, 256);
  cap.insert(cap.end(), patterns.begin(), patterns.end());
  return cap;
}

// ---- serving ----------------------------------------------------------------------------------

namespace {

// Reads exactly n bytes while the receiver runs; false on close, error or stop.
bool ReadExact(int fd, uint8_t* out, size_t n, const std::atomic<bool>& running,
               const StopSignal& stop) {
  size_t got = 0;
  // Asking for 0 bytes succeeds without waiting, which a frame with an empty head relies on.
  while (got < n) {
    if (!running)
      return false;
    const int ready = stop.WaitReadable(fd);
    if (ready < 0)
      return false;
    // The stop was raised: going round again tests running_, which Stop clears before it raises
    // the signal.
    if (ready == 0)
      continue;
    const long r = platform::RecvBytes(fd, out + got, n - got, 0);
    // A close partway through also gives false, so callers never use a partly filled buffer.
    if (r <= 0)
      return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

void TestReceiver::AcceptLoop() {
  while (running_) {
    // A stop or a failed wait leads back to the running_ test.
    if (stop_signal_.WaitReadable(control_listener_.fd()) <= 0)
      continue;
    const int fd = platform::AcceptConnection(control_listener_.fd(), 0, nullptr, nullptr);
    if (fd <= 0)
      continue;
    auto session = std::make_shared<Session>(fd);
    {
      std::lock_guard lock(lock_);
      // Listed before its thread starts. A session added after Stop has gone through the list
      // still ends, because its reads watch running_ and the stop signal.
      sessions_.push_back(session);
    }
    changed_.notify_all();
    // lock_ is already released here; the two locks are not held together, so their order cannot
    // cause a deadlock.
    std::lock_guard lock(session_threads_lock_);
    session_threads_.emplace_back([this, session] { Serve(session); });
  }
}

void TestReceiver::ImageAcceptLoop() {
  while (running_) {
    if (stop_signal_.WaitReadable(image_listener_.fd()) <= 0)
      continue;
    const int fd = platform::AcceptConnection(image_listener_.fd(), 0, nullptr, nullptr);
    if (fd <= 0)
      continue;
    ImageConnectionHandler handler;
    {
      std::lock_guard lock(lock_);
      // Copied under the lock, so a later change of handler does not disturb this connection.
      handler = image_handler_;
    }
    std::lock_guard lock(session_threads_lock_);
    session_threads_.emplace_back([this, fd, handler] {
      // Takes ownership first, so the descriptor is either moved into the handler or released when
      // the thread ends.
      platform::Socket connection(fd);
      if (handler) {
        handler(std::move(connection));
        return;
      }
      // Without a handler the stream is read and dropped until the sender closes it.
      uint8_t sink[4096];
      while (running_) {
        const int ready = stop_signal_.WaitReadable(connection.fd());
        if (ready < 0 ||
            (ready > 0 && platform::RecvBytes(connection.fd(), sink, sizeof sink, 0) <= 0))
          break;
      }
    });
  }
}

void TestReceiver::DiscoveryLoop() {
  while (running_) {
    if (stop_signal_.WaitReadable(discovery_socket_.fd()) <= 0)
      continue;
    uint8_t datagram[wire::kRecordSize + 1];
    platform::Ipv4Net source = 0;
    uint16_t source_port = 0;
    const long length = platform::RecvDatagram(discovery_socket_.fd(), datagram, sizeof datagram,
                                               &source, &source_port);
    // The length must match exactly. A datagram longer than the buffer is cut to kRecordSize + 1
    // bytes, which is still not 4, so it is ignored.
    if (length != 4 || std::memcmp(datagram, wire::kProbe, 4) != 0)
      continue;
    // Counted before the answer goes out, so a sender that has its answer finds the probe in the
    // count.
    ++probes_;
    const Bytes record = DeviceRecordBytes();
    platform::SendDatagram(discovery_socket_.fd(), record.data(), record.size(), source,
                           source_port);
  }
}

void TestReceiver::Serve(std::shared_ptr<Session> session) {
  if (Handshake(*session)) {
    while (running_ && ReadFrame(*session)) {
    }
  }
  // Set before the notify, so that WaitForNoConnection sees the session closed when it wakes. The
  // shutdown tells the sender, while the descriptor stays with the session.
  session->open = false;
  platform::ShutdownBoth(session->socket.fd());
  changed_.notify_all();
}

bool TestReceiver::Handshake(Session& session) {
  uint8_t rock[12];
  if (!ReadExact(session.socket.fd(), rock, sizeof rock, running_, stop_signal_))
    return false;
  if (std::memcmp(rock, "jxpaliveROCK", 12) != 0) {
    AddError("handshake: expected jxpaliveROCK");
    return false;
  }
  // The last four of the 12 bytes are kept, as for a later keep-alive.
  Record({Frame::Kind::kKeepAlive, 0, Bytes(rock + 8, rock + 12)});
  const Bytes reply(config_.handshake_reply.begin(), config_.handshake_reply.end());
  // Capped at the reply's size. With 12 reply bytes and a first piece of 5, 5 go out, then 7 after
  // the pause; a first piece of 12 or more sends it all at once.
  const size_t first = std::min(config_.handshake_first_piece, reply.size());
  if (!session.Send(Bytes(reply.begin(), reply.begin() + static_cast<long>(first))))
    return false;
  if (first < reply.size()) {
    std::this_thread::sleep_for(20ms);
    if (!session.Send(Bytes(reply.begin() + static_cast<long>(first), reply.end())))
      return false;
  }
  return true;
}

// Reads one whole frame; false ends the connection. After a bad prefix, an unknown code or an
// excessive length the start of the next frame cannot be found, so reading does not go on.
bool TestReceiver::ReadFrame(Session& session) {
  const int fd = session.socket.fd();
  uint8_t prefix[wire::kPrefixSize];
  if (!ReadExact(fd, prefix, sizeof prefix, running_, stop_signal_))
    return false;
  if (std::equal(prefix, prefix + 8, wire::kAlivePrefix.begin())) {
    uint8_t word[4];
    if (!ReadExact(fd, word, 4, running_, stop_signal_))
      return false;
    if (std::memcmp(word, wire::kRock, 4) != 0) {
      AddError("keep-alive: expected ROCK");
      return false;
    }
    Record({Frame::Kind::kKeepAlive, 0, Bytes(word, word + 4)});
    // When switched off, the keep-alive is recorded but gets no ROLL, and the connection stays
    // open.
    if (answer_keepalive_) {
      Bytes roll = wire::kAlivePrefix;
      roll.insert(roll.end(), wire::kRoll, wire::kRoll + 4);
      return session.Send(roll);
    }
    return true;
  }
  if (!std::equal(prefix, prefix + 8, wire::kCommandPrefix.begin())) {
    AddError("frame: unknown prefix");
    return false;
  }
  uint8_t code = 0;
  if (!ReadExact(fd, &code, 1, running_, stop_signal_))
    return false;
  const auto shape = wire::SenderFrameShape(code);
  if (!shape) {
    AddError("frame: unknown code " + Hex(code));
    return false;
  }
  // The head is read first because it holds the length field, if there is one. A head of 4, a
  // length of 10 and a tail of 2 make rest 12 and the payload 16 bytes.
  Bytes payload(shape->head);
  if (!ReadExact(fd, payload.data(), payload.size(), running_, stop_signal_))
    return false;
  size_t counted = 0;
  if (shape->length_at) {
    const uint8_t* field = payload.data() + *shape->length_at;
    if (shape->length_width == 2)
      counted = shape->little_endian ? wire::ReadLE16(field) : wire::ReadBE16(field);
    else
      counted = wire::ReadBE32(field);
    // Tested before the resize, so a huge length cannot force a huge allocation; exactly 1,048,576
    // still passes.
    if (counted > kMaxCountedBytes) {
      AddError("frame " + Hex(code) + ": length over the limit");
      return false;
    }
  }
  const size_t rest = counted + shape->tail;
  payload.resize(shape->head + rest);
  if (rest && !ReadExact(fd, payload.data() + shape->head, rest, running_, stop_signal_))
    return false;
  // Recorded before the answer, so a sender that has its reply finds the frame in Frames.
  Record({Frame::Kind::kCommand, code, payload});
  ReportMediaRequest(code, payload);
  if (IsRequest(code))
    Answer(session, code, payload);
  return true;
}

void TestReceiver::ReportMediaRequest(uint8_t code, const Bytes& payload) {
  MediaRequest request{code, {}};
  switch (code) {
    case wire::kPlayVideo:  // LE length at 2, text from 4 in a 256-byte area
      // The cap keeps the text inside its area: a stated length of 300 reads at most 256 bytes.
      request.url =
          wire::FieldText(payload.data() + 4, std::min<size_t>(256, wire::ReadLE16(&payload[2])));
      break;
    case wire::kPlayAudio:  // text from 4 in a 256-byte area
      request.url = wire::FieldText(payload.data() + 4, 256);
      break;
    case wire::kStopVideo:
    case wire::kPauseVideo:  // LE length at 1, text from 3
      request.url = wire::FieldText(payload.data() + 3, wire::ReadLE16(&payload[1]));
      break;
    case wire::kSeekVideo:  // LE length at 9, text from 11
      request.url = wire::FieldText(payload.data() + 11, wire::ReadLE16(&payload[9]));
      break;
    default:
      return;
  }
  MediaRequestObserver observer;
  bool fetch = false;
  ByteRange range;
  {
    // One lock for all three values keeps the switch and its range matched. The observer and the
    // fetch then run without it, so other threads can go on during a slow download.
    std::lock_guard lock(lock_);
    observer = media_observer_;
    fetch = media_fetching_ && (code == wire::kPlayVideo || code == wire::kPlayAudio);
    range = media_range_;
  }
  if (observer)
    observer(request);
  // Searching backwards from position 0 matches only at the start, so an https URL is reported but
  // not fetched.
  if (fetch && request.url.rfind("http://", 0) == 0) {
    MediaFetch result = FetchMedia(request.url, range);
    std::lock_guard lock(lock_);
    media_fetches_.push_back(std::move(result));
    changed_.notify_all();
  }
}

void TestReceiver::SetMediaFetching(bool on, ByteRange range) {
  std::lock_guard lock(lock_);
  media_fetching_ = on;
  media_range_ = range;
}

std::vector<MediaFetch> TestReceiver::MediaFetches() {
  std::lock_guard lock(lock_);
  return media_fetches_;
}

size_t TestReceiver::MediaFetchCount() {
  std::lock_guard lock(lock_);
  return media_fetches_.size();
}

void TestReceiver::Answer(Session& session, uint8_t code, const Bytes& payload) {
  Bytes answer;
  {
    std::lock_guard lock(lock_);
    // The lookup adds a false entry for a code not seen before, so it changes the map and needs
    // the lock.
    if (silent_[code])
      return;
    if (auto it = answers_.find(code); it != answers_.end())
      answer = it->second;
  }
  // Comes after the scripted lookup, so this flag suppresses a scripted answer too.
  if (code == wire::kForwardMessage && payload[8] != 0)
    return;  // the sender asked for no reply
  // Called after the lock is released, because the login cases take lock_ themselves and a
  // std::mutex cannot be locked twice by one thread.
  if (answer.empty())
    answer = DefaultAnswer(code, payload, session);
  Bytes frame = wire::kCommandPrefix;
  frame.push_back(static_cast<uint8_t>(code + 1));
  frame.insert(frame.end(), answer.begin(), answer.end());
  session.Send(frame);
}

Bytes TestReceiver::DefaultAnswer(uint8_t code, const Bytes& payload, Session&) {
  switch (code) {
    case wire::kGetDeviceCap:
      return DeviceCapBytes();
    case wire::kConnectToDevice:
      return DeviceRecordBytes();
    case wire::kLogin:
    case wire::kLoginEx: {
      LoginRecord login;
      // The user fills bytes 0 to 47, the address 48 to 51 and the login code 52 to 59.
      login.user = wire::FieldText(payload.data(), 48);
      std::memcpy(&login.sender_address, payload.data() + 48, 4);
      const std::string code_text = wire::FieldText(payload.data() + 52, 8);
      // Without a needed code, whatever text was sent is accepted.
      login.accepted = !config_.needs_login_code || code_text == config_.login_code;
      {
        std::lock_guard lock(lock_);
        logins_.push_back(login);
      }
      // A refused login is recorded and answered with 0; the connection stays open for another
      // try.
      return {static_cast<uint8_t>(login.accepted ? 1 : 0)};
    }
    case wire::kSupervisorLogin: {
      LoginRecord login;
      login.supervisor = true;
      login.accepted = wire::FieldText(payload.data(), 20) == config_.supervisor_password;
      {
        std::lock_guard lock(lock_);
        logins_.push_back(login);
      }
      return {static_cast<uint8_t>(login.accepted ? 1 : 0)};
    }
    case wire::kGetDeviceStatus:
      return {0, 0};
    case wire::kGetValue:
      return Bytes(32, 0);
    case wire::kTestPort:
      return {0, 1};
    case wire::kGetVideoPos:
    case wire::kGetKey:
      return Bytes(4, 0);
    case wire::kGetSenderCount:
      return {0, 0, 0, 1};
    case wire::kGetVideoDuration:
      return Bytes(20, 0);
    case wire::kSetFrameBuffer: {
      // Returns the request's own payload with byte 6 set to 0.
      Bytes echo = payload;
      echo[6] = 0;
      return echo;
    }
    case wire::kForwardMessage:
      return Bytes(16, 0);
    default:
      return {1};
  }
}

}  // namespace velmora::test_receiver
