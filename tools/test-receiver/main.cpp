// velmora-test-receiver: a presentation receiver for trying the sender on one machine. It binds
// to a loopback address unless told otherwise, prints every frame it receives and answers as
// scripted on the command line.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/test-receiver/image_stream_server.h"
#include "tools/test-receiver/test_receiver.h"
#include "tools/test-receiver/wire_format.h"

namespace {

using velmora::test_receiver::Bytes;
using velmora::test_receiver::Frame;
using velmora::test_receiver::ImageStreamServer;
using velmora::test_receiver::ReceiverConfig;
using velmora::test_receiver::TestReceiver;

// Written by the signal handler and polled by main's loop; volatile sig_atomic_t is a type the
// language lets a handler write.
volatile std::sig_atomic_t g_stop = 0;
// The media server port receivers announce, unless told another.
constexpr uint16_t kAnnouncedMediaPort = 1041;
// The device notice that the player's buffer is full.
constexpr uint8_t kPreBufferDone = 0xB6;

// Only sets the flag, because printing, locking or joining threads is not allowed in a signal
// handler; main does the actual stopping.
void OnSignal(int) {
  g_stop = 1;
}

void PrintHelp() {
  std::puts(
      "Usage: velmora-test-receiver [options]\n"
      "A test receiver for the Velmora3 sender (control protocol, discovery, image stream).\n"
      "\n"
      "  --bind ADDRESS          IPv4 address to bind (default 127.0.0.1)\n"
      "  --control-port PORT     control connection port (default 0: any free port)\n"
      "  --image-port PORT       image-block stream port (default 0: any free port)\n"
      "  --discovery-port PORT   UDP discovery port (default 0: any free port)\n"
      "  --no-discovery          do not answer discovery probes\n"
      "  --login-code CODE       login code senders must give (default 1234)\n"
      "  --no-login-code         accept any login code\n"
      "  --supervisor PASSWORD   supervisor password (default supervisor)\n"
      "  --protocol-version N    protocol version announced (default 298)\n"
      "  --screen WxH            screen size announced (default 1920x1080)\n"
      "  --codings LIST          image codings accepted, comma-separated: 2 LZO, 4 JPEG, 7 H.264\n"
      "                          (default 1,2,3)\n"
      "  --split-positions       announce that senders may project into the four quarters\n"
      "  --media-play            announce media play: every video or audio URL a sender gives\n"
      "                          is fetched (the whole file, then bytes 1-8, loopback only) as a\n"
      "                          player would, a \"media played\" line says what came back and\n"
      "                          the sender is told that the player's buffer is full\n"
      "  --media-port PORT       media server port announced to senders (default 1041 with\n"
      "                          --media-play, else 0)\n"
      "  --name NAME             receiver name (default \"Velmora Test Receiver\")\n"
      "  --answer CODE=HEX       answer request CODE (hex) with these payload bytes (hex)\n"
      "  --silent CODE           never answer request CODE (hex)\n"
      "  --ack MODE              image blocks: each (default), never, or late:MS\n"
      "  --png FILE              save the received screen as a PNG file when stopping\n"
      "  --seconds N             stop after N seconds (default: run until interrupted)\n"
      "  --quiet                 do not print received frames\n"
      "  --help                  show this text");
}

// Turns each pair of digits into one byte, so "B60A" gives 0xB6 and 0x0A. An odd length is
// refused, while empty text succeeds with no bytes, which lets --answer set an empty payload. On
// failure the output may hold the bytes converted so far.
bool ParseHexBytes(const std::string& text, Bytes* out) {
  if (text.size() % 2)
    return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    // strtol stops at the first character it cannot use: "1G" stops at the G, so the pair is
    // refused.
    if (*end)
      return false;
    out->push_back(static_cast<uint8_t>(value));
  }
  return true;
}

// Accepts the text only when strtol uses it up and the value lies from low to high, both included;
// otherwise *out stays as it was. Empty text is refused, which is how a number option without its
// argument gets reported. A number too big for a long comes back as the largest long and fails the
// range test for the limits used here.
bool ParseNumber(const char* text, long low, long high, long* out, int base = 10) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, base);
  if (!*text || *end || value < low || value > high)
    return false;
  *out = value;
  return true;
}

