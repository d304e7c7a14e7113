// The start-up search as steps run from the window's loop: the waits for its workers (the Wi-Fi
// switch, the discovery) run beside the loop, and what comes meanwhile (an exit, a second start)
// is handled between the steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/command_file/command_file_writer.h"
#include "app/main_window/ui_state.h"
#include "app/receiver_search/receiver_search.h"
#include "platform/core/message_pump.h"
#include "tests/app/connection_fixture.h"

namespace main_window_test {
namespace {

using namespace std::chrono_literals;
namespace app = velmora::app;
namespace fs = std::filesystem;

// Pumps the UI thread's messages until `done` or the time is up (real time: the workers run on
// their own).
bool PumpUntilDone(MainWindowHarness& h, const std::function<bool()>& done,
                   std::chrono::milliseconds limit = 10s) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up)
      return false;
    h.Pump();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Whether a probe posted to the window ran nested inside the discovery.
struct DiscoveryProbe {
  std::atomic<vp::Hwnd> window{};
  std::atomic<bool> discovering{false};
  std::atomic<std::thread::id> discovery_thread{};
  std::atomic<bool> probe_ran{false};
  std::atomic<bool> probe_nested{false};
  std::atomic<std::thread::id> probe_thread{};

  // The discovery: the probe goes to the window, then the listening time passes the way the
  // SDK's does, pumping the calling thread's messages (a UI thread's only).
  void Discover() {
    discovery_thread = std::this_thread::get_id();
    discovering = true;
    vp::PostTask(window.load(), [this] {
      probe_thread = std::this_thread::get_id();
      probe_nested = discovering.load() && discovery_thread.load() == std::this_thread::get_id();
      probe_ran = true;
    });
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (!probe_ran && std::chrono::steady_clock::now() < until) {
      vp::PumpAllMessages();
      std::this_thread::sleep_for(1ms);
    }
    discovering = false;
  }
};

class ProbingClient final : public app::CQZJXSClientEx {
 public:
  explicit ProbingClient(DiscoveryProbe& probe)
      : app::CQZJXSClientEx(TestClientEnvironment()), probe_(probe) {}
  int DeviceDiscover(std::vector<DeviceRecord>* found, const std::atomic<bool>*, bool, uint16_t,
                     uint16_t, int) override {
    found->clear();
    probe_.Discover();
    return 0;
  }

 private:
  DiscoveryProbe& probe_;
};

// With no profile, the start-up search finds receivers by discovery: the window's procedure is
// not entered from inside that step, so a message posted meanwhile is handled by the window's
// loop beside the discovery, not nested in it.
TEST(StartUpSearchSteps, DiscoveryRunsBesideTheWindowsLoopNotInsideAStep) {
  connection_test::ConnectionHarness c;
  DiscoveryProbe probe;
  c.h.services.sdk.make = [&probe] { return std::make_unique<ProbingClient>(probe); };
  CQZinMainDlg& w = c.h.Create();
  probe.window = w.hwnd();
  c.h.log.Clear();
  const std::thread::id ui_thread = std::this_thread::get_id();

  c.h.Advance(app::kApSearchMs);
  // Nothing found: the login dialog for a typed address (cancelled by the script).
  ASSERT_TRUE(PumpUntilDone(c.h, [&] { return c.h.log.Count("RunLogin 0.0.0.0") == 1; }));

  ASSERT_TRUE(probe.probe_ran);
  EXPECT_EQ(probe.probe_thread.load(), ui_thread);
  EXPECT_NE(probe.discovery_thread.load(), ui_thread) << "the discovery ran on the UI thread";
  EXPECT_FALSE(probe.probe_nested) << "the window's procedure ran inside the discovery's step";
  ExpectNoSearchRunning(w);
}

// ---- An exit or a second start while a step waits for its worker ----

enum class WaitingStep { kProfileWifiSwitch, kWifiSwitchBeforeSearch, kDiscovery };
enum class Arrival { kExit, kSecondStart };

// The window's own SDK object ("own") and the command file's ("c1", ...): the discovery and the
// command file's calls recorded, the discovery calling the test's hook first.
class HoldingClient final : public FakeClient {
 public:
  HoldingClient(CallLog& log, std::string name, std::function<void()>* on_discover)
      : FakeClient(log), log_(log), name_(std::move(name)), on_discover_(on_discover) {}
  int DeviceDiscover(std::vector<DeviceRecord>* found, const std::atomic<bool>*, bool, uint16_t,
                     uint16_t, int) override {
    found->clear();
    if (*on_discover_)
      (*on_discover_)();
    return 0;
  }
  int ConnectToDeviceThruIP(vp::Ipv4Net address, DeviceRecord* record, int) override {
    log_.Add(name_ + ": ConnectToDeviceThruIP " + vp::FormatIpv4(address));
    record->address = address;
    return 0;
  }
  int Login(vp::Ipv4Net address, const std::string&, const std::string& code) override {
    log_.Add(name_ + ": Login " + vp::FormatIpv4(address) + " " + code);
    // The command file's login waits for its receiver pumping the window's messages, as the
    // SDK's waits do: the search's next step falls due inside it.
    if (name_ != "own") {
      const auto until = std::chrono::steady_clock::now() + 200ms;
      while (std::chrono::steady_clock::now() < until) {
        vp::PumpAllMessages();
        std::this_thread::sleep_for(1ms);
      }
    }
    return 0;
  }
  int StartPlayImage(PlayPosition p) override {
    log_.Add(name_ + ": StartPlayImage " + std::to_string(p));
    return 0;
  }

