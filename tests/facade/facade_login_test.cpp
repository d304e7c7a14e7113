// Discovery, login and logout of the facade against the test receiver.
#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/message_pump.h"
#include "platform/net/interfaces.h"
#include "tests/facade/facade_fixture.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads a fixed-size text field and cuts it at the first zero byte: an 8-byte field holding "3172"
// and four zeros gives "3172". A field filled to its end has no zero, so find returns npos and the
// whole field is kept. The payload must reach offset + size, as nothing here checks it.
std::string FieldText(const Bytes& payload, size_t offset, size_t size) {
  std::string text(reinterpret_cast<const char*>(payload.data() + offset), size);
  return text.substr(0, text.find('\0'));
}

// One row of the login table: how the receiver is set up, what the caller passes in, and what must
// come back and go over the wire.
struct LoginCase {
  const char* name;
  bool needs_code;
  bool supervisor;
  std::string given;  // login code or supervisor password
  int login_answer;   // -1: the receiver decides
  int expected;
  SdkState state_after;
  std::string code_sent;  // in the LoginEx frame; "" when none is sent
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const LoginCase& c, std::ostream* os) {
  *os << c.name;
}

class LoginTable : public FacadeTest, public ::testing::WithParamInterface<LoginCase> {};

// Runs each row through a fresh receiver and facade, then checks four things: the result and
// state, the LoginEx frame, the error text, and the log file.
TEST_P(LoginTable, ResultStateCodeSentAndNoSecretInTextOrLog) {
  const LoginCase& c = GetParam();
  ReceiverConfig config = SmallReceiver();
  config.needs_login_code = c.needs_code;
  config.supervisor_password = "Sv9p";
  StartReceiver(config);
  // Rows with -1 skip this and let the receiver judge the code. The row with 255 replaces its
  // answer, so even the right code "Zq7x" ends in SDK_E_ALREADY_LOGGED_IN.
  if (c.login_answer >= 0)
    receiver->SetAnswer(wire::kLoginEx, {static_cast<uint8_t>(c.login_answer)});
  TempDir dir;
  const auto log_path = dir.path() / "sdk.log";
  MakeFacade();
  // Logging is on before the login, at debug level, so that what the login writes can be searched
  // below.
  ASSERT_EQ(facade->SetLog(log_path.c_str(), LOG_DEBUG, false), 0);

  const int result = c.supervisor ? facade->SupervisorLogin(receiver->address(), c.given)
                                  : facade->Login(receiver->address(), "presenter", c.given);
  EXPECT_EQ(result, c.expected);
  EXPECT_EQ(facade->GetErrorCode(), c.expected);
  EXPECT_EQ(facade->GetState(), c.state_after);
  if (c.state_after == SDK_STATE_DISCONNECTED) {
    EXPECT_TRUE(receiver->WaitForNoConnection(2000)) << "a failed login closes its connection";
  }

  const Bytes login = LastPayload(wire::kLoginEx);
  // An empty code_sent means that no LoginEx frame may exist: a refused supervisor password ends
  // the login before that step. LastPayload returns empty bytes when it finds no frame.
  if (c.code_sent.empty()) {
    EXPECT_TRUE(login.empty());
  } else {
    // Must be an ASSERT, since the field reads below go up to byte 60 and would run past a shorter
    // payload.
    ASSERT_EQ(login.size(), 128u);
    EXPECT_EQ(FieldText(login, 52, 8), c.code_sent);
    // The supervisor rows pass no user name, yet the frame carries "supervisor" in the 48-byte
    // name field.
    EXPECT_EQ(FieldText(login, 0, 48), c.supervisor ? "supervisor" : "presenter");
  }
  if (c.supervisor) {
    EXPECT_EQ(receiver->CountFrames(wire::kSupervisorLogin), 1u);
  }

  const std::string text = facade->GetErrorText();
  EXPECT_EQ(text.find(c.given), std::string::npos) << text;
  if (c.expected == SDK_E_LOGIN_REJECTED) {
    // A rejected login shows a mask where the secret would stand, so the text still tells that one
    // was given.
    EXPECT_NE(text.find("****"), std::string::npos) << text;
  }
  // The log is read after the facade is gone, so lines written during its teardown are searched
  // too.
  facade.reset();
  const std::string log = ReadFile(log_path);
  // Shows that the login did reach the log; without it, an empty or missing file would pass the
  // next check.
  EXPECT_NE(log.find("LoginImpl"), std::string::npos);
  EXPECT_EQ(log.find(c.given), std::string::npos) << "the secret reached the log";
}

