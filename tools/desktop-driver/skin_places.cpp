/*
 * Turns layout records and menu row lists into screen rectangles, so that a driver can click
 * elements without asking the program. Table offsets are relative to the window's top left corner,
 * and the caller passes the window's current rectangle. MenuRows adds up row heights from the top
 * frame down, and its total height lets a caller check that the rows match the open popup.
 */
#include "tools/desktop-driver/skin_places.h"

#include "skin/menu/gradient_menu.h"
#include "skin/menu/menu_toolbar.h"

using velmora::dialogs::MainWindowLayoutTable;
using velmora::dialogs::SkinLayoutRecord;
using velmora::dialogs::SkinLayoutTable;

namespace velmora::desktop_driver {

std::optional<platform::Rect> ElementOnScreen(SkinLayoutTable table, int ctrl_id,
                                              const platform::Rect& window) {
  for (const SkinLayoutRecord& record : table) {
    if (record.IsEnd())
      break;
    // The first record with the id wins if a table repeats one.
    if (record.m_nCtrlID == ctrl_id)
      return platform::Rect::FromXywh(window.left + record.m_nX, window.top + record.m_nY,
                                      record.m_nWidth, record.m_nHeight);
  }
  return std::nullopt;
}

std::optional<platform::Point> ElementCentre(SkinLayoutTable table, int ctrl_id,
                                             const platform::Rect& window) {
  const auto rect = ElementOnScreen(table, ctrl_id, window);
  if (!rect)
    return std::nullopt;
  return platform::Point{rect->left + rect->Width() / 2, rect->top + rect->Height() / 2};
}

SkinLayoutTable MainWindowTableFor(const platform::Rect& window) {
  const SkinLayoutTable compact = MainWindowLayoutTable(false);
  // The compact table's first record gives the compact window's width: a window of exactly that
  // width gets the compact table, any wider one the large table.
  return window.Width() > compact.front().m_nWidth ? MainWindowLayoutTable(true) : compact;
}

namespace {

int RowHeight(bool separator) {
  return separator ? MenuToolBar::kSeparatorHeight : MenuToolBar::RowHeight();
}

}  // namespace

int MenuRows::PopupHeight() const {
  // The frame counts twice, above and below the rows; with no rows the height is the two frames
  // alone.
  int height = 2 * CGradientMenu::kFrame;
  for (bool separator : separators)
    height += RowHeight(separator);
  return height;
}

std::optional<platform::Rect> MenuRows::RowOnScreen(const platform::Rect& popup,
                                                    size_t index) const {
  if (index >= separators.size())
    return std::nullopt;
  // For index 2 after an item and a separator, top is the popup's top plus the frame, one item
  // height and one separator height.
  int top = popup.top + CGradientMenu::kFrame;
  for (size_t i = 0; i < index; ++i)
    top += RowHeight(separators[i]);
  // Every row is as wide as the bar, which fills the popup inside its frame and band.
  const int left = popup.left + CGradientMenu::kFrame + band_width;
  return platform::Rect{left, top, popup.right - CGradientMenu::kFrame,
                        top + RowHeight(separators[index])};
}

}  // namespace velmora::desktop_driver
