#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/system_menu/outside_launcher.h"
#include "dialogs/common_dialog/receiver_page.h"
#include "platform/system/program_launcher.h"
#include "tests/support/recording_url_launcher.h"
#include "tests/support/temp_dir.h"

using namespace velmora::app;
namespace vp = velmora::platform;

namespace {

// Writes each argument in brackets, so the boundaries stay visible: "[a b]" is one argument, "[a]
// [b]" are two. It reports success for whatever it is given, so an error in the table comes from
// OutsideLauncher's own checks.
class RecordingPrograms final : public vp::ProgramLauncher {
 public:
  int Launch(const std::string& program, const std::vector<std::string>& args) override {
    std::string call = program;
    for (const std::string& a : args)
      call += " [" + a + "]";
    started.push_back(call);
    return 0;
  }
  std::vector<std::string> started;
};

// A file created by a stream gets no execute permission, which the NotExecutable case relies on.
void Touch(const std::string& path) {
  std::ofstream(path) << "x";
}

void TouchExecutable(const std::string& path) {
  Touch(path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
}

TEST(WebAdminUrlTest, IsBuiltOnlyFromAReceiverAddress) {
  EXPECT_EQ(WebAdminUrl(vp::MakeIpv4(192, 168, 0, 7)), "http://192.168.0.7");
  EXPECT_EQ(WebAdminUrl(vp::MakeIpv4(10, 0, 0, 255)), "http://10.0.0.255");
  // The special addresses for any and none name no receiver, so there is no URL to build.
  EXPECT_FALSE(WebAdminUrl(vp::kIpv4Any));
  EXPECT_FALSE(WebAdminUrl(vp::kIpv4None));
}

TEST(OutsideLauncherTest, OpensAndStartsWithArgumentVectorsAndRefusesWhatIsMissingOrUnsafe) {
  velmora::testing::TempDir dir;
  const std::string folder = dir.path().string();
  // Only the English guide is made, so a request for German has to fall back to it.
  std::filesystem::create_directories(dir.path() / "Help");
  Touch(folder + "/Help/user_guide_en.html");
  TouchExecutable(folder + "/KeyStick");
  Touch(folder + "/NotExecutable");
  velmora::testing::RecordingUrlLauncher browser;
  RecordingPrograms programs;
  OutsideLauncher launcher(browser, programs);

  struct Case {
    const char* name;
    int (*run)(OutsideLauncher&, const std::string&);
    int result;
  };
  // Two refusals are kept apart: -EINVAL for a malformed request, such as a relative folder, a
  // program name with a slash or no address, and -ENOENT for a well-formed one whose file is
  // absent or cannot be executed.
  const Case cases[] = {
      {"web admin",
       [](OutsideLauncher& l, const std::string&) {
         return l.OpenWebAdmin(vp::MakeIpv4(10, 1, 2, 3));
       },
       0},
      {"web admin without an address",
       [](OutsideLauncher& l, const std::string&) { return l.OpenWebAdmin(vp::kIpv4None); },
       -EINVAL},
      {"help in German falls back to English",
       [](OutsideLauncher& l, const std::string& f) { return l.OpenHelp(f, "de"); }, 0},
      {"help from a relative folder",
       [](OutsideLauncher& l, const std::string&) { return l.OpenHelp("bin", "en"); }, -EINVAL},
      {"help missing",
       [](OutsideLauncher& l, const std::string& f) { return l.OpenHelp(f + "/Help", "en"); },
       -ENOENT},
      {"token maker",
       [](OutsideLauncher& l, const std::string& f) {
         return l.RunProgram(f, kTokenMakerProgram, {"CopyDeskTop@Velmora3"});
       },
       0},
      {"program missing",
       [](OutsideLauncher& l, const std::string& f) { return l.RunProgram(f, "Nothing", {}); },
       -ENOENT},
      {"program not executable",
       [](OutsideLauncher& l, const std::string& f) {
         return l.RunProgram(f, "NotExecutable", {});
       },
       -ENOENT},
      {"program name with a folder",
       [](OutsideLauncher& l, const std::string& f) { return l.RunProgram(f, "../KeyStick", {}); },
       -EINVAL},
      {"program from a relative folder",
       [](OutsideLauncher& l, const std::string&) { return l.RunProgram(".", "KeyStick", {}); },
       -EINVAL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.run(launcher, folder), c.result) << c.name;
  // What the menu greys its token items by.
  EXPECT_TRUE(IsProgramInstalled(folder, kTokenMakerProgram));
  EXPECT_FALSE(IsProgramInstalled(folder, "NotExecutable"));
  EXPECT_FALSE(IsProgramInstalled(folder, "Nothing"));
  // A relative folder would depend on the current directory, so nothing counts as installed there.
  EXPECT_FALSE(IsProgramInstalled("relative", kTokenMakerProgram));
  EXPECT_EQ(browser.opened,
            (std::vector<std::string>{"http://10.1.2.3", folder + "/Help/user_guide_en.html"}));
  // Only the token maker was started; the refused programs left no entry.
  EXPECT_EQ(programs.started,
            (std::vector<std::string>{folder + "/KeyStick [CopyDeskTop@Velmora3]"}));
}

}  // namespace