// The last argument names each test after its row. GoogleTest needs these names to be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Facade, LoginTable,
    ::testing::Values(LoginCase{"NoCodeReceiverGetsTheBuiltInCode", false, false, "Wk3y", -1, 0,
                                SDK_STATE_IDLE, "3172"},
                      LoginCase{"RightCode", true, false, "Zq7x", -1, 0, SDK_STATE_IDLE, "Zq7x"},
                      LoginCase{"WrongCode", true, false, "Wk3y", -1, SDK_E_LOGIN_REJECTED,
                                SDK_STATE_DISCONNECTED, "Wk3y"},
                      LoginCase{"SupervisorThenBuiltInCode", false, true, "Sv9p", -1, 0,
                                SDK_STATE_IDLE, "3172"},
                      LoginCase{"SupervisorRejected", false, true, "Xx5r", -1, SDK_E_LOGIN_REJECTED,
                                SDK_STATE_DISCONNECTED, ""},
                      LoginCase{"AlreadyLoggedInElsewhere", true, false, "Zq7x", 255,
                                SDK_E_ALREADY_LOGGED_IN, SDK_STATE_DISCONNECTED, "Zq7x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets each option to a different value, so a field written at the wrong offset shows up in the
// byte checks.
TEST_F(FacadeTest, LoginExCarriesTheOptionsAndTheBuiltInCodeSetting) {
  StartReceiver();
  MakeFacade();
  EXPECT_EQ(facade->GetState(), SDK_STATE_DISCONNECTED);
  facade->SetAppType(11);
  facade->SetOSType(12);
  facade->SetPointInputType(30);
  facade->SetSidebar(1);
  const uint8_t product[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  facade->SetProductID(product);
  ASSERT_EQ(Login(), 0);
  const Bytes login = LastPayload(wire::kLoginEx);
  ASSERT_EQ(login.size(), 128u);
  EXPECT_EQ(login[60], 12);
  EXPECT_EQ(login[61], 11);
  EXPECT_EQ(login[62], 30);
  EXPECT_EQ(login[63], 1);
  // The number is stored with its high byte first: bytes 0, 1, 255, 88 give 65536 + 65280 + 88 =
  // 130904.
  EXPECT_EQ(login[66] << 24 | login[67] << 16 | login[68] << 8 | login[69], 130904);
  EXPECT_EQ(std::memcmp(login.data() + 70, product, 8), 0);
  EXPECT_EQ(facade->GetState(), SDK_STATE_IDLE);
  EXPECT_EQ(facade->ReceiverAddress(), receiver->address());
  EXPECT_EQ(facade->LocalAddress(), platform::MakeIpv4(127, 0, 0, 1));
  // The built-in code is a setting: a replaced one is what a no-code receiver gets.
  ReceiverConfig no_code = SmallReceiver();
  // The receiver asks for no code, so the "Wk3y" passed to Login below must not be sent; the
  // replaced built-in code goes in its place.
  no_code.needs_login_code = false;
  // This version also makes the facade lower pointer type 30 to 10, while the first receiver above
  // got 30 unchanged.
  no_code.protocol_version = 293;
  TestReceiver second(no_code);
  ASSERT_EQ(second.Start(), 0);
  TestFacade other;
  other.SetControlPorts({second.control_port()});
  other.SetBuiltInLoginCode("5555");
  other.SetPointInputType(30);
  ASSERT_EQ(other.Login(second.address(), "presenter", "Wk3y"), 0);
  const auto frame = second.WaitForFrame(wire::kLoginEx, 1000);
  ASSERT_TRUE(frame);
  EXPECT_EQ(FieldText(frame->payload, 52, 8), "5555");
  EXPECT_EQ(frame->payload[62], 10) << "pointer type 30 is sent as 10 to older receivers";
}

// The login goes through until the capabilities request, which gets no answer. The time-out must
// undo the whole login, not leave a half-open connection.
TEST_F(FacadeTest, LoginThatCannotReadTheCapabilitiesClosesItsConnection) {
  StartReceiver();
  MakeFacade();
  facade->GetCmdClient().SetClock(&clock);
  receiver->SetSilent(wire::kGetDeviceCap);
  {
    // The manual clock stands still unless moved, so the pusher drives it while Login blocks this
    // thread. Its scope ends before the checks.
    ClockPusher pusher(clock, std::chrono::seconds(1));
    EXPECT_EQ(Login(), SDK_E_COMMAND_TIMEOUT);
  }
  EXPECT_EQ(facade->GetState(), SDK_STATE_DISCONNECTED);
  EXPECT_TRUE(receiver->WaitForNoConnection(2000));
}

// With a login already open, a supervisor request reuses that connection. A wrong password then
// fails by itself and leaves the login in place, unlike the SupervisorRejected row above, where
// the same failure disconnects.
TEST_F(FacadeTest, SupervisorOnAnOpenLoginSendsOnlyTheSupervisorRequest) {
  StartReceiver();
  ASSERT_EQ(Login(), 0);
  const size_t logins = receiver->CountFrames(wire::kLoginEx);
  EXPECT_EQ(facade->SupervisorLogin(receiver->address(), "supervisor"), 0);
  EXPECT_EQ(receiver->CountFrames(wire::kSupervisorLogin), 1u);
  EXPECT_EQ(receiver->CountFrames(wire::kLoginEx), logins);
  EXPECT_EQ(facade->SupervisorLogin(receiver->address(), "Xx5r"), SDK_E_LOGIN_REJECTED);
  EXPECT_EQ(facade->GetState(), SDK_STATE_IDLE) << "a connection it did not open stays";
}

TEST_F(FacadeTest, DiscoveredControlPortIsTriedFirst) {
  StartReceiver();
  MakeFacade();
  // The usual ports lead nowhere: only the port the receiver announced can work.
  facade->SetControlPorts({UnusedTcpPort()});
  // Limits the facade to the loopback interface, with its broadcast address, so discovery stays on
  // this machine. The object is passed by pointer and must outlive the calls that use it.
  platform::FixedNetworkInterfaces loopback{
      {{platform::MakeIpv4(127, 0, 0, 1), platform::MakeIpv4(255, 0, 0, 0)}},
      platform::MakeIpv4(127, 255, 255, 255)};
  facade->GetCmdClient().SetNetworkInterfaces(&loopback);
  std::vector<DeviceRecord> found;
  const uint16_t port = receiver->discovery_port();
  ASSERT_EQ(facade->DeviceDiscover(&found, nullptr, true, port, port, 5), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].control_port, receiver->control_port());
  // The configured port has no listener, so this login can succeed only through the control port
  // kept from the discovery above.
  EXPECT_EQ(Login(), 0) << facade->GetErrorText();
}

TEST_F(FacadeTest, DiscoveryMarksTheFacadeBusyAndLetsOneCallerIn) {
  StartReceiver();
  MakeFacade();
  platform::FixedNetworkInterfaces loopback{
      {{platform::MakeIpv4(127, 0, 0, 1), platform::MakeIpv4(255, 0, 0, 0)}},
      platform::MakeIpv4(127, 255, 255, 255)};
  facade->GetCmdClient().SetNetworkInterfaces(&loopback);
  std::atomic<bool> stop{false};
  // Starts at 1 so that the 0 checked after the join must have come from the discovery.
  std::atomic<int> first_result{1};
  std::vector<DeviceRecord> found;
  // No receiver answers on this port: the discovery runs until it is stopped.
  const uint16_t silent_port = UnusedTcpPort();
  std::thread first([&] {
    first_result = facade->DeviceDiscover(&found, &stop, false, silent_port, silent_port, 5);
  });
  // Waits until the first discovery holds the facade; otherwise the call below might get in first
  // and run itself.
  ASSERT_TRUE(WaitUntil([&] { return facade->IsBusy(); }, 2s));
  // One blank record serves as a marker: a call that is turned away leaves the list as it was,
  // although it also returns 0.
  std::vector<DeviceRecord> second_found(1);
  EXPECT_EQ(facade->DeviceDiscover(&second_found, nullptr, false, silent_port, silent_port, 5), 0);
  EXPECT_EQ(second_found.size(), 1u) << "the second caller did nothing";
  EXPECT_EQ(Login(), 0);
  // The dropped login returned 0 as well, so only the state tells it from a real one.
  EXPECT_EQ(facade->GetState(), SDK_STATE_DISCONNECTED) << "a busy facade drops the login";
  stop = true;
  // The thread uses `stop` and `found` by reference, so it must end before they go out of scope,
  // and before its result is read.
  first.join();
  EXPECT_EQ(first_result, 0);
  EXPECT_FALSE(facade->IsBusy());
  EXPECT_EQ(Login(), 0);
  EXPECT_EQ(facade->GetState(), SDK_STATE_IDLE);
}

// The receiver logged in to is the one peer (beside loopback) the media server serves.
TEST_F(FacadeTest, SameAddressSendsNothingAnotherAddressLogsOutFirst) {
  // First logs in twice to the same address, then moves to a second receiver, and last logs out.
  // The media peer must follow each change.
  StartReceiver();
  ASSERT_EQ(Login(), 0);
  EXPECT_EQ(facade->MediaPeer(), receiver->address());
  const size_t logins = receiver->CountFrames(wire::kLoginEx);
  EXPECT_EQ(Login(), 0);
  // The repeated login returns 0 but adds no frame, so the count taken before it still holds.
  EXPECT_EQ(receiver->CountFrames(wire::kLoginEx), logins);
  EXPECT_EQ(receiver->CountFrames(wire::kConnectToDevice), 1u);

  ReceiverConfig other_config = SmallReceiver();
  // A second loopback address makes this a different receiver to the facade, which goes by
  // address.
  other_config.bind_address = platform::MakeIpv4(127, 0, 0, 2);
  TestReceiver other(other_config);
  ASSERT_EQ(other.Start(), 0);
  // The facade has been given only the first receiver's port, so it needs the new one before it
  // can reach this receiver.
  facade->SetControlPorts({other.control_port()});
  ASSERT_EQ(facade->Login(other.address(), "presenter", "Zq7x"), 0);
  // Nobody called Logout here: the login to the other address closed the first connection.
  EXPECT_TRUE(receiver->WaitForNoConnection(2000));
  EXPECT_EQ(facade->ReceiverAddress(), other.address());
  EXPECT_EQ(facade->MediaPeer(), other.address());
  facade->Logout();
  EXPECT_EQ(facade->GetState(), SDK_STATE_DISCONNECTED);
  EXPECT_EQ(facade->MediaPeer(), 0u);
  EXPECT_TRUE(other.WaitForNoConnection(2000));
}

// Reading a record without being logged in opens a connection for that one request and closes it
// again, so the state stays disconnected.
TEST_F(FacadeTest, ConnectToDeviceThruIPReadsTheRecordOnATemporaryConnection) {
  StartReceiver();
  MakeFacade();
  DeviceRecord record{};
  ASSERT_EQ(facade->ConnectToDeviceThruIP(receiver->address(), &record, 5), 0);
  EXPECT_EQ(record.Name(), "Velmora Test Receiver");
  EXPECT_EQ(facade->GetState(), SDK_STATE_DISCONNECTED);
  EXPECT_TRUE(receiver->WaitForNoConnection(2000));
  receiver->SetSilent(wire::kConnectToDevice);
  // With no listener on the port, the call fails while connecting and gives SDK_E_TCP_CONNECT, not
  // the command time-out that a silent receiver would cause.
  facade->SetControlPorts({UnusedTcpPort()});
  EXPECT_EQ(facade->ConnectToDeviceThruIP(receiver->address(), &record, 1), SDK_E_TCP_CONNECT);
}

// A logout requested on a thread of its own waits for the lock and acts, although a request of
// another thread keeps the facade busy; a re-entry from the waiting thread's pump is refused.
TEST_F(FacadeTest, LogoutFromAnotherThreadIsNotDroppedButPumpReentryIs) {
  StartReceiver();
  MakeFacade();
  // Requests wait in virtual time: an unanswered one ends only when the test says so.
  facade->GetCmdClient().SetClock(&clock);
  ASSERT_EQ(Login(), 0);
  // The facade's own request waits for an answer that never comes, pumping meanwhile.
  receiver->SetSilent(wire::kConnectToDevice);
  std::atomic<int> reentered_state{-1};
  std::atomic<int> reentered_start{1};
  const size_t before = FrameCount();
  {
    platform::ScopedPumpHook hook([&](platform::PumpKind) {
      // The hook may run many times during the wait. The -1 marks the first pass, so the calls
      // below are made once.
      if (reentered_state == -1) {
        // Busy: a click handled during the wait is dropped, not refused.
        reentered_start = facade->StartPlayImage(PLAY_POSITION_FULL);
        facade->Logout();
        reentered_state = facade->GetState();
        // Moves virtual time on to end the unanswered request. It comes last, so both calls above
        // are made while that request is still pending.
        clock.Advance(std::chrono::seconds(15));
      }
    });
    DeviceRecord record{};
    EXPECT_EQ(facade->ConnectToDeviceThruIP(receiver->address(), &record, 5),
              SDK_E_COMMAND_TIMEOUT);
  }
  EXPECT_EQ(reentered_state, SDK_STATE_IDLE) << "the pump's logout was dropped";
  EXPECT_EQ(reentered_start, 0);
  // Neither a check nor a start of play went out after `before`, so the 0 from StartPlayImage
  // stood for a dropped call.
  EXPECT_TRUE(Commands(before, {wire::kCheckNcc, wire::kStartPlayAckImage}).empty());
  EXPECT_EQ(facade->GetState(), SDK_STATE_IDLE);

  receiver->SetSilent(wire::kGetDeviceStatus);
  // A request that pumps on another thread keeps the facade busy without the API lock: a logout
  // from a third thread still closes the connection once that request ends.
  std::atomic<int> waited{1};
  std::thread waiting([&] {
    // The sleep is in real time and slows the pumping. The request itself times out on the manual
    // clock, so it stays pending until the test advances it.
    platform::ScopedPumpHook slow_pump(
        [](platform::PumpKind) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    uint8_t status[2] = {};
    waited = facade->GetCmdClient().GetDeviceStatus(status);
  });
  ASSERT_TRUE(WaitUntil([&] { return facade->IsBusy(); }, 2s));
  std::atomic<bool> logged_out{false};
  std::thread logout([&] {
    facade->Logout();
    logged_out = true;
  });
  // Gives the logout thread time to get going; one that did not wait would have set the flag by
  // now.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(logged_out) << "the logout waits for the pending request";
  // Ends the pending request, which in turn lets the logout go on. Both joins would hang without
  // it.
  clock.Advance(std::chrono::seconds(15));
  logout.join();
  waiting.join();
  EXPECT_EQ(waited, SDK_E_COMMAND_TIMEOUT);
  EXPECT_EQ(facade->GetState(), SDK_STATE_DISCONNECTED);
  EXPECT_TRUE(receiver->WaitForNoConnection(2000));
}

}  // namespace
}  // namespace velmora::testing
