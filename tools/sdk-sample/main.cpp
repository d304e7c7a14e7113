// velmora-sdk-sample: drives the sender SDK the way an integrator would. It lists receivers, or
// connects to one by address, logs in with a code, projects the screen (full screen or a
// quarter, in a chosen coding) for a while and stops, printing each step and any error in the
// SDK's own words.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "platform/core/terminal_text.h"
#include "platform/net/interfaces.h"
#include "platform/net/ipv4.h"

namespace {

using velmora::platform::EscapeForTerminal;
using velmora::platform::FormatIpv4;
using velmora::platform::Ipv4Net;

// The type a signal handler may write portably; Project's waiting loop polls it.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
  g_stop = 1;
}

// The default ports and times are written out in this text, so a change to the initial values in
// Options has to be made here too.
void PrintHelp() {
  std::puts(
      "Usage: velmora-sdk-sample list [options]\n"
      "       velmora-sdk-sample project --address A.B.C.D [options]\n"
      "\n"
      "list: searches for receivers and prints them.\n"
      "  --discovery-ports LOW-HIGH  UDP ports to search on (default 1047-1049)\n"
      "  --timeout SECONDS           how long to search (default 5)\n"
      "  --loopback                  search only this machine's loopback network\n"
      "\n"
      "project: connects to a receiver, logs in, projects the screen of the current display\n"
      "(DISPLAY) and stops.\n"
      "  --address A.B.C.D           the receiver\n"
      "  --control-port PORT         try this control port first (default 3268, then 389)\n"
      "  --no-default-ports          try only the control port given and the image port the\n"
      "                              receiver announces: not 3268, 389, 515 and 8080\n"
      "  --code-file FILE            read the login code from FILE ('-': standard input);\n"
      "                              otherwise from the VELMORA_LOGIN_CODE environment variable\n"
      "  --supervisor                log in as supervisor (the code is the password)\n"
      "  --position P                full (default), top-left, top-right, bottom-left,\n"
      "                              bottom-right\n"
      "  --coding C                  auto (default), lzo, jpeg, h264\n"
      "  --seconds N                 how long to project (default 5)\n"
      "  --log FILE                  write the SDK log to FILE\n"
      "  --help                      show this text\n"
      "\n"
      "The login code is never taken from the command line, where other users could read it.");
}

// The facade with the receiver's own stop remembered. The callback runs on the SDK's dispatcher
// thread: it only sets a flag and returns.
class SampleClient : public JXSClient {
 public:
  // No receiver event may reach the override below while this object goes.
  ~SampleClient() override { ShutdownConnections(); }
  void OnStopPlayImage(const uint8_t*) override { receiver_stopped_ = true; }
  bool ReceiverStopped() const { return receiver_stopped_; }

 private:
  // Atomic because the dispatcher thread sets it while the main thread reads it.
  std::atomic<bool> receiver_stopped_{false};
};

constexpr const char* kHowToGiveTheCode =
    "set VELMORA_LOGIN_CODE or use --code-file FILE ('-' reads standard input)";

// Returns the exit status 1, so that a caller can report and leave in one statement.
int Fail(const std::string& what) {
  std::fprintf(stderr, "velmora-sdk-sample: %s\n", what.c_str());
  return 1;
}

// Reads the client's current error, so it has to run before Logout or another SDK call that could
// replace that error.
int SdkFail(JXSClient& sdk, const std::string& step) {
  return Fail(step + " failed: " + sdk.GetErrorText() + " (code " +
              std::to_string(sdk.GetErrorCode()) + ")");
}

// Flushed at once, so that the steps show up as they happen even when the output goes to a pipe or
// a file.
void Step(const std::string& text) {
  std::printf("sample: %s\n", text.c_str());
  std::fflush(stdout);
}

