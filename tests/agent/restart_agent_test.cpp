/*
 * Checks the restart agent at three levels: its command-line parser from a table, its waiting and
 * starting logic against a fake clock and scripted process answers, and finally with real
 * processes and the built program. In the fixture tests each poll takes the next answer from
 * script_ and then repeats script_tail_, while the launcher, firewall and report callbacks only
 * record their calls. Since these records build up over the whole test, a test that calls Run more
 * than once must reset the ones it checks again.
 */
#include "agent/restart_agent.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/system/atomic_file.h"
#include "platform/system/process.h"
#include "tests/support/temp_dir.h"

namespace velmora::agent {
namespace {

using namespace std::chrono_literals;
using Kind = AgentCommand::Kind;

// The firewall word counts only in this exact case and without a second argument; otherwise it is
// taken as a program name. Names that are empty, are ".." or contain a path are refused, as are
// pids that are zero, negative or not wholly numeric.
TEST(RestartAgentCommandLineTest, Forms) {
  const struct {
    std::vector<std::string> args;
    Kind kind;
    const char* name;
    pid_t pid;
  } cases[] = {
      {{}, Kind::kNothing, "", 0},
      {{"CreateFireWall"}, Kind::kCreateFirewall, "", 0},
      {{"createfirewall"}, Kind::kRelaunch, "createfirewall", 0},
      {{"CreateFireWall", "12"}, Kind::kRelaunch, "CreateFireWall", 12},
      {{"Velmora3"}, Kind::kRelaunch, "Velmora3", 0},
      {{"Velmora3", "4242"}, Kind::kRelaunch, "Velmora3", 4242},
      {{"Velmora3", "0"}, Kind::kInvalid, "", 0},
      {{"Velmora3", "12a"}, Kind::kInvalid, "", 0},
      {{"Velmora3", "-5"}, Kind::kInvalid, "", 0},
      {{"Velmora3", "1", "2"}, Kind::kInvalid, "", 0},
      {{"../Velmora3"}, Kind::kInvalid, "", 0},
      {{"/usr/bin/Velmora3"}, Kind::kInvalid, "", 0},
      {{".."}, Kind::kInvalid, "", 0},
      {{""}, Kind::kInvalid, "", 0},
  };
  for (const auto& c : cases) {
    const AgentCommand command = ParseAgentCommandLine(c.args);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.program_name, c.name);
    // A missing pid reads as 0 here, which is unambiguous because an explicit "0" is expected to
    // be invalid.
    EXPECT_EQ(command.pid.value_or(0), c.pid);
    // An error text must be present exactly when the command is invalid.
    EXPECT_EQ(command.error.empty(), c.kind != Kind::kInvalid);
  }
}

// Virtual time, a scripted process list and a recording launcher.
class RestartAgentTest : public ::testing::Test {
 protected:
  // The callbacks capture the fixture, so they see whatever a test later changes in the script or
  // the launch result.
  RestartAgentTest() {
    services_.clock = &clock_;
    services_.program_folder = "/opt/velmora3/bin";
    services_.is_process_running = [this](const std::string& name) {
      polled_names_.push_back(name);
      return Next();
    };
    // Takes answers from the same script as the poll by name; the two lists of polled values show
    // which one the agent used.
    services_.is_pid_running = [this](pid_t pid, const std::string& name) {
      polled_pids_.push_back(pid);
      return Next();
    };
    services_.launch = [this](const std::string& path) {
      launched_.push_back(path);
      launch_time_ = clock_.Now() - start_;
      return launch_result_;
    };
    // Counts the call, then returns 0 for success through the comma operator.
    services_.create_firewall_exceptions = [this] { return ++firewall_runs_, 0; };
    services_.report = [this](const std::string& text) { reports_.push_back(text); };
  }
  // With script {true, true} the first two polls say running and later ones return script_tail_.
  // polls_ keeps counting past the end of the script.
  bool Next() {
    const size_t i = polls_++;
    return i < script_.size() ? script_[i] : script_tail_;
  }
  // Builds a new app for each call, so changes made to services_ between two runs take effect.
  int Run(std::vector<std::string> args) {
    Czorel_videoApp app(services_);
    return app.InitInstance(args);
  }

