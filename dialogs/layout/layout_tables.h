// The compiled-in layout tables of the main window and of the common dialog, and the rule that
// picks one. Every table ends with its end record (id 0); walks stop there.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "dialogs/layout/skin_layout_record.h"

namespace velmora::dialogs {

using SkinLayoutTable = std::span<const SkinLayoutRecord>;

// Most element records of any table, and the working buffers the two dialogs copy a table into
// (records, end record included).
inline constexpr std::size_t kMaxLayoutTableElements = 43;
inline constexpr std::size_t kCommonDlgLayoutBufferRecords = 40;
inline constexpr std::size_t kMainWindowLayoutBufferRecords = 50;

// Table A (compact 320 x 86 window) when large_ui is false, else table B (640 x 172).
SkinLayoutTable MainWindowLayoutTable(bool large_ui);

// The table of a common-dialog mode, or an empty span for a mode without one. The profile-list
// modes 13 and 15 pick by the layout size (SIZE: 2, 4, ..., 20; anything else has no table) and
// the Windows family of os_version_code (16, 17, 18: the Vista family).
SkinLayoutTable CommonDlgLayoutTable(int mode, int layout_size, int os_version_code);

// Copies the mode's whole table, end record included, into buffer and returns true; returns
// false (buffer emptied) for a mode without a table.
bool SelectLayoutTable(int mode, int layout_size, int os_version_code,
                       std::vector<SkinLayoutRecord>& buffer);

// Every table with a label saying whom it serves, the empty table (mode 11) last.
struct LabelledLayoutTable {
  std::string label;
  SkinLayoutTable table;
};
std::vector<LabelledLayoutTable> AllSkinLayoutTables();

// True for the Windows version codes of the Vista family.
bool IsVistaFamily(int os_version_code);

}  // namespace velmora::dialogs