// The whole text must be one decimal number within low and high, both included. "1049x" fails
// because strtol stops at the x, and a number too big for a long comes back as LONG_MAX or
// LONG_MIN, which the range check refuses. The test for empty text matters where 0 is allowed:
// strtol turns "" into 0 with nothing left over, so a missing --timeout value would otherwise pass
// as 0 seconds.
std::optional<int> ParseNumber(const std::string& text, int low, int high) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || value < low || value > high)
    return std::nullopt;
  return static_cast<int>(value);
}

// The command line after parsing. The initial values are the defaults, and an empty string or
// optional means that the option was not given.
struct Options {
  std::string command;
  uint16_t low_port = 1047;
  uint16_t high_port = 1049;
  int timeout_s = 5;
  bool loopback = false;
  // Project dereferences this without a test, relying on ParseOptions to refuse "project" without
  // an address.
  std::optional<Ipv4Net> address;
  std::optional<uint16_t> control_port;
  bool no_default_ports = false;
  std::string code_file;
  bool supervisor = false;
  PlayPosition position = PLAY_POSITION_FULL;
  int coding = IMAGE_CODING_AUTO;
  int seconds = 5;
  std::string log_path;
};

// Read in both directions: ParseOptions looks up the name, PositionName the value. A new position
// needs only a row here and a line in the help text.
const struct {
  const char* name;
  PlayPosition position;
} kPositions[] = {{"full", PLAY_POSITION_FULL},
                  {"top-left", PLAY_POSITION_TOP_LEFT},
                  {"top-right", PLAY_POSITION_TOP_RIGHT},
                  {"bottom-left", PLAY_POSITION_BOTTOM_LEFT},
                  {"bottom-right", PLAY_POSITION_BOTTOM_RIGHT}};

const struct {
  const char* name;
  int coding;
} kCodings[] = {{"auto", IMAGE_CODING_AUTO},
                {"lzo", IMAGE_CODING_LZO},
                {"jpeg", IMAGE_CODING_JPEG},
                {"h264", IMAGE_CODING_H264}};

// Gives "?" for a value that has no row in the table, so the result can always be printed.
const char* CodingName(int coding) {
  for (const auto& entry : kCodings)
    if (entry.coding == coding)
      return entry.name;
  return "?";
}

const char* PositionName(PlayPosition position) {
  for (const auto& entry : kPositions)
    if (entry.position == position)
      return entry.name;
  return "?";
}

// Why the coding asked for is not the one in use.
std::string CodingChangeReason(JXSClient& sdk, int asked, int in_use, PlayPosition position) {
  const std::string instead = std::string(": using ") + CodingName(in_use);
  // The order of the tests decides which reason is given. The rules for split positions come
  // first, so a quarter-screen request for h264 that ends in lzo is put down to the position and
  // not to the receiver.
  if (position != PLAY_POSITION_FULL && in_use == IMAGE_CODING_LZO)
    return std::string("a split position is always sent in lzo") + instead;
  if (position != PLAY_POSITION_FULL && asked == IMAGE_CODING_H264)
    return std::string("h264 is sent only full screen") + instead;
  // Only jpeg and h264 have a query to ask; any other coding counts as not listed.
  const bool listed = asked == IMAGE_CODING_JPEG   ? sdk.SupportsJpegCoding()
                      : asked == IMAGE_CODING_H264 ? sdk.SupportsH264Coding()
                                                   : false;
  if (!listed)
    return std::string("the receiver does not take ") + CodingName(asked) + instead;
  return std::string(CodingName(asked)) +
         " could not be used (its encoder plug-in did not load, or the receiver chose " +
         CodingName(in_use) + ")" + instead;
}