 private:
  CallLog& log_;
  std::string name_;
  std::function<void()>* on_discover_;
};

vp::ScriptedWlanBackend::Network Net(const char* ssid) {
  vp::ScriptedWlanBackend::Network n;
  n.info = {ssid, "wlan0", 60, 1};
  n.auth = vp::kWlanAuthRsnaPsk;
  return n;
}

TEST(StartUpSearchSteps, AnExitEndsTheSearchAndASecondStartIsCarriedOutBeforeItGoesOn) {
  struct Row {
    const char* name;
    WaitingStep step;
    Arrival arrival;
    // The search's call that follows the waiting step.
    const char* next_call;
  };
  const Row rows[] = {
      {"exit during the profile's switch", WaitingStep::kProfileWifiSwitch, Arrival::kExit,
       "ConnectWithProfile"},
      {"exit during the switch before the search", WaitingStep::kWifiSwitchBeforeSearch,
       Arrival::kExit, "ConnectFromServerList"},
      {"exit during the discovery", WaitingStep::kDiscovery, Arrival::kExit,
       "ConnectFromServerList"},
      {"second start during the profile's switch", WaitingStep::kProfileWifiSwitch,
       Arrival::kSecondStart, "ConnectWithProfile"},
      {"second start during the switch before the search", WaitingStep::kWifiSwitchBeforeSearch,
       Arrival::kSecondStart, "ConnectFromServerList"},
      {"second start during the discovery", WaitingStep::kDiscovery, Arrival::kSecondStart,
       "ConnectFromServerList"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HarnessOptions options;
    options.settings = "[JXS]\r\nAutoPowerManager=false\r\nCapLayer=false\r\nAutoWifi=" +
                       std::string(row.step == WaitingStep::kDiscovery ? "false" : "true") + "\r\n";
    MainWindowHarness h(options);
    std::function<void()> on_discover;
    int made = 0;
    h.services.sdk.make = [&] {
      const std::string name = made == 0 ? "own" : "c" + std::to_string(made);
      ++made;
      return std::make_unique<HoldingClient>(h.log, name, &on_discover);
    };
    h.services.login_user_name = [] { return "presenter"; };
    if (row.step == WaitingStep::kProfileWifiSwitch) {
      h.dialogs.profile_groups = 1;
      h.dialogs.picker_answer = vp::IDOK;
      h.dialogs.profile.SSID = "Receiver";
    }
    h.wlan->SetNetworks({Net("Office"), Net("Receiver")});
    h.wlan->SetCurrentNetwork("Office");
    CQZinMainDlg& w = h.Create();
    const vp::Hwnd main = w.hwnd();

    // What arrives while the step waits, sent from the worker it waits for.
    std::atomic<bool> arrived{false};
    const std::function<void()> arrive = [&] {
      if (arrived.exchange(true))
        return;
      if (row.arrival == Arrival::kExit) {
        vp::PostMessage(main, vp::WM_CLOSE);
        return;
      }
      const std::string path = app::CommandFilePath(h.services.settings.local_app_data);
      fs::create_directories(fs::path(path).parent_path());
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          << app::CommandFileText(*app::CommandFileLines("-P 10.0.0.5 -o 2 -c 1234"));
      vp::PostMessage(main, vp::WM_COMMAND, app::IDC_READ_COMMANDFILE, 0);
    };
    if (row.step == WaitingStep::kDiscovery) {
      on_discover = arrive;
    } else {
      h.wlan->SetListHook([&] {
        h.log.Add("ListAP");
        arrive();
      });
    }
    h.log.Clear();
    h.Advance(app::kApSearchMs);
    ASSERT_TRUE(PumpUntilDone(h, [&] { return arrived.load(); }));

    if (row.arrival == Arrival::kExit) {
      ASSERT_TRUE(PumpUntilDone(h, [&] { return h.log.Count("CancelOpenDialogs") == 1; }));
      // Whatever the worker posts when it ends comes and goes.
      PumpUntilDone(
          h, [] { return false; }, 300ms);
      EXPECT_EQ(h.log.Count(row.next_call), 0) << ::testing::PrintToString(h.log.All());
      EXPECT_TRUE(SearchHost(w).IsExitConfirming());
      EXPECT_FALSE(w.workers().IsRunning(app::kSearchWorker));
      ExpectNoSearchRunning(w);
    } else {
      ASSERT_TRUE(PumpUntilDone(h, [&] { return h.log.Count(row.next_call) == 1; }));
      const auto log = h.log.All();
      const auto at = [&](const std::string& call) {
        return std::find(log.begin(), log.end(), call) - log.begin();
      };
      // The second start's action in full, then the search where it stood (a step falling due
      // inside the action waited for its end, with no time passing on the window's clock).
      ASSERT_LT(at("c1: StartPlayImage 2"), static_cast<long>(log.size()))
          << ::testing::PrintToString(log);
      EXPECT_LT(at("c1: Login 10.0.0.5 1234"), at("c1: StartPlayImage 2"));
      EXPECT_LT(at("c1: StartPlayImage 2"), at(row.next_call));
    }
    h.window.reset();
  }
}

}  // namespace
}  // namespace main_window_test
