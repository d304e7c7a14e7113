/*
 * Checks the layout tables from which dialogs and the main window are built, in three ways. Sweeps
 * over the whole set check counts, ID ranges, buffer limits and tooltip texts; spot checks pin the
 * geometry of single tables; and selection is tried over mode, SIZE and system code. Each table
 * closes with an end record that counts towards its size, so element counts are one less than the
 * size. Most expected numbers are literal, and a deliberate change to a table has to be repeated
 * here.
 */
#include "dialogs/layout/layout_tables.h"

#include <gtest/gtest.h>

#include "i18n/string_table.h"

#include <map>
#include <set>

using velmora::dialogs::AllSkinLayoutTables;
using velmora::dialogs::CommonDlgLayoutTable;
using velmora::dialogs::EncodeSkinLayoutRecord;
using velmora::dialogs::EndLayoutRecord;
using velmora::dialogs::kCommonDlgLayoutBufferRecords;
using velmora::dialogs::kMainWindowLayoutBufferRecords;
using velmora::dialogs::kMaxLayoutTableElements;
using velmora::dialogs::MainWindowLayoutTable;
using velmora::dialogs::SelectLayoutTable;
using velmora::dialogs::SkinLayoutRecord;
using velmora::dialogs::SkinLayoutTable;

namespace {

// Classes a record may name. CRadio is allowed, though the count by class expects no record that
// uses it.
const std::set<std::string> kKnownClasses = {"CQZImage",        "CQZText",  "CQZButton",
                                             "CListControl",    "CCombo",   "CEdit",
                                             "CQZIPController", "CBrowser", "CRadio"};

// Separates elements drawn by the skin from child controls; the two groups use different ID
// ranges.
bool IsSkinElement(const std::string& cls) {
  return cls == "CQZImage" || cls == "CQZText" || cls == "CQZButton";
}

TEST(LayoutTables, SetHoldsTheStatedTablesRecordsAndClasses) {
  const auto all = AllSkinLayoutTables();
  int tables_with_elements = 0;
  int records = 0;
  std::map<std::string, int> by_class;
  for (const auto& [label, table] : all) {
    // A size of 1 is the end record alone, which is how the empty table looks.
    if (table.size() > 1) {
      ++tables_with_elements;
    }
    for (const auto& record : table) {
      if (!record.IsEnd()) {
        ++records;
        ++by_class[record.m_szClass];
      }
    }
  }
  EXPECT_EQ(tables_with_elements, 58);
  EXPECT_EQ(all.size(), 59u);  // plus the empty table
  EXPECT_EQ(records, 571);
  const std::map<std::string, int> expected = {
      {"CQZImage", 102}, {"CQZText", 105}, {"CQZButton", 268},     {"CListControl", 42},
      {"CCombo", 41},    {"CEdit", 10},    {"CQZIPController", 2}, {"CBrowser", 1}};
  // Compares whole maps, so a record of a class not listed fails as surely as a wrong count. The
  // listed counts add up to the 571 records above.
  EXPECT_EQ(by_class, expected);
}

TEST(LayoutTables, EveryTableIsWellFormed) {
  for (const auto& [label, table] : AllSkinLayoutTables()) {
    SCOPED_TRACE(label);
    // Has to stop the test here, because back() on an empty table is undefined.
    ASSERT_FALSE(table.empty());
    const SkinLayoutRecord& end = table.back();
    EXPECT_EQ(end, EndLayoutRecord());
    EXPECT_EQ(end.m_bVisible, 1);
    EXPECT_LE(table.size() - 1, kMaxLayoutTableElements);
    const bool main_window = label.starts_with("main window");
    // The end record is copied into the buffer too, so the full size is compared with the buffer
    // limit, while the element limit above leaves it out.
    EXPECT_LE(table.size(),
              main_window ? kMainWindowLayoutBufferRecords : kCommonDlgLayoutBufferRecords);
    std::set<std::string> names;
    // Leaves out the end record, which would break the rules below with its ID of 0.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
      const SkinLayoutRecord& r = table[i];
      SCOPED_TRACE(r.m_szName);
      EXPECT_NE(r.m_nCtrlID, 0) << "an end record before the end";
      if (IsSkinElement(r.m_szClass) || r.m_szClass == "CBrowser") {
        // Skin elements and the browser are numbered from 10001 up, apart from 2060 and 2065; 2065
        // is the video connection image of the wider main window table.
        EXPECT_TRUE(r.m_nCtrlID >= 10001 || r.m_nCtrlID == 2060 || r.m_nCtrlID == 2065);
      } else {
        EXPECT_TRUE(r.m_nCtrlID >= 1004 && r.m_nCtrlID <= 1015) << r.m_nCtrlID;
        EXPECT_FALSE(main_window) << "main window tables hold skin elements only";
      }
      // Names have to be unique within a table, since a lookup by name such as Find stops at the
      // first match.
      EXPECT_TRUE(names.insert(r.m_szName).second) << "duplicate name";
      EXPECT_TRUE(kKnownClasses.contains(r.m_szClass)) << r.m_szClass;
      EXPECT_GT(r.m_nWidth, 0);
      EXPECT_GT(r.m_nHeight, 0);
      EXPECT_TRUE(r.m_nBitmapID == 0 || (r.m_nBitmapID >= 5000 && r.m_nBitmapID <= 5178));
      EXPECT_TRUE(std::set<int>({0, 1, 2, 3, 4, 10}).contains(r.m_nFrameCount));
      // A bitmap ID of 0 means no picture. Images and buttons need one, with button 10274 as the
      // single exception.
      if (r.m_szClass == "CQZImage" || (r.m_szClass == "CQZButton" && r.m_nCtrlID != 10274)) {
        EXPECT_NE(r.m_nBitmapID, 0) << "picture without a strip";
      }
      EXPECT_TRUE(EncodeSkinLayoutRecord(r).has_value()) << "does not fit the byte form";
    }
  }
}