// Returns an error text, or "" when the options are sound.
std::string ParseOptions(int argc, char** argv, Options& o) {
  // Arguments are taken from left to right, and a repeated option overrides the earlier one.
  // --help returns at once, so whatever follows it is not checked, but a mistake before it is
  // still reported.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Steps i past the value so that the loop does not read it as an option. At the end of the
    // line it returns "" and leaves i alone; the options that call it then refuse the empty text.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--help" || arg == "-h") {
      o.command = "help";
      return "";
    } else if (arg == "list" || arg == "project") {
      o.command = arg;
    } else if (arg == "--discovery-ports") {
      const std::string range = value();
      const size_t dash = range.find('-');
      // Without a dash, find gives npos, so substr takes the whole text and high copies low:
      // "1047" searches that one port. With "1047-1049" the two sides are parsed separately.
      // "-1049" fails because its low side is empty.
      const auto low = ParseNumber(range.substr(0, dash), 1, 65535);
      const auto high =
          dash == std::string::npos ? low : ParseNumber(range.substr(dash + 1), 1, 65535);
      if (!low || !high || *low > *high)
        return "--discovery-ports wants LOW-HIGH, for example 1047-1049";
      o.low_port = static_cast<uint16_t>(*low);
      o.high_port = static_cast<uint16_t>(*high);
    } else if (arg == "--timeout") {
      const auto seconds = ParseNumber(value(), 0, 3600);
      if (!seconds)
        return "--timeout wants a number of seconds";
      o.timeout_s = *seconds;
    } else if (arg == "--loopback") {
      o.loopback = true;
    } else if (arg == "--address") {
      const std::string text = value();
      o.address = velmora::platform::ParseIpv4(text);
      if (!o.address)
        return "--address wants an IPv4 address, not \"" + text + "\"";
    } else if (arg == "--control-port") {
      const auto port = ParseNumber(value(), 1, 65535);
      if (!port)
        return "--control-port wants a port number";
      o.control_port = static_cast<uint16_t>(*port);
    } else if (arg == "--no-default-ports") {
      o.no_default_ports = true;
    } else if (arg == "--code-file") {
      o.code_file = value();
      // An empty name has to be refused here, since ReadLoginCode takes it to mean that no file
      // was given and would turn to the environment.
      if (o.code_file.empty())
        return "--code-file wants a file name (or - for standard input)";
    } else if (arg == "--supervisor") {
      o.supervisor = true;
    } else if (arg == "--position") {
      const std::string name = value();
      bool known = false;
      for (const auto& entry : kPositions)
        if (name == entry.name) {
          o.position = entry.position;
          known = true;
        }
      if (!known)
        return "unknown position \"" + name + "\" (see --help)";
    } else if (arg == "--coding") {
      const std::string name = value();
      bool known = false;
      for (const auto& entry : kCodings)
        if (name == entry.name) {
          o.coding = entry.coding;
          known = true;
        }
      if (!known)
        return "unknown coding \"" + name + "\" (see --help)";
    } else if (arg == "--seconds") {
      const auto seconds = ParseNumber(value(), 1, 86400);
      if (!seconds)
        return "--seconds wants a number from 1 up";
      o.seconds = *seconds;
    } else if (arg == "--log") {
      o.log_path = value();
      // An empty path would mean no log at all, so it is refused instead of being silently
      // ignored.
      if (o.log_path.empty())
        return "--log wants a file name";
    } else {
      return "unknown argument " + arg + " (see --help)";
    }
  }
  // These checks involve more than one option, so they wait for the end of the line; the options
  // can then come in any order.
  if (o.command.empty())
    return "say what to do: list or project (see --help)";
  if (o.command == "project" && !o.address)
    return "project needs --address";
  // Project dereferences control_port when no_default_ports is set, so this check has to stay.
  if (o.no_default_ports && !o.control_port)
    return "--no-default-ports needs --control-port";
  return "";
}