void PrintFrame(const Frame& frame) {
  if (frame.kind == Frame::Kind::kKeepAlive) {
    // The precision stops printf after four characters, so a payload of four or more bytes needs
    // no terminating zero.
    std::printf("receiver: keep-alive %.4s\n", reinterpret_cast<const char*>(frame.payload.data()));
  } else {
    std::printf("receiver: frame 0x%02X, %zu payload bytes\n", frame.code, frame.payload.size());
  }
  // Output to a pipe or file is normally buffered in large pieces; flushing lets a program reading
  // it see each frame at once.
  std::fflush(stdout);
}

// The receiver's feature text: the maker's name, a blank and flag characters, of which the
// second announces media play and the seventh split positions.
std::string FeatureText(bool media_play, bool split_positions) {
  // With neither feature the flags are left out altogether. Media play alone gives "QZELM
  // 0100000", and both together give "QZELM 0100001".
  if (!media_play && !split_positions)
    return "QZELM";
  std::string flags(7, '0');
  flags[1] = media_play ? '1' : '0';
  flags[6] = split_positions ? '1' : '0';
  return "QZELM " + flags;
}

// Splits at the commas: for "2,4,7" the position goes 0, 2, 4 and then 6, which is past the size
// of 5 and ends the loop. Because the test is <=, a trailing comma as in "2," leads to one more,
// empty element, which ParseNumber refuses; empty text fails the same way.
bool ParseCodings(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  size_t at = 0;
  while (at <= text.size()) {
    // find returns the largest size_t when no comma is left, so the minimum becomes the end of the
    // text.
    const size_t comma = std::min(text.find(',', at), text.size());
    long number = 0;
    if (!ParseNumber(text.substr(at, comma - at).c_str(), 1, 255, &number))
      return false;
    out->push_back(static_cast<uint8_t>(number));
    at = comma + 1;
  }
  return !out->empty();
}

// Prints what each media fetch since the last call brought back; a video or sound fetched whole
// has filled the player's buffer, which the sender is told as a player's receiver tells it.
void ReportMediaFetches(TestReceiver& receiver, size_t* printed) {
  // The caller keeps *printed between calls, so each fetch is reported once, and a poll that finds
  // nothing new ends here.
  if (receiver.MediaFetchCount() == *printed)
    return;
  const auto fetches = receiver.MediaFetches();
  for (; *printed < fetches.size(); ++*printed) {
    const auto& fetch = fetches[*printed];
    // The error is set when either request got no answer, so a failed range request also keeps the
    // buffer notice from being sent.
    if (!fetch.error.empty()) {
      std::printf("receiver: media play failed %s: %s\n", fetch.url.c_str(), fetch.error.c_str());
    } else {
      std::printf("receiver: media played %s: status %d, %zu bytes; range status %d, %zu bytes\n",
                  fetch.url.c_str(), fetch.status, fetch.body.size(), fetch.range_status,
                  fetch.range_body.size());
      receiver.SendEvent(velmora::test_receiver::wire::kDeviceNotice, {kPreBufferDone});
    }
  }
  std::fflush(stdout);
}

// Returns 2 so that main can report and leave in one statement; this sets a bad command line apart
// from the 1 used when starting or saving fails.
int Fail(const char* what, const char* value) {
  std::fprintf(stderr, "velmora-test-receiver: bad %s: %s (see --help)\n", what, value);
  return 2;
}

}  // namespace

