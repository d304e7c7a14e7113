// The main window's common dialogs through CQZCommonDlg: a message runs modally and the exit's
// close ends it as cancelled; a picker over a data folder without profiles offers none.
#include <gtest/gtest.h>

#include "app/main_window/common_dialog_adapter.h"
#include "platform/system/registry.h"
#include "platform/system/secret_box.h"
#include "platform/wifi/scripted_wlan_backend.h"
#include "tests/support/recording_url_launcher.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"

using velmora::dialogs::CommonDlgServices;

namespace {

namespace vp = velmora::platform;
using velmora::app::CommonDialogAdapter;

// Drives CommonDialogAdapter on the headless window system, with its services kept in a temporary
// folder or replaced by scripted and recording ones. In the first test the modal loop of an open
// question delivers this message to another window, whose handler cancels the dialogs from inside
// that loop. The second test asks for a profile picker over a folder without profiles. The number
// lies above WM_APP, the range left to applications, so it meets no system message.
constexpr uint32_t kCancelNow = vp::WM_APP + 1;

// The dialogs' services kept in the test's folder.
CommonDlgServices ServicesIn(const velmora::testing::TempDir& dir, vp::SecretBox& box,
                             vp::Registry& registry, velmora::dialogs::UrlLauncher& browser) {
  CommonDlgServices services;
  services.local_app_data = dir.path().string();
  // The box, the registry and the browser are passed on as plain pointers, so they must outlive
  // the adapter. The tests declare them before it for that reason.
  services.secret_box = &box;
  services.wlan = std::make_shared<vp::ScriptedWlanBackend>();
  services.registry = &registry;
  services.locale = "C";
  services.login_name = [] { return std::string("presenter"); };
  services.url_launcher = &browser;
  services.start_folder = dir.path().string();
  return services;
}

TEST(CommonDialogAdapter, ExitClosesARunningMessageAsCancelled) {
  vp::testing::HeadlessUi ui;
  velmora::testing::TempDir dir;
  vp::SecretBox box((dir.path() / "keys" / "k").string());
  vp::FileRegistry registry((dir.path() / "registry").string());
  velmora::testing::RecordingUrlLauncher browser;
  CommonDialogAdapter adapter(ServicesIn(dir, box, registry, browser));
  // Another part of the program runs the exit while the question is open.
  vp::testing::RecordingWindow exit_runner;
  ASSERT_TRUE(exit_runner.Create(vp::testing::TopLevel({0, 0, 10, 10})));
  exit_runner.handler = [&](uint32_t m, vp::WParam, vp::LParam) -> std::optional<vp::LResult> {
    if (m != kCancelNow)
      return std::nullopt;
    adapter.CancelOpenDialogs();
    return 0;
  };
  // Posted before the question opens, because ShowMessage returns only after the question has
  // closed. The message waits in the queue until the modal loop fetches it; a direct call here
  // would come before there was a dialog to cancel.
  vp::PostMessage(exit_runner.hwnd(), kCancelNow);
  const velmora::app::DialogOutcome outcome =
      adapter.ShowMessage(9, 4, "Info", "Change the resolution?", {});
  EXPECT_EQ(outcome.modal_result, vp::IDCANCEL);
  EXPECT_EQ(outcome.answer, 2);
}

TEST(CommonDialogAdapter, PickerWithoutProfilesOffersNone) {
  vp::testing::HeadlessUi ui;
  velmora::testing::TempDir dir;
  vp::SecretBox box((dir.path() / "keys" / "k").string());
  vp::FileRegistry registry((dir.path() / "registry").string());
  velmora::testing::RecordingUrlLauncher browser;
  CommonDialogAdapter adapter(ServicesIn(dir, box, registry, browser));
  velmora::app::ProfilePickerSetup setup;
  setup.data_folder = dir.path().string();
  // A folder without profiles is no error: the picker is still made, and its list loads with 0
  // entries.
  auto picker = adapter.PrepareProfilePicker(setup);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->LoadProfileList(), 0);
}

}  // namespace