TEST(LayoutTables, MainWindowTables) {
  const SkinLayoutTable a = MainWindowLayoutTable(false);
  const SkinLayoutTable b = MainWindowLayoutTable(true);
  ASSERT_EQ(a.size(), 43u);
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(a[0].m_szName, "QZINMAIN_TOPBG_IMAGE");
  EXPECT_EQ(a[0].m_nWidth, 320);
  EXPECT_EQ(b[0].m_nWidth, 640);
  // Index 42 is the last element of the 44 records; index 43 is the end record.
  EXPECT_EQ(b[42].m_nCtrlID, 2065);
  EXPECT_EQ(b[42].m_szName, "QZINMAIN_CONNECTION_VIDEO_IMAGE");
  // Same elements, B adds the video connection image.
  std::set<std::string> names_a, names_b;
  for (const auto& r : a)
    names_a.insert(r.m_szName);
  for (const auto& r : b)
    names_b.insert(r.m_szName);
  names_b.erase("QZINMAIN_CONNECTION_VIDEO_IMAGE");
  EXPECT_EQ(names_a, names_b);
  // Only the background, the title row, the status text and the login-code button start shown.
  std::set<int> visible_a;
  for (const auto& r : a) {
    // The end record is marked visible as well, so without the IsEnd test its ID would land in the
    // set.
    if (!r.IsEnd() && r.m_bVisible)
      visible_a.insert(r.m_nCtrlID);
  }
  EXPECT_EQ(visible_a, (std::set<int>{10001, 10009, 10008, 10010, 10011, 10006, 10274}));
}

// `elements` leaves out the end record. Mode 11 has a table with 0 elements, which differs from
// having no table: the buffer then holds one end record instead of being empty.
struct SelectionCase {
  int mode;
  int size;
  int os_code;
  bool has_table;
  std::size_t elements;
};

TEST(LayoutTables, SelectionByModeSizeAndFamily) {
  const SelectionCase cases[] = {
      {1, 0, 17, true, 8},   {2, 0, 17, true, 8},    {4, 0, 14, true, 11},  {5, 0, 17, true, 9},
      {6, 0, 17, true, 12},  {7, 0, 17, true, 17},   {8, 0, 17, true, 7},   {9, 0, 17, true, 7},
      {10, 0, 17, true, 6},  {12, 0, 17, true, 6},   {14, 0, 17, true, 11}, {16, 0, 17, true, 3},
      {17, 0, 17, true, 3},  {18, 0, 17, true, 6},   {19, 0, 17, true, 7},  {22, 0, 17, true, 5},
      {11, 0, 17, true, 0},  {3, 0, 17, false, 0},   {24, 0, 17, false, 0}, {0, 0, 17, false, 0},
      {13, 2, 17, true, 10}, {13, 20, 14, true, 10}, {15, 8, 16, true, 8},  {15, 20, 12, true, 8},
      {13, 7, 17, false, 0}, {13, 22, 17, false, 0}, {13, 0, 17, false, 0}, {15, -2, 17, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " SIZE " << c.size << " os " << c.os_code);
    // Starts with two stale records to show that selection replaces what the buffer held, and
    // empties it when there is no table.
    std::vector<SkinLayoutRecord> buffer = {SkinLayoutRecord{}, SkinLayoutRecord{}};
    EXPECT_EQ(SelectLayoutTable(c.mode, c.size, c.os_code, buffer), c.has_table);
    if (c.has_table) {
      ASSERT_EQ(buffer.size(), c.elements + 1);
      EXPECT_TRUE(buffer.back().IsEnd());
    } else {
      EXPECT_TRUE(buffer.empty());
    }
  }
}