// The login code: from the file named, or from the environment; "" when none is given.
std::optional<std::string> ReadLoginCode(const Options& o) {
  std::string code;
  if (!o.code_file.empty()) {
    // Only the first line counts, both here and for a file.
    if (o.code_file == "-") {
      std::getline(std::cin, code);
    } else {
      std::ifstream in(o.code_file);
      // Only a file that cannot be opened gives nullopt. An empty file gives "", the same as no
      // code at all.
      if (!in)
        return std::nullopt;
      std::getline(in, code);
    }
  } else if (const char* env = std::getenv("VELMORA_LOGIN_CODE")) {
    code = env;
  }
  // A file with Windows line ends leaves a '\r' after getline, so "1234 \r" becomes "1234". Spaces
  // in front are kept.
  while (!code.empty() && (code.back() == '\r' || code.back() == '\n' || code.back() == ' '))
    code.pop_back();
  return code;
}

int List(const Options& o) {
  JXSClient sdk;
  if (!o.log_path.empty() && sdk.SetLog(o.log_path.c_str(), LOG_DEBUG, false) < 0)
    return SdkFail(sdk, "opening the log");
  // Only the loopback network when asked: probes then go to 127.255.255.255 and nowhere else.
  velmora::platform::FixedNetworkInterfaces loopback(
      {{velmora::platform::MakeIpv4(127, 0, 0, 1), velmora::platform::MakeIpv4(255, 0, 0, 0)}},
      velmora::platform::MakeIpv4(127, 255, 255, 255));
  if (o.loopback)
    sdk.GetCmdClient().SetNetworkInterfaces(&loopback);
  Step("searching for receivers on UDP ports " + std::to_string(o.low_port) + "-" +
       std::to_string(o.high_port) + (o.loopback ? " of the loopback network" : "") + " for " +
       std::to_string(o.timeout_s) + " s");
  std::vector<DeviceRecord> found;
  // Only a negative result is a failure. A search that finds nobody prints a count of 0 and still
  // exits with 0.
  if (sdk.DeviceDiscover(&found, nullptr, false, o.low_port, o.high_port, o.timeout_s) < 0)
    return SdkFail(sdk, "the search");
  Step(std::to_string(found.size()) + " receiver(s) found");
  // The name comes from the network, so it is escaped before printing; control characters in it
  // could otherwise act on the terminal.
  for (const DeviceRecord& record : found)
    std::printf("  %-15s  %-32s  control port %u  protocol %u  %s\n",
                FormatIpv4(record.address).c_str(), EscapeForTerminal(record.Name()).c_str(),
                record.control_port, record.ProtocolVersion(),
                record.no_login_code ? "no login code" : "login code needed");
  return 0;
}

// The projection stopped before its time. The receiver ending it is a normal end.
int ProjectionEnded(SampleClient& sdk, SdkState state) {
  // The error is read before Logout, which could replace it. Code 0 means there is no reason to
  // add to the message.
  const int code = sdk.GetErrorCode();
  const std::string reason = code == 0 ? "" : ": " + sdk.GetErrorText();
  // Logout waits for a receiver event still being handled, so the stop flag is settled after it.
  sdk.Logout();
  if (sdk.ReceiverStopped()) {
    Step("the receiver stopped the projection");
    return 0;
  }
  if (state == SDK_STATE_DISCONNECTED)
    return Fail("the connection to the receiver was lost" + reason);
  return Fail("the projection ended (state " + std::to_string(state) + ")" + reason);
}

