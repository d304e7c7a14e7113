/*
 * Checks the Linux power backend in three surroundings: with a profiles client, with only an X
 * display, and with neither. The client is a shell script that keeps its active profile in a file
 * beside itself, and the display is an Xvfb server whose screen saver timeout is read back over a
 * separate connection. Each test first asks the backend directly and then drives it through
 * PresentationPowerScheme, activating before restoring. The backend gets the client's path and the
 * display name when it is built, so each test chooses its surroundings there.
 */
#include "platform/power/linux_power_backend.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would clash with.
#include <X11/Xlib.h>

#include "desktop/presentation_power_scheme.h"
#include "tests/support/required_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace velmora::platform {
namespace {

constexpr int kWindows7 = 17;

// A stand-in for power-profiles-daemon's client that keeps the active profile in a file.
std::string WriteFakeProfilesClient(const std::filesystem::path& folder) {
  const auto path = folder / "powerprofilesctl";
  // The stream is a temporary that closes the file at the end of this statement; a script still
  // open for writing could not be executed. The script finds its state through its own folder, so
  // every temporary folder has a separate profile, which starts as balanced.
  std::ofstream(path) << R"SH(#!/bin/sh
state="$(dirname "$0")/active"
[ -f "$state" ] || echo balanced > "$state"
case "$1" in
  get) cat "$state" ;;
  set) echo "$2" > "$state" ;;
  list)
    for p in performance balanced power-saver; do
      if [ "$p" = "$(cat "$state")" ]; then echo "* $p:"; else echo "  $p:"; fi
      echo "    Driver:     placeholder"
      echo
    done ;;
  *) exit 1 ;;
esac
)SH";
  // The stream creates a plain file, so the execute permission has to be added before the backend
  // can run it.
  chmod(path.c_str(), 0700);
  return path.string();
}

std::string ReadActiveProfile(const std::filesystem::path& folder) {
  std::string profile;
  // Reading with >> drops the newline that echo wrote. If the file does not exist the result is an
  // empty string.
  std::ifstream(folder / "active") >> profile;
  return profile;
}

int ScreenSaverTimeout(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  // The result -1 means that the display could not be opened, which must stay apart from 0, a
  // disabled screen saver.
  if (!display)
    return -1;
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures);
  XCloseDisplay(display);
  return timeout;
}

void SetScreenSaverTimeout(const std::string& display_name, int timeout) {
  Display* display = XOpenDisplay(display_name.c_str());
  // A failed assertion leaves only this helper; the calling test goes on and fails at its own
  // checks.
  ASSERT_NE(display, nullptr);
  XSetScreenSaver(display, timeout, 600, DefaultBlanking, DefaultExposures);
  // Closing the connection also sends the buffered request, so no separate flush is needed.
  XCloseDisplay(display);
}

TEST(LinuxPowerBackendTest, PowerProfilesDaemonPerformanceIsTheHighPerformanceScheme) {
  velmora::testing::TempDir dir;
  LinuxPowerBackend backend({WriteFakeProfilesClient(dir.path()), ":9997"});

  PowerSchemeGuid scheme;
  // The indices follow the order of the script's list: 0 is performance, 2 is power-saver, and 3
  // lies past the end.
  ASSERT_EQ(backend.PowerEnumerate(0, &scheme), PowerStatus::kOk);
  EXPECT_EQ(scheme, kHighPerformanceScheme);
  ASSERT_EQ(backend.PowerEnumerate(2, &scheme), PowerStatus::kOk);
  EXPECT_EQ(scheme, kPowerSaverScheme);
  EXPECT_EQ(backend.PowerEnumerate(3, &scheme), PowerStatus::kFailed);

  desktop::PresentationPowerScheme power(backend, kWindows7);
  ASSERT_TRUE(power.ActivatePresentationPowerScheme("Velmora3"));
  EXPECT_EQ(ReadActiveProfile(dir.path()), "performance");
  ASSERT_TRUE(power.RestoreSavedPowerScheme());
  // The script started out as balanced, so this is the profile that was active before the
  // activation.
  EXPECT_EQ(ReadActiveProfile(dir.path()), "balanced");
}

TEST(LinuxPowerBackendTest, WithoutTheDaemonTheDisplayIsKeptAwake) {
  const std::string display = velmora::testing::SharedXvfbDisplay();
  if (display.empty())
    VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
  // A value other than 0 that the test can recognise, so the check at the end proves a real
  // restore.
  SetScreenSaverTimeout(display, 420);
  LinuxPowerBackend backend({"/nonexistent/powerprofilesctl", display});

  desktop::PresentationPowerScheme power(backend, kWindows7);
  ASSERT_TRUE(power.ActivatePresentationPowerScheme("Velmora3"));
  EXPECT_EQ(ScreenSaverTimeout(display), 0);
  PowerSchemeGuid active;
  ASSERT_EQ(backend.PowerGetActiveScheme(&active), PowerStatus::kOk);
  EXPECT_EQ(active, kHighPerformanceScheme);

  // The timeout is already 0 here. If this second activation saved the settings again, the restore
  // would bring back 0 instead of 420.
  ASSERT_TRUE(power.ActivatePresentationPowerScheme("Velmora3"));  // the saved settings survive
  ASSERT_TRUE(power.RestoreSavedPowerScheme());
  EXPECT_EQ(ScreenSaverTimeout(display), 420);
}

TEST(LinuxPowerBackendTest, NothingAvailableIsUnsupported) {
  LinuxPowerBackend backend({"/nonexistent/powerprofilesctl", ":9997"});
  PowerSchemeGuid scheme;
  EXPECT_EQ(backend.PowerEnumerate(0, &scheme), PowerStatus::kUnsupported);
  EXPECT_EQ(backend.PowerGetActiveScheme(&scheme), PowerStatus::kUnsupported);
  unsigned index = 0;
  EXPECT_EQ(backend.GetActivePwrScheme(&index), PowerStatus::kUnsupported);

  desktop::PresentationPowerScheme power(backend, kWindows7);
  EXPECT_FALSE(power.ActivatePresentationPowerScheme("Velmora3"));
  // The older version must be refused too; the numbered query above has already answered
  // kUnsupported.
  desktop::PresentationPowerScheme xp(backend, 14);
  EXPECT_FALSE(xp.ActivatePresentationPowerScheme("Velmora3"));
}

}  // namespace
}  // namespace velmora::platform
