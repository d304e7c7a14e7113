/*
 * Serves the layout tables of the main window and the common dialog as spans over records built
 * once from the compact rows. The tables live in function-level statics that are not changed after
 * they are built, so the spans stay valid while the program runs normally. CommonDlgLayoutTable
 * picks by mode and passes the profile-list modes on to their own table set; SelectLayoutTable
 * copies its choice into a caller's buffer. AllSkinLayoutTables walks the same sources to list the
 * tables with labels.
 */
#include "dialogs/layout/layout_tables.h"

#include <map>

#include "dialogs/layout/layout_rows.h"
#include "dialogs/layout/profile_list_tables.h"

namespace velmora::dialogs {

namespace layout_rows {

std::vector<SkinLayoutRecord> ToTable(const std::vector<Row>& rows) {
  std::vector<SkinLayoutRecord> table;
  table.reserve(rows.size() + 1);
  for (const Row& row : rows) {
    SkinLayoutRecord record;
    record.m_nCtrlID = row.id;
    record.m_szName = row.name;
    record.m_szClass = std::string(row.cls);
    record.m_nX = row.x;
    record.m_nY = row.y;
    record.m_nWidth = row.width;
    record.m_nHeight = row.height;
    record.m_nBitmapID = row.bitmap;
    record.m_nFrameCount = row.frames;
    record.m_szCaption = row.caption;
    record.m_nTooltipID = row.tooltip;
    record.m_bVisible = row.visible;
    table.push_back(std::move(record));
  }
  // Walks over a table stop at this record, so it must come last; the reserve above leaves room
  // for it.
  table.push_back(EndLayoutRecord());
  return table;
}

}  // namespace layout_rows

namespace {

// This mode has a table that holds just the end record. Its span has size 1, so SelectLayoutTable
// succeeds for it, while a mode without a table gives an empty span and fails.
constexpr int kEmptyTableMode = 11;

const std::vector<SkinLayoutRecord>& EmptyTable() {
  static const std::vector<SkinLayoutRecord> table = {EndLayoutRecord()};
  return table;
}

const std::map<int, std::vector<SkinLayoutRecord>>& FixedCommonDlgTables() {
  static const std::map<int, std::vector<SkinLayoutRecord>> tables = [] {
    std::map<int, std::vector<SkinLayoutRecord>> by_mode;
    // emplace keeps the first entry, so if a mode were listed twice, the later rows would be
    // ignored.
    for (const auto& mode : layout_rows::CommonDlgModeRows()) {
      by_mode.emplace(mode.mode, layout_rows::ToTable(mode.rows));
    }
    return by_mode;
  }();
  return tables;
}

}  // namespace

bool IsVistaFamily(int os_version_code) {
  return os_version_code == 16 || os_version_code == 17 || os_version_code == 18;
}

SkinLayoutTable MainWindowLayoutTable(bool large_ui) {
  // Both tables are built on the first call, whichever one is asked for.
  static const std::vector<SkinLayoutRecord> table_a =
      layout_rows::ToTable(layout_rows::MainWindowRowsA());
  static const std::vector<SkinLayoutRecord> table_b =
      layout_rows::ToTable(layout_rows::MainWindowRowsB());
  return large_ui ? table_b : table_a;
}

SkinLayoutTable CommonDlgLayoutTable(int mode, int layout_size, int os_version_code) {
  // Layout size and system version matter to these two modes alone; the others ignore both
  // arguments.
  if (mode == 13 || mode == 15) {
    return ProfileListLayoutTable(mode, layout_size, IsVistaFamily(os_version_code));
  }
  if (mode == kEmptyTableMode) {
    return EmptyTable();
  }
  const auto& fixed = FixedCommonDlgTables();
  const auto found = fixed.find(mode);
  return found == fixed.end() ? SkinLayoutTable{} : SkinLayoutTable{found->second};
}

bool SelectLayoutTable(int mode, int layout_size, int os_version_code,
                       std::vector<SkinLayoutRecord>& buffer) {
  buffer.clear();
  const SkinLayoutTable table = CommonDlgLayoutTable(mode, layout_size, os_version_code);
  // The limit counts the end record: 39 elements and their end record fit in 40, one more element
  // is refused. The buffer was cleared above, so a refusal leaves it empty rather than holding the
  // previous mode's records.
  if (table.empty() || table.size() > kCommonDlgLayoutBufferRecords) {
    return false;
  }
  buffer.assign(table.begin(), table.end());
  return true;
}

std::vector<LabelledLayoutTable> AllSkinLayoutTables() {
  std::vector<LabelledLayoutTable> all;
  all.push_back({"main window A", MainWindowLayoutTable(false)});
  all.push_back({"main window B", MainWindowLayoutTable(true)});
  for (const auto& [mode, table] : FixedCommonDlgTables()) {
    all.push_back({"common dialog mode " + std::to_string(mode), table});
  }
  // Two modes, two system families and ten sizes give 40 tables here.
  for (const int mode : {13, 15}) {
    for (const bool vista : {false, true}) {
      for (int size = 2; size <= 20; size += 2) {
        all.push_back({"common dialog mode " + std::to_string(mode) + " SIZE " +
                           std::to_string(size) + (vista ? " Vista family" : " other systems"),
                       ProfileListLayoutTable(mode, size, vista)});
      }
    }
  }
  all.push_back({"common dialog mode 11 (empty)", EmptyTable()});
  return all;
}

}  // namespace velmora::dialogs
