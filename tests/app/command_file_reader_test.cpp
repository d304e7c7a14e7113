// The running window's side of the command file without a window: the value checks, and each
// action against SDK objects that record what they are asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "app/command_file/command_file_reader.h"
#include "platform/net/ipv4.h"
#include "tests/support/temp_dir.h"

namespace {

using velmora::app::CommandFileHost;
using velmora::app::CommandFileStream;
using velmora::app::IsValidIPv4Text;
using velmora::app::IsValidLoginCodeText;
using velmora::app::OneReadAtATime;
using velmora::app::RunCommandFileAction;
using Calls = std::vector<std::string>;

// Each action test writes a command file, runs RunCommandFileAction on it, and compares one
// ordered list of calls with the expected one. FakeHost and the RecordingSdk objects it owns
// append to that same list, so the order between host requests and SDK calls is checked too. The
// list is cleared before each run but the objects and their states are kept, so a later run in a
// test meets the connections an earlier one left. The value checks and OneReadAtATime are tested
// on their own, without that set-up.
TEST(CommandFileValues, IPv4Text) {
  for (const char* valid : {"192.168.0.5", "0.0.0.0", "255.255.255.255", "10.0.0.10"})
    EXPECT_TRUE(IsValidIPv4Text(valid)) << valid;
  for (const char* invalid :
       {"", "192.168.01.5", "192.168.0.05", "1.2.3.004", "1.2.3.0255", "256.1.1.1", "1.2.3",
        "1.2.3.4.5", "1..3.4", "1.2.3.", ".1.2.3", "1.2.3.4 ", "a.b.c.d", "1.2.3.99999999999"})
    EXPECT_FALSE(IsValidIPv4Text(invalid)) << invalid;
}

TEST(CommandFileValues, LoginCodeText) {
  // An empty code passes as a value because some receivers need none. Whether a login may go on
  // without one is a later decision that depends on the receiver.
  for (const char* valid : {"", "0000", "1234"})
    EXPECT_TRUE(IsValidLoginCodeText(valid)) << valid;
  for (const char* invalid : {"123", "12345", "12a4", " 123"})
    EXPECT_FALSE(IsValidLoginCodeText(invalid)) << invalid;
}

// An SDK object that records the calls of the actions.
class RecordingSdk final : public JXSClient {
 public:
  RecordingSdk(Calls& calls, std::string address) : calls_(calls), address_(std::move(address)) {}
  SdkState GetState() override { return state; }
  int Login(velmora::platform::Ipv4Net address, const std::string& user,
            const std::string& code) override {
    Add("Login " + velmora::platform::FormatIpv4(address) + " " + user + " " + code);
    // A login that does not fail makes the object idle, which is how a second Login command finds
    // it connected. A negative login_result leaves the state as it was.
    if (login_result >= 0)
      state = SDK_STATE_IDLE;
    return login_result;
  }
  // The call is recorded but the state stays: of these overrides only Login changes it. A test
  // that needs a streaming object sets SDK_STATE_IMAGE itself.
  int StartPlayImage(PlayPosition p) override { return Add("StartPlayImage " + std::to_string(p)); }
  int StopPlayImage() override { return Add("StopPlayImage"); }
  int PausePlayImage() override { return Add("PausePlayImage"); }
  int StopVideoFile() override { return Add("StopVideoFile"); }
  int PauseResumeVideoFile() override { return Add("PauseResumeVideoFile"); }
  // The two flags are written as digits with no gap, so find_port true and transcode false end the
  // entry in "10".
  int PlayVideoFile(const std::filesystem::path& path, bool find_port, bool transcode) override {
    return Add("PlayVideoFile " + path.string() + " " + std::to_string(find_port) +
               std::to_string(transcode));
  }

  SdkState state = SDK_STATE_DISCONNECTED;
  int login_result = 0;
  bool no_code_needed = false;
  const std::string& address() const { return address_; }

