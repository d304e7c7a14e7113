// The UI thread's waits keep its windows running: each pause of a window step takes its length
// on the window's clock while messages, timers and painting go on, and ends the step when the
// program's end comes meanwhile; the exit's waits for slow workers pump and are bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/login/login_flows.h"
#include "app/system_menu/system_menu_commands.h"
#include "app/system_menu/system_menu_model.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/wait_until.h"

namespace main_window_test {
namespace {

using namespace std::chrono_literals;

// Another window of the UI thread with a 50 ms timer: its ticks show that the thread's messages
// run.
class TickingWindow final : public vp::Window {
 public:
  explicit TickingWindow(CallLog& log) : log_(log) {
    vp::CreateParams p;
    p.class_name = "TickingWindow";
    p.rect = vp::Rect::FromXywh(0, 0, 10, 10);
    p.style = vp::WS_POPUP;
    EXPECT_TRUE(Create(p));
    vp::SetTimer(hwnd(), 1, 50);
  }
  ~TickingWindow() override { Destroy(); }
  vp::LResult WindowProc(uint32_t message, vp::WParam w, vp::LParam l) override {
    if (message == vp::WM_TIMER) {
      log_.Add("tick");
      return 0;
    }
    return DefWindowProc(message, w, l);
  }

 private:
  CallLog& log_;
};

// The calls in order, each run of ticks as one "tick".
std::vector<std::string> CallsWithTicksJoined(const CallLog& log) {
  std::vector<std::string> calls;
  for (const std::string& c : log.All()) {
    if (c == "tick" && !calls.empty() && calls.back() == "tick")
      continue;
    calls.push_back(c);
  }
  return calls;
}

// A window with its start-up search held back, an image play running at position 3, and the
// UI thread's sleeps moved on by the harness in virtual time.
CQZinMainDlg& StartedWindow(MainWindowHarness& h) {
  CQZinMainDlg& w = h.Create();
  vp::KillTimer(w.hwnd(), velmora::app::IDT_APSEARCH);
  SearchHost(w).SetImagePlayPosition(3);
  h.client->state = SDK_STATE_IMAGE;
  h.Pump();
  h.log.Clear();
  return w;
}

TEST(MainWindowPauses, EachPauseTakesItsLengthWhileTheThreadsWindowsRun) {
  struct Row {
    const char* name;
    std::function<void(MainWindowHarness&, CQZinMainDlg&)> step;
    int length_ms;
    std::vector<std::string> calls;  // "tick": the other window's timer ran there
  };
  velmora::app::SystemMenuCommands menu{{}};
  const std::string virtual_screen =
      "OnMenuCommand " + std::to_string(velmora::app::menu_cmd::kSourceVirtualScreen);
  const Row rows[] = {
      {"a display change settles",
       [](MainWindowHarness& h, CQZinMainDlg&) {
         vp::WindowSystem::Current()->InjectDisplayChange({1024, 768});
         h.Pump();
       },
       100,
       {"tick", "StopPlayImage", "StartPlayImage 3"}},
      {"the capture layer switches",
       [](MainWindowHarness&, CQZinMainDlg& w) { MenuHost(w).EnableLayerCapture(); },
       100,
       {"StopPlayImage", "SetCapLayer 1", "tick", "SetDirectDraw 1", "StartPlayImage 3"}},
      {"the local sound is muted for Send Audio",
       [](MainWindowHarness&, CQZinMainDlg& w) { MenuHost(w).MuteLocalVolumed(true); },
       1300,
       {"spawn VolumeAgent Mute", "tick", "spawn VolumeAgent Mute", "tick",
        "spawn VolumeAgent Mute"}},
      {"the best quality settles",
       [&menu](MainWindowHarness&, CQZinMainDlg& w) { menu.OnQualityBest(MenuHost(w)); },
       200,
       {"StopPlayImage", "tick", "StartPlayImage 3"}},
      {"the virtual screen waits before it switches",
       [](MainWindowHarness&, CQZinMainDlg& w) {
         SearchHost(w).SettingValues().m_bVirtualScreen = true;
         velmora::app::VirtualScreenStep(SearchHost(w));
       },
       2000,
       {"tick", virtual_screen}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindowHarness h;
    CQZinMainDlg& w = StartedWindow(h);
    TickingWindow other(h.log);
    const uint64_t before = h.clock().NowMs();
    row.step(h, w);
    const uint64_t took = h.clock().NowMs() - before;
    EXPECT_EQ(CallsWithTicksJoined(h.log), row.calls);
    EXPECT_GE(took, static_cast<uint64_t>(row.length_ms));
    EXPECT_LT(took, static_cast<uint64_t>(row.length_ms + 100)) << "one pause, not more";
  }
}

TEST(MainWindowPauses, TheProgramsEndDuringAPauseEndsTheStep) {
  struct Row {
    const char* name;
    std::function<void(CQZinMainDlg&)> arrives;
    bool window_left;
  };
  const Row rows[] = {
      {"the close button", [](CQZinMainDlg& w) { vp::PostMessage(w.hwnd(), vp::WM_CLOSE); }, false},
      {"a quit", [](CQZinMainDlg&) { vp::PostQuitMessage(0); }, true},
  };
  const std::string virtual_screen =
      "OnMenuCommand " + std::to_string(velmora::app::menu_cmd::kSourceVirtualScreen);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindowHarness h;
    CQZinMainDlg& w = StartedWindow(h);
    h.client->state = SDK_STATE_IDLE;  // nothing plays: the exit asks nothing
    SearchHost(w).SettingValues().m_bVirtualScreen = true;
    const uint64_t before = h.clock().NowMs();
    row.arrives(w);
    velmora::app::VirtualScreenStep(SearchHost(w));
    EXPECT_EQ(h.log.Count(virtual_screen), 0) << "the step went on after the pause";
    EXPECT_LT(h.clock().NowMs() - before, 2000u) << "the pause ended early";
    EXPECT_EQ(vp::IsWindow(w.hwnd()), row.window_left);
    // The quit is posted again for the loop around the step.
    vp::Message m;
    EXPECT_EQ(vp::PeekMessage(&m, {}, vp::WM_QUIT, vp::WM_QUIT, true), row.window_left);
  }
}

using velmora::testing::WaitUntil;

std::string FileText(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

TEST(MainWindowExit, ASlowWorkerHoldsTheExitOnlyForItsBoundWhileTheWindowRuns) {
  struct Row {
    const char* name;
    bool wifi;  // else the reconnection worker
    uint64_t bound_ms;
    const char* warning;
  };
  const Row rows[] = {
      {"the Wi-Fi switch", true, 10000, "The Wi-Fi connection worker vm-wifi did not end in time"},
      {"the reconnection", false, 5000, "The worker reconnect did not end in time"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    velmora::testing::TempDir dir;
    const std::string log_path = (dir.path() / "client.log").string();
    HarnessOptions options;
    if (row.wifi)
      options.settings.replace(options.settings.find("AutoWifi=false"), 14, "AutoWifi=true");
    options.settings += "LogFile2=" + log_path + "\r\n";
    MainWindowHarness h(options);
    std::atomic<bool> release{false};
    uint64_t close_at = 0;
    vp::Hwnd main;
    // The worker is inside a slow call, and ignores its stop, when the presenter closes the
    // window.
    auto slow_call = [&] {
      vp::PostTask(main, [&] {
        close_at = h.clock().NowMs();
        h.log.Add("close");
        vp::PostMessage(main, vp::WM_CLOSE);
      });
      WaitUntil([&] { return release.load(); });
    };
    if (row.wifi) {
      h.wlan->SetCurrentNetwork("Office");
      h.wlan->SetListHook(slow_call);
    } else {
      h.connection.reconnect_body = [&](vp::ThreadStop&) { slow_call(); };
    }
    CQZinMainDlg& w = h.Create();
    main = w.hwnd();
    if (!row.wifi) {
      vp::KillTimer(main, velmora::app::IDT_APSEARCH);
      vp::SetTimer(main, velmora::app::IDT_RECONNECT, 10);
    }
    TickingWindow other(h.log);
    h.clock().Advance(10ms);
    EXPECT_EQ(vp::RunModalLoop(main), vp::IDOK);
    const uint64_t took = h.clock().NowMs() - close_at;
    EXPECT_GE(took, row.bound_ms);
    EXPECT_LT(took, row.bound_ms + 1000) << "the exit waited past its bound";
    std::vector<std::string> from_close;
    for (const std::string& c : CallsWithTicksJoined(h.log)) {
      if (c == "close" || (!from_close.empty() && (c == "tick" || c == "Logout")))
        from_close.push_back(c);
    }
    EXPECT_EQ(from_close, (std::vector<std::string>{"close", "tick", "Logout"}));
    EXPECT_NE(FileText(log_path).find(row.warning), std::string::npos);
    release = true;
    h.window.reset();
  }
}

}  // namespace
}  // namespace main_window_test