  platform::ManualClock clock_{/*auto_advance=*/true};
  // Initialised from clock_, so it must stay declared after it.
  const platform::Clock::TimePoint start_ = clock_.Now();
  AgentServices services_;
  std::vector<bool> script_;  // running?, one per poll
  bool script_tail_ = false;
  size_t polls_ = 0;
  std::vector<std::string> polled_names_;
  std::vector<pid_t> polled_pids_;
  std::vector<std::string> launched_;
  std::vector<std::string> reports_;
  platform::Clock::Duration launch_time_{-1};
  int launch_result_ = 0;
  int firewall_runs_ = 0;
};

// The wait ends at the third "not running" answer in total. For {false, true, false, true} the
// misses fall on polls 1, 3 and 5, the last one from the script's tail.
TEST_F(RestartAgentTest, MissSequences) {
  const struct {
    std::vector<bool> running;
    size_t polls;
    const char* what;
  } cases[] = {
      {{}, 3, "not running at all"},
      {{true, true, true}, 6, "ends after three polls"},
      {{false, true, false, true}, 5, "misses count in all, not in a row"},
      {{true, false, true, false, true, true, true}, 8, "vanishes, returns, vanishes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    script_ = c.running;
    // All cases share one fixture, so the script position and the launch list start over for each.
    polls_ = 0;
    launched_.clear();
    // The virtual clock runs on from case to case, so time is measured from here: 6 polls give 5
    // gaps of 500 ms plus 3000 ms, 5500 ms in all.
    const auto begin = clock_.Now();
    ASSERT_EQ(Run({"Velmora3"}), kExitDone);
    EXPECT_EQ(polls_, c.polls);
    ASSERT_EQ(launched_.size(), 1u);
    EXPECT_EQ(launched_[0], "/opt/velmora3/bin/Velmora3");
    // 500 ms between polls, then 3 s before the start.
    EXPECT_EQ(clock_.Now() - begin, std::chrono::milliseconds(500 * (c.polls - 1) + 3000));
  }
  // Without a pid on the command line the agent must poll by name only.
  EXPECT_EQ(polled_names_.front(), "Velmora3");
  EXPECT_TRUE(polled_pids_.empty());
}

TEST_F(RestartAgentTest, WaitsOnTheGivenPidAndGivesUpWhenItNeverEnds) {
  script_ = {true, true};
  ASSERT_EQ(Run({"Velmora3", "4242"}), kExitDone);
  // Two running answers and three misses make five polls, each on the given pid.
  EXPECT_EQ(polled_pids_, std::vector<pid_t>(5, 4242));
  EXPECT_TRUE(polled_names_.empty());

  launched_.clear();
  polls_ = 0;
  script_ = {};
  // From here the process never ends, so only the timeout can stop the wait.
  script_tail_ = true;
  services_.wait_timeout = 10s;
  EXPECT_EQ(Run({"Velmora3", "4242"}), kExitStillRunning);
  EXPECT_TRUE(launched_.empty());
  // A 10 s limit at 500 ms per gap allows 20 gaps, hence 21 polls.
  EXPECT_EQ(polls_, 21u);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("still running"), std::string::npos);
}

TEST_F(RestartAgentTest, FailedStartIsReported) {
  // The launcher reports failure as a negative errno value, which the agent must turn into
  // readable text.
  launch_result_ = -ENOENT;
  EXPECT_EQ(Run({"Velmora3"}), kExitStartFailed);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0], "cannot start /opt/velmora3/bin/Velmora3: No such file or directory");
}

// None of these command lines may poll or launch anything, and only the first may run the firewall
// step. The counters are not reset, so the last checks cover all three runs.
TEST_F(RestartAgentTest, FirewallCommandAndEmptyAndInvalidCommandLines) {
  EXPECT_EQ(Run({"CreateFireWall"}), kExitDone);
  EXPECT_EQ(firewall_runs_, 1);
  EXPECT_EQ(polls_, 0u);
  EXPECT_EQ(Run({}), kExitDone);
  EXPECT_EQ(Run({"../../bin/sh"}), kExitUsage);
  EXPECT_TRUE(launched_.empty());
  EXPECT_EQ(polls_, 0u);
  EXPECT_EQ(firewall_runs_, 1);
}

// One real run on /proc: a uniquely named copy of the helper runs briefly; the agent waits on
// its pid, then starts the copy again from the same folder.
TEST(RestartAgentRealTest, RestartsAUniquelyNamedProgramAfterItEnded) {
  testing::TempDir dir;
  // The pid in the name keeps test runs at the same time apart and matches no unrelated process.
  const std::string name = "vagent-" + std::to_string(::getpid());
  const std::string copy = (dir.path() / name).string();
  std::filesystem::copy_file(AGENT_HELPER_PATH, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  const std::string log = (dir.path() / "started").string();
  ::setenv("VELMORA_AGENT_HELPER_LOG", log.c_str(), 1);

  pid_t first = 0;
  // Given arguments, the helper only sleeps for 300 ms and does not write the log, so a log entry
  // can only come from the restarted copy.
  ASSERT_EQ(platform::SpawnProcess(copy, {"wait", "300"}, &first), 0);
  // The helper is our child: reap it as soon as it ends so /proc no longer lists it.
  std::thread reaper([first] {
    int status = 0;
    ::waitpid(first, &status, 0);
  });
  AgentServices services = SystemAgentServices();
  services.program_folder = dir.path().string();
  // Short intervals and no settling time keep the real run brief; the 20 s limit is there for a
  // slow machine.
  services.poll_interval = 20ms;
  services.settle_delay = 0ms;
  services.wait_timeout = 20s;
  Czorel_videoApp app(services);
  EXPECT_EQ(app.InitInstance({name, std::to_string(first)}), kExitDone);
  reaper.join();

  std::string started;
  // The restarted copy runs on its own, so its log entry may come late: wait up to 500 times 10
  // ms, about 5 s.
  for (int i = 0; i < 500 && started.empty(); ++i) {
    platform::ReadWholeFile(log, &started);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(started.empty());
  // A different pid shows that a new process wrote the line.
  EXPECT_NE(started, std::to_string(first) + "\n");
  ::unsetenv("VELMORA_AGENT_HELPER_LOG");
}

TEST(RestartAgentProgramTest, ProgramRunsItsCommandLines) {
  std::string out;
  // Starts at a value that none of the expected exit codes should match by accident.
  int code = -1;
  ASSERT_EQ(platform::RunAndCapture(RESTART_AGENT_PATH, {"CreateFireWall"}, &out, &code), 0);
  EXPECT_EQ(code, kExitDone);
  EXPECT_EQ(out, "");  // no Windows firewall here: nothing to do, nothing said
  ASSERT_EQ(platform::RunAndCapture(RESTART_AGENT_PATH, {}, &out, &code), 0);
  EXPECT_EQ(code, kExitDone);
  ASSERT_EQ(platform::RunAndCapture(RESTART_AGENT_PATH, {"../Velmora3"}, &out, &code), 0);
  EXPECT_EQ(code, kExitUsage);
}

}  // namespace
}  // namespace velmora::agent
