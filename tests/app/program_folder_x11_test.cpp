// Where the real program finds what it ships with, started as a user starts it: from a folder of
// the user's own, and installed under a prefix with `cmake --install`. Its plug-ins, driver
// library, volume agent, catalogues and help come from beside the executable; its settings from
// the folder it was started in. Seen from outside: marker files that a library or program of the
// start folder would write, the language of its first dialog, the settings file it copies.
#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/png.h"
#include "platform/system/process.h"
#include "tests/support/whole_program_test.h"

namespace {

namespace fs = std::filesystem;
namespace vp = velmora::platform;
using namespace std::chrono_literals;

// The program's first dialogs (the Wi-Fi step, the server list, the login), German and English.
const std::vector<std::string> kGermanTitles = {"Warnung", "Mit einem Zugangspunkt verbinden",
                                                "Verfügbare Server", "Anmelden"};
const std::vector<std::string> kEnglishTitles = {"Warrning", "Connect to a Access Point",
                                                 "Available Server List", "Login"};

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A German desktop: LANG=de_DE.UTF-8 where that locale is installed; elsewhere German chosen
// through LANGUAGE in a locale every system has.
void ChooseGerman() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
    unsetenv(name);
  setenv("LANG", "de_DE.UTF-8", 1);
  if (locale_t german = newlocale(LC_MESSAGES_MASK, "de_DE.UTF-8", nullptr)) {
    freelocale(german);
    return;
  }
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("LANGUAGE", "de", 1);
}

class ProgramFolderTest : public velmora::testing::WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    setenv("VELMORA_MARKER_FILE", marker_.c_str(), 1);
    ChooseGerman();
  }

  // Starts the program in the start folder and waits for its first dialog: the title it shows
  // ("" when none of the known ones came).
  std::string StartAndReadFirstTitle(const fs::path& program) {
    Start(program.string());
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      for (const auto* titles : {&kGermanTitles, &kEnglishTitles}) {
        for (const std::string& title : *titles) {
          if (desk().FindTopLevel(title))
            return title;
        }
      }
      std::this_thread::sleep_for(100ms);
    }
    return "";
  }

  void ExpectGerman(const std::string& title) {
    EXPECT_TRUE(std::find(kGermanTitles.begin(), kGermanTitles.end(), title) != kGermanTitles.end())
        << "the first dialog is titled \"" << title << "\"";
  }

  // The folder the program starts in (the private home's).
  const fs::path start_ = start_folder();
  const fs::path marker_ = home() / "marker";
};

// The start folder holds a driver library and a volume agent of someone else's: the program
// neither loads nor runs them (both would write the marker file), and its texts are German
// although no catalogue stands in the start folder.
TEST_F(ProgramFolderTest, StartedInAnotherFolderItTakesNothingFromThere) {
  fs::copy_file(MARKER_LIBRARY_PATH, start_ / "libVirtDeskAPI.so");
  std::ofstream(start_ / "VolumeAgent")
      << "#!/bin/sh\necho \"volume agent $*\" >> \"$VELMORA_MARKER_FILE\"\n";
  fs::permissions(start_ / "VolumeAgent", fs::perms::owner_all);

  ExpectGerman(StartAndReadFirstTitle(VELMORA3_PATH));
  // The driver library is loaded, and the volume agent started, before the first dialog shows;
  // a started agent is given a second to write. (A wait without a condition: what is checked
  // is that nothing happens.)
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(fs::exists(marker_)) << FileText(marker_);
}

// Installed under a prefix: programs, plug-ins, catalogues, help and the shipped settings beside
// the installed program, a command on the prefix's path, a desktop entry whose command exists and
// an icon with a transparent corner; started from there, the program finds them.
TEST_F(ProgramFolderTest, InstalledUnderAPrefixItFindsWhatItShipsWith) {
  const fs::path prefix = home() / "prefix";
  std::string output;
  int exit_code = -1;
  ASSERT_EQ(vp::RunAndCapture(CMAKE_COMMAND_PATH,
                              {"--install", BUILD_FOLDER, "--prefix", prefix.string()}, &output,
                              &exit_code),
            0);
  ASSERT_EQ(exit_code, 0) << output;

  const fs::path folder = prefix / "lib" / "velmora3";
  for (const char* file : {"Velmora3", "RestartAgent", "libPicPack.so", "libAvcPack.so",
                           "libPicRead.so", "libWebling.so", "jxs.ini",
                           "Language/locale/de/LC_MESSAGES/JXS.mo", "Help/user_guide_en.html"})
    EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
  const fs::path command = prefix / "bin" / "Velmora3";
  EXPECT_EQ(fs::canonical(command), fs::canonical(folder / "Velmora3"));

  const std::string entry = FileText(prefix / "share" / "applications" / "velmora3.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=" + command.string() + "\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=velmora3\n"), std::string::npos) << entry;
  const auto icon =
      vp::ReadPngFile((prefix / "share/icons/hicolor/48x48/apps/velmora3.png").string());
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width(), 48);
  EXPECT_EQ(icon->Pixel(0, 0) >> 24, 0u) << "the icon's corner is not transparent";
  const auto opaque = std::count_if(icon->pixels().begin(), icon->pixels().end(),
                                    [](uint32_t pixel) { return pixel >> 24 == 0xFF; });
  EXPECT_GT(opaque, 48 * 48 / 20) << "the icon shows next to nothing";

  ExpectGerman(StartAndReadFirstTitle(command));
  // Its first start copied the shipped settings into the folder it was started in (and goes on
  // writing its own values there).
  const std::string shipped = FileText(folder / "jxs.ini");
  ASSERT_FALSE(shipped.empty());
  EXPECT_EQ(FileText(start_ / "jxs.ini").rfind(shipped, 0), 0u) << FileText(start_ / "jxs.ini");
}

}  // namespace
