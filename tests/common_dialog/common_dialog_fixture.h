// A headless window system, a temporary program and data folder, a receiver, and fakes that
// record what the common dialog asks of the world, for the common dialog's tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/receiver_page.h"
#include "platform/net/ipv4.h"
#include "platform/system/atomic_file.h"
#include "platform/system/registry.h"
#include "platform/system/secret_box.h"
#include "platform/system/windows_version.h"
#include "platform/wifi/scripted_wlan_backend.h"
#include "skin/CQZin.h"
#include "tests/support/recording_url_launcher.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"

namespace common_dialog_test {

namespace vp = velmora::platform;
namespace fs = std::filesystem;

class FakeDevice : public velmora::dialogs::CommonDlgDevice {
 public:
  std::string name = "Meeting Room";
  std::string code = "1234";
  uint32_t ip = vp::MakeIpv4(192, 168, 1, 20);
  bool no_code = false;
  std::string user = "alice";

  std::string DeviceName() const override { return name; }
  std::string LoginCode() const override { return code; }
  uint32_t ReceiverIp() const override { return ip; }
  bool NeedsNoLoginCode() const override { return no_code; }
  std::string UserName() const override { return user; }
};

// Answers nested dialogs without showing them: records what was asked, answers with `answer`.
class ScriptedNested : public velmora::dialogs::CommonDlgNestedRunner {
 public:
  struct Asked {
    int mode;
    std::string title;
    std::string text;
    velmora::dialogs::CommonDlgSetup setup;  // all of it
  };
  velmora::dialogs::CommonDlgOutcome Run(velmora::dialogs::CQZCommonDlg&,
                                         const velmora::dialogs::CommonDlgSetup& setup) override {
    const auto* message = std::get_if<velmora::dialogs::MessageSetup>(&setup.page);
    asked.push_back(
        {setup.mode, message ? message->title : "", message ? message->text : "", setup});
    velmora::dialogs::CommonDlgOutcome outcome;
    outcome.answer = answer;
    outcome.result = answer == 1 ? vp::IDOK : vp::IDCANCEL;
    return outcome;
  }
  int answer = 1;
  std::vector<Asked> asked;
};

class CommonDialogTest : public ::testing::Test {
 protected:
  CommonDialogTest() {
    fs::create_directories(app_folder_);
    fs::create_directories(local_);
    services_.nested = &nested_;
    services_.url_launcher = &launcher_;
    services_.registry = &registry_;
    services_.secret_box = &box_;
    services_.local_app_data = local_.string();
    // Started in the program folder: settings, profiles and shipped files in one folder.
    services_.start_folder = app_folder_.string();
    services_.locale = "de_DE.UTF-8";
    services_.login_name = [] { return std::string("login-user"); };
    services_.wlan = wlan_;
    WriteJxsIni("[JXS]\nSIZE=6\n");
  }

  void WriteJxsIni(const std::string& text) { std::ofstream(app_folder_ / "jxs.ini") << text; }
  std::string ProfileFile() const {
    std::string bytes;
    vp::ReadWholeFile((app_folder_ / "profile.ini").string(), &bytes);
    return bytes;
  }
  void WriteProfileFile(const std::string& text) {
    std::ofstream(app_folder_ / "profile.ini") << text;
  }

  // The setup of a dialog of the mode with the folder and font of this test.
  velmora::dialogs::CommonDlgSetup Setup(int mode,
                                         velmora::dialogs::CommonDlgPageSetup page = {}) const {
    velmora::dialogs::CommonDlgSetup setup;
    setup.mode = mode;
    setup.look.program_folder = app_folder_.string();
    setup.look.font_name = "Tahoma";
    setup.page = std::move(page);
    return setup;
  }
  // A dialog made with the fakes of this test, not yet open.
  std::unique_ptr<velmora::dialogs::CQZCommonDlg> Make(velmora::dialogs::CommonDlgSetup setup) {
    return std::make_unique<velmora::dialogs::CQZCommonDlg>(services_, std::move(setup));
  }
  std::unique_ptr<velmora::dialogs::CQZCommonDlg> Make(int mode) { return Make(Setup(mode)); }
  std::unique_ptr<velmora::dialogs::CQZCommonDlg> Open(velmora::dialogs::CommonDlgSetup setup) {
    auto dialog = Make(std::move(setup));
    EXPECT_TRUE(dialog->Open());
    ui_.Pump();
    return dialog;
  }
  std::unique_ptr<velmora::dialogs::CQZCommonDlg> Open(int mode) { return Open(Setup(mode)); }

  vp::testing::HeadlessUi ui_;
  velmora::testing::TempDir dir_;
  fs::path app_folder_ = dir_.path() / "program";
  fs::path local_ = dir_.path() / "local";
  vp::FileRegistry registry_{(dir_.path() / "registry").string()};
  vp::SecretBox box_{(dir_.path() / "keys" / "k").string()};
  std::shared_ptr<vp::ScriptedWlanBackend> wlan_ = std::make_shared<vp::ScriptedWlanBackend>();
  ScriptedNested nested_;
  velmora::testing::RecordingUrlLauncher launcher_;
  velmora::dialogs::CommonDlgServices services_;
  FakeDevice device_;
};

// Version fields that give the version code 14 (XP SP2), 16, 17 or 18 (Vista to Windows 8).
inline vp::WindowsVersionFields VersionOfCode(int code) {
  vp::WindowsVersionFields fields = vp::Windows7Fields();
  if (code == 14) {
    fields.major = 5;
    fields.minor = 1;
    fields.service_pack = "Service Pack 2";
  } else {
    fields.minor = code - 16;
  }
  return fields;
}

// The names of the dialog's skin elements, in list order.
inline std::vector<std::string> ElementNames(const velmora::dialogs::CQZCommonDlg& dialog) {
  std::vector<std::string> names;
  for (CQZin* e : dialog.m_vecChildren)
    names.push_back(e->m_strName);
  return names;
}

}  // namespace common_dialog_test
