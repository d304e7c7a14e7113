#include "tools/desktop-driver/skin_places.h"

namespace velmora::desktop_driver {

std::optional<platform::Rect> ElementOnScreen(SkinLayoutTable table, int ctrl_id,
                                              const platform::Rect& window) {
  for (const SkinLayoutRecord& record : table) {
    if (record.IsEnd())
      break;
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
  return window.Width() > compact.front().m_nWidth ? MainWindowLayoutTable(true) : compact;
}

}  // namespace velmora::desktop_driver
