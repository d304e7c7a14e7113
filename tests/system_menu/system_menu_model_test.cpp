/*
 * Checks the system menu as plain data, with no window or receiver. Each test fills a
 * SystemMenuState, passes it to BuildSystemMenuModel and looks at the rows, greying, check marks,
 * popup point and layer-capture flag that come back. Connected() supplies the common starting
 * state, and a test changes only the fields its rule depends on. The static command table behind
 * the menu is checked separately for its length and its separator rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/system_menu/system_menu_model.h"

using namespace velmora::app;

namespace {

// The shown commands, top level, in order ("-" for a separator).
std::vector<std::string> TopRows(const SystemMenuModel& model) {
  // Only the top level is walked; entries of a submenu do not show up here, so a submenu counts as
  // one row.
  std::vector<std::string> rows;
  for (const SystemMenuItem& item : model.items)
    rows.push_back(item.separator ? "-" : std::to_string(item.command));
  return rows;
}

// "g" greyed, "c" checked, "" plain, "absent" when the command is not in the menu.
std::string Look(const SystemMenuModel& model, int command) {
  // The lookup reaches submenu entries too: 2028 and 2052, for example, are found although they
  // are not top-level rows. The result is built greyed first, so an item that is both reads "gc",
  // not "cg".
  const SystemMenuItem* item = FindMenuItem(model, command);
  if (!item)
    return "absent";
  return std::string(item->greyed ? "g" : "") + (item->checked ? "c" : "");
}

// Baseline for the rules below. The login code differs from the built-in one on purpose, since
// equal codes grey 2001, and media and token maker are on so that their rows are present and
// active until a case turns them off.
SystemMenuState Connected() {
  SystemMenuState s;
  s.sdk_state = 0;
  s.login_code = "1234";
  s.built_in_login_code = "3172";
  s.media_supported = true;
  s.token_maker_installed = true;
  return s;
}

TEST(SystemMenuTableTest, HoldsTwentySixRowsEndedByAZeroRowWithSeparatorsWithoutText) {
  int rows = 0;
  // The zero command is the end marker, so the loop relies on it to stop; a table without it would
  // be read past its end.
  while (kSystemMenuTable[rows].command != 0)
    ++rows;
  EXPECT_EQ(rows, 26);
  // Holds in both directions: a separator has string id -1, and no other row has it.
  for (int i = 0; i < rows; ++i)
    EXPECT_EQ(kSystemMenuTable[i].command == menu_cmd::kSeparator,
              kSystemMenuTable[i].string_id == -1)
        << "row " << i;
}

TEST(SystemMenuModelTest, NotConnectedLeavesOutQualityAndSourceAndGreysTheReceiverItems) {
  SystemMenuState s = Connected();
  // State 200 stands for no connection here. The list below has 24 rows, two fewer than the 26 of
  // the table, because the quality and source submenus are dropped rather than greyed.
  s.sdk_state = 200;
  const SystemMenuModel model = BuildSystemMenuModel(s);
  EXPECT_EQ(TopRows(model), (std::vector<std::string>{
                                "2001", "2027", "2002", "2032", "2003", "2046", "-",    "2004",
                                "2034", "2038", "2007", "2049", "-",    "2025", "2008", "2009",
                                "2010", "2011", "-",    "2012", "2013", "-",    "2014", "2015"}));
  for (int greyed : {2001, 2002, 2003, 2032, 2004, 2011})
    EXPECT_EQ(Look(model, greyed), "g") << greyed;
  // Only the absence of "g" is asked for, because a row in this list may still carry a check mark.
  for (int active :
       {2027, 2046, 2034, 2038, 2007, 2049, 2025, 2008, 2009, 2010, 2012, 2013, 2014, 2015})
    EXPECT_EQ(Look(model, active).find('g'), std::string::npos) << active;
}

TEST(SystemMenuModelTest, RowRulesFollowTheState) {
  // One row per rule: a change applied to the baseline, the command to look at and the exact look
  // expected. The lambdas capture nothing, which is what lets them convert to the plain function
  // pointer.
  struct Case {
    const char* name;
    void (*change)(SystemMenuState&);
    int command;
    std::string look;
  };
  const Case cases[] = {
      {"own code", [](SystemMenuState&) {}, 2001, ""},
      {"built-in code", [](SystemMenuState& s) { s.login_code = "3172"; }, 2001, "g"},
      {"no code", [](SystemMenuState& s) { s.login_code.clear(); }, 2001, "g"},
      {"magnifier even when connected", [](SystemMenuState&) {}, 2004, "g"},
      {"send audio off: No", [](SystemMenuState&) {}, 2029, "c"},
      {"send audio on: Yes", [](SystemMenuState& s) { s.send_audio = true; }, 2028, "c"},
      {"send audio on: Best greyed", [](SystemMenuState& s) { s.send_audio = true; }, 2019, "g"},
      {"send audio on: Normal active",
       [](SystemMenuState& s) {
         // Both flags are set so that the two rules meet: sending audio greys Best (2019) but
         // leaves Normal (2018) usable, and 2018 has no check because the stored quality is still
         // Best.
         s.send_audio = true;
         s.quality_best = true;
       },
       2018, ""},
      {"quality best", [](SystemMenuState& s) { s.quality_best = true; }, 2019, "c"},
      {"quality normal", [](SystemMenuState&) {}, 2018, "c"},
      {"virtual screen", [](SystemMenuState& s) { s.virtual_screen = true; }, 2021, "c"},
      {"main screen", [](SystemMenuState&) {}, 2020, "c"},
      {"large UI", [](SystemMenuState& s) { s.large_ui = true; }, 2048, "c"},
      {"change display prompt", [](SystemMenuState&) {}, 2037, "c"},
      {"change display no", [](SystemMenuState& s) { s.change_display = 1; }, 2036, "c"},
      {"auto profile connect", [](SystemMenuState& s) { s.auto_profile_connect = true; }, 2039,
       "c"},
      {"six profiles", [](SystemMenuState& s) { s.profile_list_size = 6; }, 2052, "c"},
      {"auto wifi", [](SystemMenuState& s) { s.auto_wifi = true; }, 2025, "c"},
      {"power manager", [](SystemMenuState& s) { s.auto_power_manager = true; }, 2008, "c"},
      {"hide UI", [](SystemMenuState& s) { s.layered_dialogs = true; }, 2009, "c"},
      {"code 18: hide UI greyed", [](SystemMenuState& s) { s.os_version_code = 18; }, 2009, "g"},
      {"code 18: capture checked and greyed", [](SystemMenuState& s) { s.os_version_code = 18; },
       2010, "gc"},
      {"code 17: capture as set", [](SystemMenuState& s) { s.os_version_code = 17; }, 2010, ""},
      {"repeat", [](SystemMenuState& s) { s.repeat = true; }, 2011, "c"},
      {"no media: no repeat", [](SystemMenuState& s) { s.media_supported = false; }, 2011,
       "absent"},
      {"token maker installed", [](SystemMenuState&) {}, 2012, ""},
      {"no token maker: no token", [](SystemMenuState& s) { s.token_maker_installed = false; },
       2012, "g"},
      {"no token maker: no copy to desktop",
       [](SystemMenuState& s) { s.token_maker_installed = false; }, 2013, "g"},
  };
  // The state is rebuilt for every case, so no change leaks into the next. For "code 18: capture
  // checked and greyed", os_version_code becomes 18, the model is built, and Look gives "gc" for
  // 2010.
  for (const Case& c : cases) {
    SystemMenuState s = Connected();
    c.change(s);
    EXPECT_EQ(Look(BuildSystemMenuModel(s), c.command), c.look) << c.name;
  }
}

TEST(SystemMenuModelTest, ProfileCountOutsideTheListChecksNothing) {
  SystemMenuState s = Connected();
  // The submenu offers ten counts from 2 to 20. A stored 6 checks 2052 in the table above, but 7
  // matches no entry, and the model must leave all of them unchecked instead of picking the
  // nearest.
  s.profile_list_size = 7;
  const SystemMenuModel model = BuildSystemMenuModel(s);
  // This pointer refers into the model, so the model is kept in a local variable for as long as
  // the entries are read.
  const SystemMenuItem* counts = FindMenuItem(model, menu_cmd::kProfilesShown);
  ASSERT_TRUE(counts);
  ASSERT_EQ(counts->entries.size(), 10u);
  EXPECT_EQ(counts->entries.front().text, "2");
  EXPECT_EQ(counts->entries.back().text, "20");
  for (const SystemMenuItem& entry : counts->entries)
    EXPECT_FALSE(entry.checked) << entry.text;
}

// The steps share one state and build on each other: large_ui stays on and sdk_state stays 200
// from where they are set. The last check therefore also shows that code 18 forces layer capture
// without a connection.
TEST(SystemMenuModelTest, PopupPointAndTheForcedLayerCapture) {
  SystemMenuState s = Connected();
  EXPECT_EQ(BuildSystemMenuModel(s).popup_point, (velmora::platform::Point{264, 18}));
  s.large_ui = true;
  EXPECT_EQ(BuildSystemMenuModel(s).popup_point, (velmora::platform::Point{577, 18}));
  s.sdk_state = 200;  // 577 only in states 0 to 3
  EXPECT_EQ(BuildSystemMenuModel(s).popup_point, (velmora::platform::Point{264, 18}));
  EXPECT_FALSE(BuildSystemMenuModel(s).forces_cap_layer);
  s.os_version_code = 18;
  EXPECT_TRUE(BuildSystemMenuModel(s).forces_cap_layer);
}

}  // namespace
