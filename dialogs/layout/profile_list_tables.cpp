// The profile-list tables of common-dialog modes 13 ("Profile Manager") and 15 ("Profile
// Connect"): the same elements in every table, placed by the layout size SIZE and by the Windows
// family. Built by rule from the per-size geometry below.
#include <array>

#include "dialogs/layout/layout_rows.h"
#include "dialogs/layout/profile_list_tables.h"

namespace velmora::dialogs {

namespace {

using layout_rows::Row;

// Also the length of each geometry table; k runs from 0 to 9, so SIZE 2 is k = 0 and SIZE 20 is k
// = 9.
constexpr int kSizeCount = 10;  // SIZE 2, 4, ..., 20

// One size's vertical measures; the x positions and widths are the same at every size and stand in
// the row builders. The combo field has two meanings, so a geometry made for one mode must not be
// given to the other mode's builder.
struct Geometry {
  int background;  // height of the background picture
  int combo;       // mode 13: combo height; mode 15: combo y
  int list_y;
  int list_height;
  int buttons_y;  // y of the bottom button row
};

// Systems outside the Vista family, by k = SIZE / 2 - 1.
constexpr std::array<Geometry, kSizeCount> kManagerOther = {{
    {199, 92, 87, 58, 165},
    {199, 82, 67, 92, 165},
    {240, 82, 67, 127, 205},
    {280, 82, 67, 162, 245},
    {320, 82, 67, 195, 285},
    {360, 92, 67, 230, 325},
    {400, 92, 67, 265, 365},
    {440, 92, 67, 298, 405},
    {480, 92, 67, 333, 445},
    {480, 92, 67, 368, 445},
}};
// The buttons sit 35 above the bottom edge of the background (240 gives 205), or 34 at height 199.
// The list must end above them: at SIZE 20 it runs from 72 to 72 + 365 = 437, with the buttons at
// 445.
constexpr std::array<Geometry, kSizeCount> kConnectOther = {{
    {199, 50, 87, 58, 165},
    {240, 50, 87, 92, 205},
    {280, 50, 87, 127, 245},
    {280, 40, 72, 161, 245},
    {320, 40, 72, 195, 285},
    {360, 40, 72, 229, 325},
    {400, 40, 72, 263, 365},
    {440, 50, 82, 297, 405},
    {480, 50, 82, 331, 445},
    {480, 40, 72, 365, 445},
}};

// Vista family: the list heights grow by about 40 a step; only the last differs by mode.
constexpr std::array<int, kSizeCount - 1> kVistaListHeights = {68,  106, 146, 186, 224,
                                                               264, 304, 344, 384};

// Background and buttons move down 40 a step while the list's top stays at 87. For SIZE 8, k is 3:
// background 320, list height 186, buttons at 285.
Geometry VistaGeometry(int mode, int k) {
  // The height array has nine entries, so k = 9 must take the other branch or it would be read
  // past its end.
  const int list_height = k < kSizeCount - 1 ? kVistaListHeights[k] : (mode == 13 ? 424 : 423);
  return Geometry{200 + 40 * k, mode == 13 ? 92 : 50, 87, list_height, 165 + 40 * k};
}

// Here g.combo is the combo's height, with y fixed at 40. The background height also picks the
// picture, so a new height in the geometry needs a case in ProfileListBackgroundBitmap, or the row
// gets bitmap 0.
std::vector<Row> ManagerRows(const Geometry& g) {
  return {
      {10228, "PROFILE_TITLE_LEFT_IMAGE", layout_rows::kImage, 0, 0, 350, g.background,
       ProfileListBackgroundBitmap(g.background), 1, "", 0, 1},
      {10237, "PROFILE_TITLE_TEXT", layout_rows::kText, 15, 7, 300, 20, 0, 0, "Profile Manager", 0,
       1},
      {1014, "COMBOBOX_LIST", layout_rows::kCombo, 15, 40, 160, g.combo, 0, 0, "", 0, 1},
      {10238, "PROFILE_SSID_TEXT", layout_rows::kText, 14, 38, 41, 20, 0, 0, "", 0, 1},
      {10269, "PROFILE_ADD_BUTTON", layout_rows::kButton, 280, 40, 27, 21, 5019, 4, "", 0, 1},
      {10270, "PROFILE_SUBTRACT_BUTTON", layout_rows::kButton, 310, 40, 27, 21, 5020, 4, "", 0, 1},
      {10242, "PROFILE_EXIT_BUTTON", layout_rows::kButton, 316, 0, 19, 29, 5024, 4, "", 51208, 1},
      {1009, "SERVER_LIST", layout_rows::kList, 15, g.list_y, 320, g.list_height, 0, 0, "", 0, 1},
      {10271, "PROFILE_EDIT_BUTTON", layout_rows::kButton, 100, g.buttons_y, 72, 23, 5021, 4,
       "Edit", 0, 1},
      {10248, "PROFILE_OK_BUTTON", layout_rows::kButton, 190, g.buttons_y, 72, 23, 5021, 4, "OK", 0,
       1},
  };
}

// Here g.combo is the combo's y, with the height fixed at 92. The edit button shares its name with
// the manager's but has id 10272 instead of 10271, so the name alone does not tell the two apart.
std::vector<Row> ConnectRows(const Geometry& g) {
  return {
      {10228, "PROFILE_TITLE_LEFT_IMAGE", layout_rows::kImage, 0, 0, 350, g.background,
       ProfileListBackgroundBitmap(g.background), 1, "", 0, 1},
      {10237, "PROFILE_TITLE_TEXT", layout_rows::kText, 15, 7, 300, 20, 0, 0, "Profile Connect", 0,
       1},
      {10242, "PROFILE_EXIT_BUTTON", layout_rows::kButton, 316, 0, 19, 29, 5024, 4, "", 51208, 1},
      {1014, "COMBOBOX_LIST", layout_rows::kCombo, 101, g.combo, 160, 92, 0, 0, "", 0, 1},
      {1009, "SERVER_LIST", layout_rows::kList, 35, g.list_y, 280, g.list_height, 0, 0, "", 0, 1},
      {10272, "PROFILE_EDIT_BUTTON", layout_rows::kButton, 56, g.buttons_y, 72, 23, 5021, 4, "Edit",
       0, 1},
      {10243, "PROFILE_CONNECT_BUTTON", layout_rows::kButton, 137, g.buttons_y, 72, 23, 5021, 4,
       "Connect", 0, 1},
      {10273, "PROFILE_SKIP_BUTTON", layout_rows::kButton, 220, g.buttons_y, 72, 23, 5021, 4,
       "Skip", 0, 1},
  };
}

// All 40 tables, indexed by [mode 13 / 15][other / Vista][k].
using TableSet =
    std::array<std::array<std::array<std::vector<SkinLayoutRecord>, kSizeCount>, 2>, 2>;

// The first call builds all 40 tables and later calls return the same set. Callers hold spans into
// these vectors, so the set must stay unchanged once built.
const TableSet& ProfileListTableSet() {
  static const TableSet tables = [] {
    TableSet set;
    for (int k = 0; k < kSizeCount; ++k) {
      set[0][0][k] = layout_rows::ToTable(ManagerRows(kManagerOther[k]));
      set[0][1][k] = layout_rows::ToTable(ManagerRows(VistaGeometry(13, k)));
      set[1][0][k] = layout_rows::ToTable(ConnectRows(kConnectOther[k]));
      set[1][1][k] = layout_rows::ToTable(ConnectRows(VistaGeometry(15, k)));
    }
    return set;
  }();
  return tables;
}

}  // namespace

int ProfileListBackgroundBitmap(int background_height) {
  // Height 199 comes from the tables outside the Vista family and 200 from the Vista rule at SIZE
  // 2; both use one picture.
  if (background_height == 199 || background_height == 200) {
    return 5095;
  }
  // From 240 on, the pictures are numbered one per 40 of height: 240 gives 5165, 280 gives 5166
  // and 560 gives 5165 + 8 = 5173. A height between two steps, such as 250, falls through to 0.
  if (background_height >= 240 && background_height <= 560 && background_height % 40 == 0) {
    return 5165 + (background_height - 240) / 40;
  }
  return 0;
}

SkinLayoutTable ProfileListLayoutTable(int mode, int layout_size, bool vista_family) {
  // These tests keep the index below within 0 to 9. The odd sizes need their own test, because the
  // division would round them down: 7 would give k = 2 and quietly return the table of SIZE 6.
  if ((mode != 13 && mode != 15) || layout_size < 2 || layout_size > 20 || layout_size % 2 != 0) {
    return {};
  }
  const int k = layout_size / 2 - 1;
  return ProfileListTableSet()[mode == 13 ? 0 : 1][vista_family ? 1 : 0][k];
}

}  // namespace velmora::dialogs