// A missing name is reported as a failure but still yields a blank record, so the caller can go on
// reading fields and the remaining checks run.
const SkinLayoutRecord& Find(SkinLayoutTable table, const std::string& name) {
  for (const auto& r : table) {
    if (r.m_szName == name)
      return r;
  }
  static const SkinLayoutRecord none;
  ADD_FAILURE() << "no element " << name;
  return none;
}

// The same SIZE gives different geometry by system code: in mode 13 with SIZE 20 the background is
// 480 high for code 14 and 560 for code 17. SIZE 2 differs too, 199 against 200, though both use
// bitmap 5095.
TEST(LayoutTables, ProfileListGeometryFollowsSizeAndFamily) {
  struct Case {
    int mode, size, os_code;
    int background, background_bitmap, list_y, list_h, buttons_y, combo;
  };
  // combo: height in mode 13, y in mode 15.
  const Case cases[] = {
      {13, 2, 14, 199, 5095, 87, 58, 165, 92},   {13, 10, 14, 320, 5167, 67, 195, 285, 82},
      {13, 20, 14, 480, 5171, 67, 368, 445, 92}, {15, 2, 14, 199, 5095, 87, 58, 165, 50},
      {15, 8, 0, 280, 5166, 72, 161, 245, 40},   {15, 16, 14, 440, 5170, 82, 297, 405, 50},
      {13, 2, 16, 200, 5095, 87, 68, 165, 92},   {13, 20, 17, 560, 5173, 87, 424, 525, 92},
      {15, 20, 18, 560, 5173, 87, 423, 525, 50}, {15, 18, 17, 520, 5172, 87, 384, 485, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " SIZE " << c.size << " os " << c.os_code);
    const SkinLayoutTable t = CommonDlgLayoutTable(c.mode, c.size, c.os_code);
    ASSERT_FALSE(t.empty());
    const auto& background = Find(t, "PROFILE_TITLE_LEFT_IMAGE");
    EXPECT_EQ(background.m_nHeight, c.background);
    EXPECT_EQ(background.m_nBitmapID, c.background_bitmap);
    EXPECT_EQ(Find(t, "SERVER_LIST").m_nY, c.list_y);
    EXPECT_EQ(Find(t, "SERVER_LIST").m_nHeight, c.list_h);
    EXPECT_EQ(Find(t, "PROFILE_EDIT_BUTTON").m_nY, c.buttons_y);
    const auto& combo = Find(t, "COMBOBOX_LIST");
    // The last column has two meanings. For mode 13 with SIZE 2 the 92 is the combo's height; for
    // mode 15 with SIZE 2 the 50 is its y position.
    EXPECT_EQ(c.mode == 13 ? combo.m_nHeight : combo.m_nY, c.combo);
    EXPECT_EQ(Find(t, "SERVER_LIST").m_nX, c.mode == 13 ? 15 : 35);
  }
}

TEST(LayoutTables, SelectionCopiesTheWholeTableEndRecordIncluded) {
  std::vector<SkinLayoutRecord> buffer;
  ASSERT_TRUE(SelectLayoutTable(6, 0, 17, buffer));
  const SkinLayoutTable table = CommonDlgLayoutTable(6, 0, 17);
  // Given both end iterators, std::equal also fails on different lengths, so a copy without the
  // end record would be noticed.
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), table.begin(), table.end()));
  EXPECT_EQ(Find(table, "IPADDRESS").m_bVisible, 0);
  EXPECT_EQ(Find(table, "LOGIN_TITLE_TEXT").m_szCaption, "Current Server");
}

}  // namespace

namespace {

TEST(LayoutTables, EveryTooltipIdHasAStringTableText) {
  for (const auto& [label, table] : AllSkinLayoutTables()) {
    for (const auto& r : table) {
      // An ID of 0 means the element has no tooltip. For the others an empty text counts as
      // missing, and the message names the table and the element.
      if (r.m_nTooltipID != 0) {
        EXPECT_NE(velmora::i18n::StringTableText(r.m_nTooltipID), "") << label << " " << r.m_szName;
      }
    }
  }
}

}  // namespace
