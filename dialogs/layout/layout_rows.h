// Compact row form in which the tables are written down, turned into records on first use.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "dialogs/layout/skin_layout_record.h"

namespace velmora::dialogs {

namespace layout_rows {

struct Row {
  int32_t id;
  const char* name;
  std::string_view cls;
  int32_t x, y, width, height;
  int32_t bitmap, frames;
  const char* caption;
  int32_t tooltip;
  int32_t visible;
};

inline constexpr std::string_view kImage = skin_element_class::kImage;
inline constexpr std::string_view kText = skin_element_class::kText;
inline constexpr std::string_view kButton = skin_element_class::kButton;
inline constexpr std::string_view kList = skin_element_class::kListControl;
inline constexpr std::string_view kCombo = skin_element_class::kCombo;
inline constexpr std::string_view kEdit = skin_element_class::kEdit;
inline constexpr std::string_view kIp = skin_element_class::kIpController;
inline constexpr std::string_view kBrowser = skin_element_class::kBrowser;

struct ModeRows {
  int mode;
  std::vector<Row> rows;
};

const std::vector<Row>& MainWindowRowsA();
const std::vector<Row>& MainWindowRowsB();
const std::vector<ModeRows>& CommonDlgModeRows();

// Records of the rows followed by the end record.
std::vector<SkinLayoutRecord> ToTable(const std::vector<Row>& rows);

}  // namespace layout_rows

}  // namespace velmora::dialogs
