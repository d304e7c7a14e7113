// The access-point refresh: the library's list on a worker while the dialog keeps running.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "dialogs/common_dialog/common_dlg_mode.h"
#include "platform/ui/messages.h"
#include "tests/common_dialog/common_dialog_fixture.h"
#include "tests/support/clock_pusher.h"

using velmora::dialogs::CQZCommonDlg;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace common_dialog_test {
namespace {

using namespace std::chrono_literals;

// Waits in real time for `condition`, at most a few seconds (the test then fails on its checks).
template <typename Condition>
void WaitUntil(Condition condition) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!condition() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(1ms);
}

class AccessPointScanTest : public CommonDialogTest {
 protected:
  AccessPointScanTest() {
    auto net = [](const char* ssid, const char* interface_text, int quality, int secured) {
      vp::ScriptedWlanBackend::Network n;
      n.info = {ssid, interface_text, quality, secured};
      return n;
    };
    wlan_->SetNetworks({net("Bravo", "wlan0", 30, 0), net("", "wlan0", 70, 1),
                        net("", "wlan0", 60, 0), net("alpha", "wlan0", 81, 1),
                        net("Charlie", "wlan1", 95, 0)});
  }
  std::unique_ptr<CQZCommonDlg> OpenChooser() {
    auto dialog =
        Make(Setup(common_dlg_mode::kAccessPoints,
                   velmora::dialogs::AccessPointListSetup{
                       &library_, {{"Strong", "wlan0", 90, 0}, {"Weak", "wlan0", 10, 0}}}));
    EXPECT_TRUE(dialog->Open());
    ui_.Pump();
    return dialog;
  }
  void Refresh(CQZCommonDlg& dialog) {
    dialog.OnSkinButtonClicked(dialog.FindElementByName("AP_REFRESH_BUTTON"));
  }
  int Scans() const {
    const auto calls = wlan_->Calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), "ListAP"));
  }

  vp::CWlanJoin library_{wlan_};
};

std::vector<std::string> Rows(CQZCommonDlg& dialog) {
  std::vector<std::string> rows;
  for (int i = 0; i < dialog.List().GetItemCount(); ++i)
    rows.push_back(dialog.List().GetItemText(i, 0));
  return rows;
}

TEST_F(AccessPointScanTest, RefreshShowsTheLibrarysOrderWithoutHiddenNetworks) {
  auto dialog = OpenChooser();
  ASSERT_EQ(Rows(*dialog), (std::vector<std::string>{"Strong", "Weak"}));
  Refresh(*dialog);
  EXPECT_EQ(Scans(), 1);
  EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Bravo", "alpha", "Charlie"}));
  EXPECT_EQ(dialog->List().GetSelected(), 0);
  EXPECT_EQ(ui_.backend().cursor(), vp::PointerShape::kArrow);
  // The page's own guard is free again: a second refresh scans.
  Refresh(*dialog);
  EXPECT_EQ(Scans(), 2);

  // Rows and the chosen access point stay aligned through a sort by name. Connect closes the
  // dialog with the first choice; later ones still show in the outcome.
  auto choose = [&](int row) {
    dialog->List().SetSelected(row);
    dialog->OnSkinButtonClicked(dialog->FindElementByName("AP_CONNECT_BUTTON"));
    return dialog->Outcome().access_point;
  };
  for (int clicks = 0; clicks < 2; ++clicks) {
    const vp::Rect list = ui_.system().GetScreenRect(dialog->List().hwnd());
    ui_.backend().Click({list.left + 20, list.top + vp::ListView::kHeaderHeight / 2});
    ui_.Pump();
    ui_.Advance(vp::WindowSystem::kDoubleClickMs + 1);
    for (int row = 0; row < dialog->List().GetItemCount(); ++row)
      EXPECT_EQ(choose(row).ssid, dialog->List().GetItemText(row, 0));
  }
  const vp::SAPInfo chosen = choose(0);
  EXPECT_EQ(dialog->modal_result(), vp::IDOK);
  EXPECT_EQ(chosen.ssid, "Charlie");  // the second click sorted downwards
  EXPECT_EQ(chosen.interface_text, "wlan1");
  EXPECT_EQ(chosen.secured, 0);
  EXPECT_EQ(chosen.signal_quality, 95);
}

TEST_F(AccessPointScanTest, TheDialogKeepsRunningWhileTheLibraryIsSlowAndScansOnce) {
  auto dialog = OpenChooser();
  auto other = OpenChooser();
  vp::testing::RecordingWindow ticker;
  ASSERT_TRUE(ticker.Create(vp::testing::TopLevel(vp::Rect::FromXywh(0, 0, 20, 20))));
  std::atomic<int> ticks{0};
  ticker.handler = [&](uint32_t message, vp::WParam, vp::LParam) -> std::optional<vp::LResult> {
    if (message == vp::WM_TIMER)
      ++ticks;
    return std::nullopt;
  };
  vp::SetTimer(ticker.hwnd(), 1, 50);
  // The library answers only after the timer has run a few times on the waiting thread.
  wlan_->SetListHook([&] { WaitUntil([&] { return ticks >= 3; }); });
  vp::PointerShape cursor_during = vp::PointerShape::kArrow;
  vp::PostTask(dialog->hwnd(), [&] {
    cursor_during = ui_.backend().cursor();
    Refresh(*dialog);  // the dialog's own second refresh
    Refresh(*other);   // another dialog of the process
  });
  velmora::testing::ClockPusher pusher(ui_.clock(), 10ms);
  Refresh(*dialog);
  EXPECT_GE(ticks, 3);
  EXPECT_EQ(Scans(), 1);
  EXPECT_EQ(cursor_during, vp::PointerShape::kWait);
  EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Bravo", "alpha", "Charlie"}));
  // The other dialog emptied its list for a scan that did not run.
  EXPECT_EQ(other->List().GetItemCount(), 0);
  // The guard is free again.
  wlan_->SetListHook({});
  Refresh(*other);
  EXPECT_EQ(Scans(), 2);
  EXPECT_EQ(other->List().GetItemCount(), 3);
}

TEST_F(AccessPointScanTest, AQuitDuringTheScanWaitsForTheWorkerAndReachesTheOuterLoop) {
  auto dialog = OpenChooser();
  std::atomic<bool> quit_posted{false};
  wlan_->SetListHook([&] {
    WaitUntil([&] { return quit_posted.load(); });
    std::this_thread::sleep_for(20ms);  // still listing after the quit was taken
  });
  std::vector<std::string> rows_after_refresh;
  vp::PostTask(dialog->hwnd(), [&] {
    Refresh(*dialog);
    rows_after_refresh = Rows(*dialog);
  });
  vp::PostTask(dialog->hwnd(), [&] {
    vp::PostQuitMessage(0);
    quit_posted = true;
  });
  EXPECT_EQ(dialog->RunModal(), -1);
  // The refresh ended with the worker's list.
  EXPECT_EQ(rows_after_refresh, (std::vector<std::string>{"Bravo", "alpha", "Charlie"}));
  vp::Message message;
  EXPECT_TRUE(vp::PeekMessage(&message, {}, vp::WM_QUIT, vp::WM_QUIT, true));
}

}  // namespace
}  // namespace common_dialog_test