// Reads the whole command line before it creates the receiver, so a bad option ends the program
// before any port is bound. After that it connects the image server to the receiver, starts it,
// polls until a signal or the time limit, stops both and saves the picture if asked.
int main(int argc, char** argv) {
  ReceiverConfig config;
  // Collected here because answers and silent codes are set on the TestReceiver, which exists only
  // after parsing.
  std::vector<std::pair<uint8_t, Bytes>> answers;
  std::vector<uint8_t> silent;
  long seconds = 0;
  bool quiet = false;
  ImageStreamServer::AckMode ack_mode = ImageStreamServer::AckMode::kEachBlock;
  long ack_late_ms = 0;
  std::string png_path;
  bool media_play = false, split_positions = false;
  // Minus one means that the option was not given, which must stay distinct from a port of 0 asked
  // for by the user.
  long media_port = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves i past it, so each option must call it just once and keep
    // the result. After the last argument it gives empty text.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    long number = 0;
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    } else if (arg == "--bind") {
      const char* text = value();
      const auto address = velmora::platform::ParseIpv4(text);
      if (!address)
        return Fail("address", text);
      config.bind_address = *address;
    } else if (arg == "--control-port" || arg == "--image-port" || arg == "--discovery-port") {
      const char* text = value();
      if (!ParseNumber(text, 0, 65535, &number))
        return Fail("port", text);
      // One branch serves three options: the conditional below picks the matching config field
      // itself, and the assignment writes to it.
      const auto port = static_cast<uint16_t>(number);
      (arg == "--control-port" ? config.control_port
       : arg == "--image-port" ? config.image_port
                               : config.discovery_port) = port;
    } else if (arg == "--no-discovery") {
      config.discovery = false;
    } else if (arg == "--login-code") {
      config.login_code = value();
    } else if (arg == "--no-login-code") {
      config.needs_login_code = false;
    } else if (arg == "--supervisor") {
      config.supervisor_password = value();
    } else if (arg == "--protocol-version") {
      const char* text = value();
      if (!ParseNumber(text, 0, 65535, &number))
        return Fail("protocol version", text);
      config.protocol_version = static_cast<uint16_t>(number);
    } else if (arg == "--screen") {
      const char* text = value();
      unsigned w = 0, h = 0;
      // Both numbers must be read and lie from 1 to 65535, since they are stored in 16 bits.
      // "1920x1080" passes; "1920" alone yields one number and is refused.
      if (std::sscanf(text, "%ux%u", &w, &h) != 2 || !w || !h || w > 65535 || h > 65535)
        return Fail("screen size", text);
      config.width = static_cast<uint16_t>(w);
      config.height = static_cast<uint16_t>(h);
    } else if (arg == "--codings") {
      const char* text = value();
      if (!ParseCodings(text, &config.codings))
        return Fail("codings", text);
    } else if (arg == "--split-positions") {
      split_positions = true;
    } else if (arg == "--media-play") {
      media_play = true;
    } else if (arg == "--media-port") {
      const char* text = value();
      if (!ParseNumber(text, 0, 65535, &media_port))
        return Fail("port", text);
    } else if (arg == "--name") {
      config.name = value();
    } else if (arg == "--answer") {
      const std::string text = value();
      const size_t eq = text.find('=');
      Bytes bytes;
      // Splits at the first equals sign: "3A=0102" answers code 0x3A with the bytes 01 and 02. The
      // code is read in base 16 and limited to 255, so it fits the uint8_t below.
      if (eq == std::string::npos ||
          !ParseNumber(text.substr(0, eq).c_str(), 0, 255, &number, 16) ||
          !ParseHexBytes(text.substr(eq + 1), &bytes))
        return Fail("answer", text.c_str());
      answers.emplace_back(static_cast<uint8_t>(number), bytes);
    } else if (arg == "--silent") {
      const char* text = value();
      if (!ParseNumber(text, 0, 255, &number, 16))
        return Fail("code", text);
      silent.push_back(static_cast<uint8_t>(number));
    } else if (arg == "--seconds") {
      // Zero, also the default, means no time limit in the main loop; the highest value is one
      // day.
      const char* text = value();
      if (!ParseNumber(text, 0, 86400, &seconds))
        return Fail("seconds", text);
    } else if (arg == "--ack") {
      const std::string text = value();
      if (text == "each") {
        ack_mode = ImageStreamServer::AckMode::kEachBlock;
      } else if (text == "never") {
        ack_mode = ImageStreamServer::AckMode::kNever;
      } else if (text.rfind("late:", 0) == 0 &&
                 ParseNumber(text.c_str() + 5, 0, 600000, &ack_late_ms)) {
        // The number was read from just after the five characters of "late:", so "late:250" leaves
        // 250 in ack_late_ms.
        ack_mode = ImageStreamServer::AckMode::kLate;
      } else {
        return Fail("acknowledgement mode", text.c_str());
      }
    } else if (arg == "--png") {
      png_path = value();
      // An empty path later means that no picture is wanted, so an empty argument is refused here
      // instead of being silently ignored.
      if (png_path.empty())
        return Fail("PNG file", "");
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      return Fail("option", arg.c_str());
    }
  }

  // Worked out after the loop, so the order of the options makes no difference. A media port given
  // by the user wins, even 0; otherwise --media-play decides between the usual port and 0.
  config.feature = FeatureText(media_play, split_positions);
  config.media_port = static_cast<uint16_t>(media_port >= 0 ? media_port
                                            : media_play    ? kAnnouncedMediaPort
                                                            : 0);
  TestReceiver receiver(config);
  receiver.SetMediaFetching(media_play);
  ImageStreamServer image(config.width, config.height);
  image.SetAckMode(ack_mode, std::chrono::milliseconds(ack_late_ms));
  if (!quiet) {
    image.SetBlockObserver([](const velmora::receiver::BlockResult& block) {
      std::printf("receiver: image block %u (%u,%u)-(%u,%u) coding %u %s\n", block.trailer.sequence,
                  block.header.x1, block.header.y1, block.header.x2, block.header.y2,
                  block.header.coding, block.error.c_str());
      std::fflush(stdout);
    });
  }
  // The handler, answers and observers are all in place before Start, so the first connection
  // already meets them.
  receiver.SetImageConnectionHandler(image.Handler());
  for (const auto& [code, bytes] : answers)
    receiver.SetAnswer(code, bytes);
  for (uint8_t code : silent)
    receiver.SetSilent(code);
  if (!quiet)
    receiver.SetFrameObserver(PrintFrame);
  // A negative result is a negated errno value, hence the sign change for strerror.
  if (const int error = receiver.Start(); error < 0) {
    std::fprintf(stderr, "velmora-test-receiver: cannot start: %s\n", std::strerror(-error));
    return 1;
  }
  // Asks the receiver for the ports instead of printing the configured ones, because a configured
  // 0 stands for any free port.
  std::printf("receiver: listening on %s control port %u image port %u discovery port %u\n",
              velmora::platform::FormatIpv4(config.bind_address).c_str(), receiver.control_port(),
              receiver.image_port(), receiver.discovery_port());
  std::fflush(stdout);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // The steady clock is not moved by changes to the system time, so the limit measures real
  // running time.
  const auto start = std::chrono::steady_clock::now();
  size_t printed_fetches = 0;
  while (!g_stop && (seconds == 0 ||
                     std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds))) {
    // Neither a signal nor a new media fetch wakes this thread, so it sleeps in short slices; a
    // stop request is normally noticed within about 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ReportMediaFetches(receiver, &printed_fetches);
  }
  // The image server goes first: its Stop makes the Serve calls running on the receiver's threads
  // return before the receiver itself is stopped.
  image.Stop();
  receiver.Stop();
  std::printf("receiver: stopped (%zu discovery probes, %zu logins, %zu image blocks)\n",
              receiver.DiscoveryProbes(), receiver.Logins().size(), image.BlockCount());
  // Saved after stopping, when no connection is pasting any more, so the picture holds the final
  // state of the canvas.
  if (!png_path.empty()) {
    std::string error;
    if (!image.SavePng(png_path, error)) {
      std::fprintf(stderr, "velmora-test-receiver: cannot save %s: %s\n", png_path.c_str(),
                   error.c_str());
      return 1;
    }
    std::printf("receiver: screen saved to %s\n", png_path.c_str());
  }
  return 0;
}