 private:
  int Add(const std::string& call) {
    calls_.push_back(address_ + ": " + call);
    return 0;
  }
  Calls& calls_;
  std::string address_;
};

class FakeHost final : public CommandFileHost {
 public:
  // The lookup leaves no entry in the list, unlike FindOrCreateClient, so Stop and Pause on an
  // unknown address can be expected to give an empty list.
  int FindClientIndex(const std::string& address) override {
    for (size_t i = 0; i < clients.size(); ++i)
      if (clients[i]->address() == address)
        return static_cast<int>(i);
    return -1;
  }
  // The request is recorded before the lookup, so the entry appears whether the object is found,
  // made or out of reach.
  int FindOrCreateClient(const std::string& address) override {
    calls.push_back("FindOrCreateClient " + address);
    if (const int i = FindClientIndex(address); i >= 0)
      return i;
    if (unreachable)
      return -1;
    // The new object is disconnected and takes its flag from new_no_code_needed, so a test has to
    // set that before the run that creates the object.
    Add(address).no_code_needed = new_no_code_needed;
    return FindClientIndex(address);
  }
  int ClientCount() const override { return static_cast<int>(clients.size()); }
  // The index must lie below ClientCount(); the -1 of a failed lookup must not get here.
  JXSClient& Client(int index) override { return *clients[index]; }
  bool NoCodeNeeded(int index) const override { return clients[index]->no_code_needed; }
  void Exit() override { calls.push_back("Exit"); }

  // The returned reference stays good while more objects are added, because a growing vector moves
  // only the pointers. It ends when clients is cleared.
  RecordingSdk& Add(const std::string& address, SdkState state = SDK_STATE_DISCONNECTED) {
    clients.push_back(std::make_unique<RecordingSdk>(calls, address));
    clients.back()->state = state;
    return *clients.back();
  }

  // Declared before clients because the objects hold a reference to it. Members are destroyed in
  // reverse order, so the list outlives the objects that write to it.
  Calls calls;
  std::vector<std::unique_ptr<RecordingSdk>> clients;
  bool unreachable = false;
  bool new_no_code_needed = false;
};

class CommandFileActionTest : public ::testing::Test {
 protected:
  Calls Run(const std::string& text) {
    const std::string path = (dir_.path() / "commandline.txt").string();
    // Binary mode keeps the CR LF as spelled in the test. The temporary stream closes at the end
    // of this statement, so the text is in the file before it is opened for reading.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    CommandFileStream stream;
    EXPECT_TRUE(stream.Open(path, CommandFileStream::kRead));
    host.calls.clear();
    RunCommandFileAction(stream, host, "osuser");
    return host.calls;
  }
  std::string VideoFile() {
    const std::string path = (dir_.path() / "clip.mp4").string();
    // One byte is enough: the file only has to exist, as RecordingSdk notes the path and opens
    // nothing.
    std::ofstream(path) << "x";
    return path;
  }

  FakeHost host;

