// The program folder is the executable's, not the folder the program was started in: what the
// window runs and loads from it (volume agent, restart agent, catalogues, the dialogs' shipped
// files) comes from there, while the settings stay in the start folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "tests/app/main_window_fixture.h"

namespace main_window_test {
namespace {

// Every program the window starts, by full path.
class StartedPrograms {
 public:
  void Record(MainWindowHarness& h) {
    h.services.spawn = [this](const std::string& path, const std::vector<std::string>&) {
      std::lock_guard lock(mutex_);
      paths_.push_back(path);
      return 0;
    };
  }
  std::vector<std::string> Paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

TEST(MainWindowProgramFolder, ProgramsComeFromTheExecutablesFolderAndSettingsFromTheStartFolder) {
  HarnessOptions options;
  options.settings += "SendAudioDisplayOption=1\r\n";  // SetVolume and the mute runs as well
  MainWindowHarness h(options);
  h.clock().SetAutoAdvance(true);
  const std::string program_folder = h.cwd() + "-program";
  h.services.settings.app_folder = program_folder;
  StartedPrograms started;
  started.Record(h);
  CQZinMainDlg& w = h.Create();

  EXPECT_EQ(MenuHost(w).ProgramFolder(), program_folder);
  EXPECT_EQ(w.DialogLook().program_folder, program_folder);
  const auto paths = started.Paths();
  ASSERT_GE(paths.size(), 3u);  // Record, Volume, Volume and the three mutes
  for (const auto& path : paths)
    EXPECT_EQ(path, program_folder + "/VolumeAgent");
  // The settings file the harness wrote into the start folder is the one read and written.
  EXPECT_EQ(h.Setting("SendAudioDisplayOption"), "1");
  EXPECT_EQ(w.settings().m_strSettingsPath(), h.cwd() + "/jxs.ini");
}

TEST(MainWindowProgramFolder, WithoutAProgramFolderNoVolumeAgentRuns) {
  MainWindowHarness h;
  h.services.settings.app_folder = "";
  StartedPrograms started;
  started.Record(h);
  h.Create();
  EXPECT_EQ(started.Paths(), std::vector<std::string>{});
}

}  // namespace
}  // namespace main_window_test
