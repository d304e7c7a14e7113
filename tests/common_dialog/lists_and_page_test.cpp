// Sorting the lists by their column headers, the access-point rows and icons, jxs.ini values and
// the receiver page.
#include <errno.h>
#include <gtest/gtest.h>

#include "dialogs/common_dialog/common_dlg_mode.h"
#include "dialogs/common_dialog/list_sorting.h"
#include "platform/ui/controls/list_view.h"
#include "tests/common_dialog/common_dialog_fixture.h"

using velmora::dialogs::AccessPointIconIndex;
using velmora::dialogs::CheckedPageToken;
using velmora::dialogs::CQZCommonDlg;
using velmora::dialogs::kDefaultReceiverPageToken;
using velmora::dialogs::LanguageTagFromLocale;
using velmora::dialogs::ReceiverPageUrl;
using velmora::dialogs::ServerListEntry;
using velmora::dialogs::SortServerEntries;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace common_dialog_test {
namespace {

// Drives the dialog through the headless backend as a user would: ClickHeader sends a mouse click
// at screen coordinates and lets the messages run, and Column reads back what the list then shows.
// The sorting tests alternate the two, so an expected order depends on the clicks before it.
// Functions that need no window, such as SortServerEntries and ReceiverPageUrl, are called
// directly. The page and settings tests prepare ini files, registry, locale or launcher first and
// then look at what the dialog opened or read.
class ListsTest : public CommonDialogTest {
 protected:
  // Clicks the header of column `column` of the dialog's list (columns as the modes make them).
  void ClickHeader(CQZCommonDlg& dialog, int column) {
    const vp::Rect list = ui_.system().GetScreenRect(dialog.List().hwnd());
    // Only two columns are told apart: 20 pixels in must lie in the first and 140 pixels in the
    // second.
    const int x = column == 0 ? 20 : 140;
    ui_.backend().Click({list.left + x, list.top + vp::ListView::kHeaderHeight / 2});
    ui_.Pump();
    ui_.Advance(vp::WindowSystem::kDoubleClickMs + 1);  // the next click is a click of its own
  }
  static std::vector<std::string> Column(CQZCommonDlg& dialog, int column) {
    std::vector<std::string> out;
    for (int i = 0; i < dialog.List().GetItemCount(); ++i)
      out.push_back(dialog.List().GetItemText(i, column));
    return out;
  }
};

TEST_F(ListsTest, ServerListSortsByAddressAndNameWithAFlagPerColumn) {
  auto dialog = Make(Setup(common_dlg_mode::kServerList,
                           velmora::dialogs::ServerListSetup{{{"beta", "", "192.168.0.10"},
                                                              {"Alpha", "", "192.168.0.9"},
                                                              {"gamma", "", "not-an-address"},
                                                              {"alpha", "", "10.0.0.1"}},
                                                             0}));
  ASSERT_TRUE(dialog->Open());
  ui_.Pump();
  EXPECT_EQ(Column(*dialog, 0), (std::vector<std::string>{"192.168.0.10", "192.168.0.9",
                                                          "not-an-address", "10.0.0.1"}));
  EXPECT_EQ(dialog->List().GetSelected(), 0);

  ClickHeader(*dialog, 0);  // first click: ascending, as numbers
  EXPECT_EQ(Column(*dialog, 0), (std::vector<std::string>{"10.0.0.1", "192.168.0.9", "192.168.0.10",
                                                          "not-an-address"}));
  // After the address sort alpha stands above Alpha. A stable sort that ignored case would leave
  // them so; the expected swap comes from 'A' having a lower code than 'a'.
  ClickHeader(*dialog, 1);  // its own flag: ascending too, case-sensitive
  EXPECT_EQ(Column(*dialog, 1), (std::vector<std::string>{"Alpha", "alpha", "beta", "gamma"}));
  // Column 0 was last sorted ascending, so it turns to descending although column 1 was sorted in
  // between. One flag shared by both columns would give ascending here.
  ClickHeader(*dialog, 0);  // second click on the address: descending
  EXPECT_EQ(Column(*dialog, 0), (std::vector<std::string>{"not-an-address", "192.168.0.10",
                                                          "192.168.0.9", "10.0.0.1"}));
  // The entries follow the rows, so a chosen row names its own receiver.
  const std::vector<ServerListEntry> entries = dialog->Outcome().servers;
  ASSERT_EQ(entries.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[static_cast<size_t>(i)].address, Column(*dialog, 0)[i]);
    EXPECT_EQ(entries[static_cast<size_t>(i)].name, Column(*dialog, 1)[i]);
  }
}

TEST_F(ListsTest, EqualKeysKeepTheirOrder) {
  std::vector<ServerListEntry> entries = {
      {"b", "1", "10.0.0.1"}, {"a", "2", "10.0.0.1"}, {"c", "3", "bad"}, {"d", "4", "also bad"}};
  // The two bad addresses tie and keep their order; compared as text, "also bad" would come before
  // "bad".
  SortServerEntries(entries, 0, false);
  EXPECT_EQ(entries[0].second + entries[1].second + entries[2].second + entries[3].second, "1234");
  // Descending swaps the two groups but not the entries within them, giving 3412. Reversing the
  // ascending result would give 4321.
  SortServerEntries(entries, 0, true);
  EXPECT_EQ(entries[0].second + entries[1].second + entries[2].second + entries[3].second, "3412");
}

// Six networks go in and four rows come out, since the two with a blank name are left out; a row
// number is therefore no index into the setup's list. Ignoring case puts beta before Gamma, where
// a case-sensitive sort would put Gamma first.
TEST_F(ListsTest, AccessPointsListNamedNetworksWithSignalIconsAndSortWithoutCase) {
  auto dialog = Make(Setup(common_dlg_mode::kAccessPoints,
                           velmora::dialogs::AccessPointListSetup{nullptr,
                                                                  {{"zeta", "if", 81, 0},
                                                                   {"", "if", 99, 0},
                                                                   {"", "if", 50, 1},
                                                                   {"Alpha", "if", 61, 1},
                                                                   {"beta", "if", 20, 0},
                                                                   {"Gamma", "if", 90, 1}}}));
  ASSERT_TRUE(dialog->Open());
  ui_.Pump();
  EXPECT_EQ(Column(*dialog, 0), (std::vector<std::string>{"zeta", "Alpha", "beta", "Gamma"}));
  EXPECT_EQ(dialog->List().GetSelected(), 0);
  ClickHeader(*dialog, 0);
  EXPECT_EQ(Column(*dialog, 0), (std::vector<std::string>{"Alpha", "beta", "Gamma", "zeta"}));
  // The chosen row's access point is the one the row shows.
  dialog->List().SetSelected(2);
  // Row 2 after the sort is Gamma, the last network of the setup. Using 2 as an index into the
  // unsorted rows would give beta.
  dialog->OnSkinButtonClicked(dialog->FindElementByName("AP_CONNECT_BUTTON"));
  EXPECT_EQ(dialog->Outcome().access_point.ssid, "Gamma");
  EXPECT_EQ(dialog->Outcome().access_point.signal_quality, 90);
  ClickHeader(*dialog, 0);
  EXPECT_EQ(Column(*dialog, 0), (std::vector<std::string>{"zeta", "Gamma", "beta", "Alpha"}));
}

// A step is reached only above its bound: 81 gives icon 4 and 80 gives 3, 21 gives 1 and 20 gives
// 0. A secured network adds 5, and values other than 1 count as secured too: quality 50 with 7
// gives 2 + 5 = 7.
TEST_F(ListsTest, IconIndexBySignalAndSecurity) {
  const struct {
    int quality;
    int secured;
    int icon;
  } cases[] = {{81, 0, 4}, {80, 0, 3}, {61, 0, 3}, {41, 0, 2}, {21, 0, 1},
               {20, 0, 0}, {0, 0, 0},  {90, 1, 9}, {20, 1, 5}, {50, 7, 7}};
  for (const auto& c : cases)
    EXPECT_EQ(AccessPointIconIndex(c.quality, c.secured), c.icon) << c.quality << "/" << c.secured;
}

// The parts after '.' and '@' are dropped. Chinese keeps its region in lower case, so zh_TW
// becomes zh-tw, while de_DE becomes just de. C, POSIX, an empty locale and a language part with a
// digit in it fall back to en.
TEST(ReceiverPageTest, LocaleGivesTheLanguageTag) {
  const struct {
    const char* locale;
    const char* tag;
  } cases[] = {{"zh_TW.UTF-8", "zh-tw"},
               {"zh_CN", "zh-cn"},
               {"zh", "zh"},
               {"de_DE.UTF-8", "de"},
               {"en_US.ISO-8859-1@euro", "en"},
               {"fr", "fr"},
               {"C", "en"},
               {"POSIX", "en"},
               {"C.UTF-8", "en"},
               {"", "en"},
               {"x1_Y", "en"}};
  for (const auto& c : cases)
    EXPECT_EQ(LanguageTagFromLocale(c.locale), c.tag) << c.locale;
}

TEST(ReceiverPageTest, AddressIsBuiltOnlyFromACheckedReceiverAddress) {
  EXPECT_EQ(ReceiverPageUrl("192.168.1.20", "zh-tw", "Zq7Tm2Rk8Vw4Hn6C"),
            "http://192.168.1.20/cgi-bin/operating.cgi?lang=zh-tw&src=ap_client_win&"
            "Zq7Tm2Rk8Vw4Hn6C");
  for (const char* bad : {"0.0.0.0", "255.255.255.255", "", "192.168.1.20/x", "host.example",
                          "192.168.1.20 & rm", "1.2.3"})
    EXPECT_FALSE(ReceiverPageUrl(bad, "en", "Zq7Tm2Rk8Vw4Hn6C")) << bad;
  // Only a token of 16 letters and digits is used; anything else gives the default.
  EXPECT_EQ(CheckedPageToken("A1b2C3d4E5f6G7h8"), "A1b2C3d4E5f6G7h8");
  // The second token is exactly 16 characters long, so a length check alone would let it through
  // and its '&' would start another query parameter.
  for (const char* bad : {"short", "abc&lang=xx12345", "A1b2C3d4E5f6G7h8X", ""})
    EXPECT_EQ(CheckedPageToken(bad), kDefaultReceiverPageToken) << bad;
}

// The locale and the ini token are set before the dialog is made, because the launch has already
// happened when Open returns.
TEST_F(ListsTest, ReceiverPageOpensInTheBrowserOnlyForALoggedInReceiver) {
  WriteJxsIni("[JXS]\nReceiverPageToken=A1b2C3d4E5f6G7h8\n");
  services_.locale = "zh_TW.UTF-8";
  auto page = Make(
      Setup(common_dlg_mode::kReceiverPage, velmora::dialogs::ReceiverPageSetup{"192.168.1.20"}));
  ASSERT_TRUE(page->Open());
  ASSERT_EQ(launcher_.opened.size(), 1u);
  EXPECT_EQ(launcher_.opened[0],
            "http://192.168.1.20/cgi-bin/operating.cgi?lang=zh-tw&src=ap_client_win&"
            "A1b2C3d4E5f6G7h8");
  // The frame shows the address without the token.
  ASSERT_NE(page->Browser(), nullptr);
  EXPECT_EQ(page->Browser()->location(),
            "http://192.168.1.20/cgi-bin/operating.cgi?lang=zh-tw&src=ap_client_win&xxxx");
  EXPECT_EQ(vp::GetWindowRect(page->Browser()->hwnd()), vp::Rect::FromXywh(9, 31, 435, 326));

  auto none =
      Make(Setup(common_dlg_mode::kReceiverPage, velmora::dialogs::ReceiverPageSetup{"0.0.0.0"}));
  ASSERT_TRUE(none->Open());
  EXPECT_EQ(launcher_.opened.size(), 1u);
  EXPECT_EQ(none->Browser()->location(), "");
  EXPECT_TRUE(nested_.asked.empty());
}

// The launcher reports failure as a negative errno. Open still succeeds, and the failure shows up
// as one nested error dialog; apart from the opener's name its wording is free.
TEST_F(ListsTest, ReceiverPageWithoutABrowserSaysWhichOpenerIsMissing) {
  launcher_.result = -ENOENT;
  auto page = Make(
      Setup(common_dlg_mode::kReceiverPage, velmora::dialogs::ReceiverPageSetup{"192.168.1.20"}));
  ASSERT_TRUE(page->Open());
  ASSERT_EQ(nested_.asked.size(), 1u);
  EXPECT_EQ(nested_.asked[0].mode, common_dlg_mode::kError);
  EXPECT_NE(nested_.asked[0].text.find("xdg-open"), std::string::npos) << nested_.asked[0].text;
}

TEST_F(ListsTest, JxsIniValuesComeFromTheDataFolder) {
  fs::create_directories(local_ / "Velmora3");
  std::ofstream(local_ / "Velmora3" / "jxs.ini") << "[JXS]\nisQZZCFlag=1\nSIZE=4\n";
  ASSERT_EQ(registry_.CreateKey("HKEY_CURRENT_USER\\Software\\Velmora3"), vp::RegistryStatus::kOk);
  ASSERT_EQ(registry_.SetString("HKEY_CURRENT_USER\\Software\\Velmora3", "Install_Path",
                                app_folder_.string()),
            vp::RegistryStatus::kOk);
  auto dialog = Make(13);
  // The values of the copy in the local data folder, not of the program folder's.
  EXPECT_EQ(dialog->GetLayoutSize(), 4);
  EXPECT_EQ(dialog->ReadJxsIniValue("isQZZCFlag"), "1");
  EXPECT_EQ(dialog->ReadJxsIniValue("missing"), "");
}

TEST_F(ListsTest, LayoutSizeCopiesTheProgramsSettingsWithoutOverwriting) {
  ASSERT_EQ(registry_.CreateKey("HKEY_CURRENT_USER\\Software\\Velmora3"), vp::RegistryStatus::kOk);
  ASSERT_EQ(registry_.SetString("HKEY_CURRENT_USER\\Software\\Velmora3", "Install_Path",
                                app_folder_.string()),
            vp::RegistryStatus::kOk);
  WriteJxsIni("[JXS]\nSIZE=8\n");
  // The current folder belongs to the whole process, so the lookup must leave it as it was.
  const std::string before_cwd = fs::current_path().string();
  auto dialog = Make(13);
  EXPECT_EQ(dialog->GetLayoutSize(), 8);  // copied from the program folder
  WriteJxsIni("[JXS]\nSIZE=2\n");
  EXPECT_EQ(dialog->GetLayoutSize(), 8);  // the copy is not replaced
  EXPECT_EQ(fs::current_path().string(), before_cwd);
  // Both files go: with the program's file still there, the next call could copy it again instead
  // of finding nothing.
  fs::remove(local_ / "Velmora3" / "jxs.ini");
  fs::remove(app_folder_ / "jxs.ini");
  EXPECT_EQ(dialog->GetLayoutSize(), 0);  // nothing to copy
}

// Started elsewhere than the program folder: the settings are those of the start folder (the
// profiles' folder too); the program folder only gives the shipped file a first start copies.
TEST_F(ListsTest, SettingsComeFromTheStartFolderNotTheProgramFolder) {
  const fs::path start = dir_.path() / "start";
  fs::create_directories(start);
  services_.start_folder = start.string();
  WriteJxsIni("[JXS]\nSIZE=8\n");  // the shipped file, beside the program
  auto dialog = Make(13);
  EXPECT_EQ(dialog->GetLayoutSize(), 8);
  EXPECT_TRUE(fs::exists(start / "jxs.ini"));
  // Opening the stream truncates the copy. Reading 4 afterwards shows that the value is taken from
  // the file again and not remembered from the first call.
  std::ofstream(start / "jxs.ini") << "[JXS]\nSIZE=4\n";
  EXPECT_EQ(dialog->GetLayoutSize(), 4);
}

}  // namespace
}  // namespace common_dialog_test