 private:
  velmora::testing::TempDir dir_;
};

const char* const kIp = "10.0.0.5";

TEST_F(CommandFileActionTest, LoginLogsInOnlyWhenNotConnectedAndTheValuesPass) {
  EXPECT_EQ(Run("Action=Login\r\nIP=10.0.0.5\r\nLoginCode=1234"),
            (Calls{"FindOrCreateClient 10.0.0.5", "10.0.0.5: Login 10.0.0.5 osuser 1234"}));
  EXPECT_EQ(Run("Action=Login\r\nIP=10.0.0.5\r\nLoginCode=1234"),
            Calls{"FindOrCreateClient 10.0.0.5"})
      << "connected already: no second login";
  // A bad address, like the five-digit code on the next line, ends the action before the host is
  // asked, so not even FindOrCreateClient is recorded.
  EXPECT_EQ(Run("Action=Login\r\nIP=192.168.01.5\r\nLoginCode=1234"), Calls{});
  EXPECT_EQ(Run("Action=Login\r\nIP=10.0.0.6\r\nLoginCode=12345"), Calls{});
  EXPECT_EQ(Run("Action=Login\r\nIP=10.0.0.6\r\nLoginCode="), Calls{"FindOrCreateClient 10.0.0.6"})
      << "a receiver that wants a code gets no login without one";
  // The address of the next run must be a new one: FakeHost returns an object it already has
  // before it looks at this flag.
  host.unreachable = true;
  EXPECT_EQ(Run("Action=Login\r\nIP=10.0.0.7\r\nLoginCode=1234"),
            Calls{"FindOrCreateClient 10.0.0.7"});
}

TEST_F(CommandFileActionTest, PresentationChecksLogsInAndStartsAtThePosition) {
  struct Case {
    const char* position;
    const char* name;
    const char* code;
    bool no_code_needed;
    Calls calls;
  };
  // Position 7 falls back to 128 when a code is given, but with an empty code it ends the action
  // before the host is asked. A two-digit code does the same even with position 2 and a receiver
  // that needs no code. Position 3 without a code gets as far as the host and stops there, because
  // that receiver wants one.
  const Case cases[] = {
      {"2",
       "Alice",
       "1234",
       false,
       {"FindOrCreateClient 10.0.0.5", "10.0.0.5: Login 10.0.0.5 Alice 1234",
        "10.0.0.5: StartPlayImage 2"}},
      // No position: full screen after a login without a code, the user's name standing in.
      {"",
       "",
       "",
       true,
       {"FindOrCreateClient 10.0.0.5", "10.0.0.5: Login 10.0.0.5 osuser ",
        "10.0.0.5: StartPlayImage 128"}},
      {"7",
       "",
       "1234",
       false,
       {"FindOrCreateClient 10.0.0.5", "10.0.0.5: Login 10.0.0.5 osuser 1234",
        "10.0.0.5: StartPlayImage 128"}},
      {"7", "", "", true, {}},
      {"2", "", "12", true, {}},
      {"3", "", "", false, {"FindOrCreateClient 10.0.0.5"}},
  };
  for (const Case& c : cases) {
    // Without this the object of the case before would still be idle, so no login would follow and
    // the new flag would not be used.
    host.clients.clear();
    host.new_no_code_needed = c.no_code_needed;
    EXPECT_EQ(Run(std::string("Action=Presentation\r\nIP=") + kIp + "\r\nID=" + c.position +
                  "\r\nName=" + c.name + "\r\nLoginCode=" + c.code),
              c.calls)
        << "position " << c.position << " code " << c.code;
  }
}

TEST_F(CommandFileActionTest, PresentationWhileFourObjectsStreamDoesNothing) {
  for (const char* a : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
    host.Add(a, SDK_STATE_IMAGE);
  // A paused picture counts as streaming, and so does the addressed object itself: three running
  // and this one paused make four.
  host.Add(kIp, SDK_STATE_IMAGE_PAUSED);
  EXPECT_EQ(Run("Action=Presentation\r\nIP=10.0.0.5\r\nID=1\r\nName=\r\nLoginCode=1234"),
            Calls{"FindOrCreateClient 10.0.0.5"});
  host.clients[0]->state = SDK_STATE_IDLE;
  EXPECT_EQ(Run("Action=Presentation\r\nIP=10.0.0.5\r\nID=1\r\nName=\r\nLoginCode=1234"),
            (Calls{"FindOrCreateClient 10.0.0.5", "10.0.0.5: StartPlayImage 1"}));
}

TEST_F(CommandFileActionTest, VideoPlaysAnExistingAbsoluteFileWhenNoMediaPlays) {
  const std::string file = VideoFile();
  const auto video = [&](const std::string& path) {
    return Run("Action=Video\r\nIP=10.0.0.5\r\nPath=" + path + "\r\nName=bob\r\nLoginCode=1234");
  };
  // This run's login leaves the object idle, so the refused paths below show neither another login
  // nor a play.
  EXPECT_EQ(video(file), (Calls{"FindOrCreateClient 10.0.0.5", "10.0.0.5: Login 10.0.0.5 bob 1234",
                                "10.0.0.5: PlayVideoFile " + file + " 10"}));
  EXPECT_EQ(video(file + ".missing"), Calls{"FindOrCreateClient 10.0.0.5"});
  EXPECT_EQ(video("clip.mp4"), Calls{"FindOrCreateClient 10.0.0.5"})
      << "a relative path names nothing certain";
  EXPECT_EQ(video(std::filesystem::path(file).parent_path().string() + "/*.mp4"),
            Calls{"FindOrCreateClient 10.0.0.5"})
      << "no pattern is expanded";
  host.Add("10.0.0.9", SDK_STATE_MEDIA_PAUSED);
  EXPECT_EQ(video(file), Calls{"FindOrCreateClient 10.0.0.5"});
}

TEST_F(CommandFileActionTest, StopAndPauseActOnlyOnObjectsAlreadyMade) {
  EXPECT_EQ(Run("Action=Stop\r\nIP=10.0.0.5"), Calls{}) << "no object, no connection";
  EXPECT_EQ(Run("Action=Pause\r\nIP=10.0.0.5"), Calls{});
  RecordingSdk& sdk = host.Add(kIp, SDK_STATE_IMAGE);
  // Both stops are expected, video first, although this object only shows a picture.
  EXPECT_EQ(Run("Action=Stop\r\nIP=10.0.0.5"),
            (Calls{"10.0.0.5: StopVideoFile", "10.0.0.5: StopPlayImage"}));
  // A paused picture resumes by a new start at 128, while one call both pauses and resumes a
  // video. An idle or disconnected object is asked nothing.
  const std::map<SdkState, Calls> pause = {
      {SDK_STATE_IMAGE, {"10.0.0.5: PausePlayImage"}},
      {SDK_STATE_IMAGE_PAUSED, {"10.0.0.5: StartPlayImage 128"}},
      {SDK_STATE_MEDIA, {"10.0.0.5: PauseResumeVideoFile"}},
      {SDK_STATE_MEDIA_PAUSED, {"10.0.0.5: PauseResumeVideoFile"}},
      {SDK_STATE_IDLE, {}},
      {SDK_STATE_DISCONNECTED, {}},
  };
  for (const auto& [state, calls] : pause) {
    sdk.state = state;
    EXPECT_EQ(Run("Action=Pause\r\nIP=10.0.0.5"), calls) << "state " << state;
  }
}

TEST_F(CommandFileActionTest, StopAllAndExitStopEveryObjectInOrder) {
  host.Add("10.0.0.1", SDK_STATE_IMAGE);
  host.Add("10.0.0.2", SDK_STATE_MEDIA);
  // The order goes object by object: both stops of the first come before those of the second.
  const Calls stop_all = {"10.0.0.1: StopVideoFile", "10.0.0.1: StopPlayImage",
                          "10.0.0.2: StopVideoFile", "10.0.0.2: StopPlayImage"};
  EXPECT_EQ(Run("Action=StopAll"), stop_all);
  Calls exit = stop_all;
  exit.push_back("Exit");
  EXPECT_EQ(Run("Action=Exit"), exit);
  // An unknown action and an empty file touch nothing, although two objects exist.
  EXPECT_EQ(Run("Action=Reboot"), Calls{});
  EXPECT_EQ(Run(""), Calls{});
}

// A request made during a read does not run its own function. The outer one runs again instead, so
// "nested read" must not appear in the list.
TEST(OneReadAtATime, RequestDuringAReadRunsOnceAfterIt) {
  OneReadAtATime reads;
  Calls calls;
  // The first read makes its two requests and leaves the counter at -1, so the repeated read makes
  // none and the reads come to an end.
  int nested_requests = 2;
  reads.Run([&] {
    calls.push_back("read");
    // Two more requests arrive while the first read pumps messages: one more read covers both.
    while (nested_requests-- > 0)
      reads.Run([&] { calls.push_back("nested read"); });
  });
  EXPECT_EQ(calls, (Calls{"read", "read"}));
  EXPECT_FALSE(reads.reading());
}

}  // namespace
