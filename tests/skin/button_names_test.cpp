// The names that give a button behaviour of its own are spelled twice: in the button and in the
// main window's layout tables. A name that drifts in one of them silently loses the behaviour.
#include <gtest/gtest.h>

#include "dialogs/layout/layout_tables.h"
#include "skin/CQZButton.h"

using velmora::dialogs::MainWindowLayoutTable;
using velmora::dialogs::SkinLayoutRecord;
using velmora::dialogs::SkinLayoutTable;
namespace skin_element_class = velmora::dialogs::skin_element_class;

namespace {

TEST(SkinButtonNames, EveryNamedButtonIsAButtonInBothMainWindowTables) {
  for (const bool large_ui : {false, true}) {
    const SkinLayoutTable table = MainWindowLayoutTable(large_ui);
    for (const std::string_view name : skin_button_name::kAll) {
      SCOPED_TRACE(std::string(name) +
                   (large_ui ? " in the large table" : " in the compact table"));
      int found = 0;
      for (const SkinLayoutRecord& record : table) {
        if (record.m_szName == name) {
          ++found;
          EXPECT_EQ(record.m_szClass, skin_element_class::kButton);
        }
      }
      EXPECT_EQ(found, 1);
    }
  }
}

}  // namespace