int Project(const Options& o) {
  // Read before the client is created, so an unreadable code file ends the run before anything is
  // sent.
  const std::optional<std::string> code = ReadLoginCode(o);
  if (!code)
    return Fail("cannot read the login code from " + o.code_file);
  SampleClient sdk;
  if (!o.log_path.empty() && sdk.SetLog(o.log_path.c_str(), LOG_DEBUG, false) < 0)
    return SdkFail(sdk, "opening the log");
  if (o.no_default_ports) {
    sdk.SetControlPorts({*o.control_port});
    // With this list empty, only the image port the receiver announces is left to try.
    sdk.SetImagePorts({});
  } else if (o.control_port) {
    // The given port goes in front and the others stay as fallbacks: 5000 before 3268 and 389
    // gives 5000, 3268, 389.
    std::vector<uint16_t> ports = sdk.ControlPorts();
    ports.insert(ports.begin(), *o.control_port);
    sdk.SetControlPorts(ports);
  }
  const std::string where = FormatIpv4(*o.address);
  Step("connecting to " + where + " and logging in" + (o.supervisor ? " as supervisor" : ""));
  // A receiver that shows no code takes an empty one; one that shows a code refuses it.
  if (code->empty() && !o.supervisor)
    Step("no login code given: trying without one");
  const int login = o.supervisor ? sdk.SupervisorLogin(*o.address, *code)
                                 : sdk.Login(*o.address, "velmora-sdk-sample", *code);
  if (login < 0) {
    // The error code is saved before the report, because it decides whether the hint below is
    // printed. The hint is a second line on stderr, and the exit status stays the one from
    // SdkFail.
    const bool rejected = sdk.GetErrorCode() == SDK_E_LOGIN_REJECTED;
    const int result = SdkFail(sdk, "logging in to " + where);
    if (rejected && code->empty())
      Fail("the receiver wants its login code: " + std::string(kHowToGiveTheCode));
    return result;
  }
  const DeviceRecord& record = sdk.ReceiverRecord();
  int width = 0, height = 0;
  sdk.GetDeviceResolution(&width, &height);
  Step("logged in to \"" + EscapeForTerminal(record.Name()) + "\" (protocol " +
       std::to_string(record.ProtocolVersion()) + ", screen " + std::to_string(width) + "x" +
       std::to_string(height) + ")");

  // This is a request and has to come before StartPlayImage. The coding really used is known only
  // after the start, which is why it is read back below.
  sdk.SetImageCoding(o.coding);
  Step(std::string("projecting the screen (") + PositionName(o.position) + ", coding " +
       CodingName(o.coding) + ")");
  if (sdk.StartPlayImage(o.position) < 0) {
    // The error is reported before Logout so that the text belongs to the failed start; the stop
    // further down keeps the same order.
    const int result = SdkFail(sdk, "starting the projection");
    sdk.Logout();
    return result;
  }
  const int in_use = sdk.GetImageCodingInUse();
  // With auto any outcome is what was asked for, so a change is explained only for a coding named
  // on the command line.
  if (o.coding != IMAGE_CODING_AUTO && in_use != o.coding)
    Step(CodingChangeReason(sdk, o.coding, in_use, o.position));
  Step(std::string("projecting in ") + CodingName(in_use) + " for " + std::to_string(o.seconds) +
       " s");
  // Until here Ctrl-C ends the process in the default way. From now on it only sets the flag, so
  // that the projection is stopped and logged out in order.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // Each pass waits ten ticks of 100 ms, so --seconds 5 prints up to five progress lines, while a
  // signal is noticed after about a tenth of a second.
  for (int second = 1; second <= o.seconds && !g_stop; ++second) {
    for (int tick = 0; tick < 10 && !g_stop; ++tick)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Checked about once a second, and also after a signal, so a projection that has already ended
    // is reported as such instead of being stopped again.
    const SdkState state = sdk.GetState();
    if (state != SDK_STATE_IMAGE)
      return ProjectionEnded(sdk, state);
    std::printf("sample: %d s: %u frames captured, %.0f bytes sent\n", second,
                sdk.GetCapturedFrameCount(), sdk.GetSentBytes());
    std::fflush(stdout);
  }
  Step("stopping");
  if (sdk.StopPlayImage() < 0) {
    const int result = SdkFail(sdk, "stopping the projection");
    sdk.Logout();
    return result;
  }
  sdk.Logout();
  Step("done");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const std::string error = ParseOptions(argc, argv, options);
  // A bad command line exits with 1, like any failed step.
  if (!error.empty())
    return Fail(error);
  if (options.command == "help") {
    PrintHelp();
    return 0;
  }
  // ParseOptions lets through only "list", "project" and "help", so whatever is left here is
  // "project", with its address set.
  return options.command == "list" ? List(options) : Project(options);
}
