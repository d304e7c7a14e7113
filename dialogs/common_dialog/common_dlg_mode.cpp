/*
 * Answers from a fixed table which title and window size a dialog mode has, without touching any
 * window. Most sizes are stored directly, but the two profile list modes compute their height from
 * the layout size and the system version. An unknown mode gets an empty title and the template
 * size, while a bad layout size in the list modes gives no size at all. There is no state besides
 * the constant table, so the functions can be called in any order.
 */
#include "dialogs/common_dialog/common_dlg_mode.h"

#include <array>
#include <map>

#include "dialogs/layout/layout_tables.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;

namespace {

// For modes 13 and 15 the height is stored as 0 and never handed out; CommonDlgWindowSize puts the
// computed one in its place.
struct ModeEntry {
  const char* title;
  int width;
  int height;
};

const std::map<int, ModeEntry>& ModeTable() {
  static const std::map<int, ModeEntry> table = {
      {1, {"Connect to a Access Point", 350, 199}},
      {2, {"Available Server List", 350, 222}},
      {4, {"Network Security", 350, 199}},
      {5, {"About", 350, 199}},
      {6, {"Login", 350, 199}},
      {7, {"Profile Manager", 350, 250}},
      {8, {"Warrning", 453, 148}},
      {9, {"Warrning", 453, 148}},
      {10, {"Warrning", 459, 178}},  // as tall as mode 12: error texts run to seven lines
      {12, {"Warrning", 459, 178}},
      {13, {"Profile Manager", 350, 0}},
      {14, {"Network Security", 350, 199}},
      {15, {"Profile Manager", 350, 0}},
      {16, {"Auto Reconnecting", 320, 86}},
      {17, {"", 453, 362}},
      {18, {"Send Audio Display", 459, 178}},
      {19, {"Send Audio Display", 453, 148}},
      {22, {"Detect VAC", 453, 148}},
      {24, {"Info", 309, 149}},
  };
  return table;
}

constexpr int kSizeSteps = 10;  // SIZE 2, 4, ..., 20
constexpr std::array<int, kSizeSteps> kManagerHeights = {199, 199, 240, 280, 320,
                                                         360, 400, 440, 480, 480};
constexpr std::array<int, kSizeSteps> kConnectHeights = {200, 240, 280, 280, 320,
                                                         360, 400, 440, 480, 480};

// Sizes outside 2 to 20 and odd ones give nullopt, which keeps the index k within 0 to 9. Size 6
// gives k = 2: 200 + 80 = 280 on the Vista family, otherwise 240 for the manager and 280 for the
// connect list.
std::optional<int> ProfileListHeight(int mode, int layout_size, int os_version_code) {
  if (layout_size < 2 || layout_size > 20 || layout_size % 2 != 0)
    return std::nullopt;
  const int k = layout_size / 2 - 1;
  if (IsVistaFamily(os_version_code))
    return 200 + 40 * k;
  return mode == common_dlg_mode::kProfileManager ? kManagerHeights[static_cast<size_t>(k)]
                                                  : kConnectHeights[static_cast<size_t>(k)];
}

}  // namespace

std::string CommonDlgModeTitleText(int mode) {
  const auto found = ModeTable().find(mode);
  return found == ModeTable().end() ? std::string() : std::string(found->second.title);
}

bool CommonDlgTitleFromStringTable(int mode) {
  return mode == common_dlg_mode::kLogin;
}

std::optional<vp::Size> CommonDlgWindowSize(int mode, int layout_size, int os_version_code) {
  const auto found = ModeTable().find(mode);
  if (found == ModeTable().end())
    return kCommonDlgTemplateSize;
  if (mode == common_dlg_mode::kProfileManager || mode == common_dlg_mode::kProfileConnect) {
    const auto height = ProfileListHeight(mode, layout_size, os_version_code);
    if (!height)
      return std::nullopt;
    return vp::Size{found->second.width, *height};
  }
  return vp::Size{found->second.width, found->second.height};
}

// The range takes in 11, which has no entry in the table, so that mode counts as a message box but
// gets the template size.
bool IsCommonDlgMessageMode(int mode) {
  return mode >= 8 && mode <= 12;
}

}  // namespace velmora::dialogs
