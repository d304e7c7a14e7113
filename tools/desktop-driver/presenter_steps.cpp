/*
 * Walks the main program's windows by finding each one on the X display, looking up the wanted
 * element in a layout table and clicking its centre. The steps that return text give an empty one
 * for success, otherwise what was missing. LogInThroughDialogs chains them in a fixed order:
 * ServerListAfterWifiStep, the server list, then the login dialog. A click itself proves nothing;
 * its effect shows only when a later wait sees a window appear or go.
 */
#include "tools/desktop-driver/presenter_steps.h"

#include <thread>

#include "skin/menu/gradient_menu.h"
#include "tools/desktop-driver/skin_places.h"

using velmora::dialogs::CommonDlgLayoutTable;

namespace velmora::desktop_driver {

std::string ClickInDialog(XDesktopDriver& desk, const std::string& title, int mode, int ctrl_id,
                          std::chrono::milliseconds wait) {
  const auto dialog = desk.WaitForTopLevel(title, wait);
  if (!dialog)
    return "no window titled \"" + title + "\"";
  // The place comes from the rectangle the wait returned, so a dialog that moves before the click
  // is missed.
  const auto at = ElementCentre(CommonDlgLayoutTable(mode, 0, 0), ctrl_id, dialog->rect);
  if (!at)
    return "the table of mode " + std::to_string(mode) + " has no element " +
           std::to_string(ctrl_id);
  desk.Click(*at);
  return {};
}

std::string ClickInMainWindow(XDesktopDriver& desk, int ctrl_id) {
  const auto window = desk.WaitForTopLevel(kMainWindowTitle, std::chrono::seconds(10));
  if (!window)
    return "no main window";
  const auto at = ElementCentre(MainWindowTableFor(window->rect), ctrl_id, window->rect);
  if (!at)
    return "the main window's table has no element " + std::to_string(ctrl_id);
  desk.Click(*at);
  return {};
}

std::string ClickMenuRow(XDesktopDriver& desk, size_t depth, const MenuRows& rows, size_t index,
                         std::chrono::milliseconds wait) {
  // Menus open over the one they come from: the list runs from the top menu to the deepest.
  const auto menus = desk.WaitForTopLevelsOfClass(CGradientMenu::kWindowClass, depth + 1, wait);
  // On a timeout the wait returns the menus it has. For depth 1 it asks for two; with only one
  // open, menus[1] would be out of range.
  if (menus.size() <= depth)
    return "no menu open at depth " + std::to_string(depth);
  const platform::Rect popup = menus[depth].rect;
  // Row places are summed from the row heights, so with other rows than the caller expects the
  // click would land on a different entry.
  if (popup.Height() != rows.PopupHeight())
    return "the menu is " + std::to_string(popup.Height()) + " pixels high, its rows make " +
           std::to_string(rows.PopupHeight());
  const auto row = rows.RowOnScreen(popup, index);
  if (!row)
    return "the menu has no row " + std::to_string(index);
  desk.Click({row->left + row->Width() / 2, row->top + row->Height() / 2});
  return {};
}

std::optional<TopLevel> ServerListAfterWifiStep(XDesktopDriver& desk,
                                                std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (auto list = desk.FindTopLevel(kServerListTitle))
      return list;
    if (desk.FindTopLevel(kWifiWarningTitle)) {
      // The returned text is not used: if the dialog went before the click, the next pass simply
      // looks again.
      ClickInDialog(desk, kWifiWarningTitle, kWifiWarningMode, kWifiWarningOk);
      // Without this wait the next pass could find the same dialog still closing and click a
      // second time, on whatever is then beneath it.
      desk.WaitUntilGone(kWifiWarningTitle, std::chrono::seconds(5));
    } else if (desk.FindTopLevel(kAccessPointsTitle)) {
      ClickInDialog(desk, kAccessPointsTitle, kAccessPointsMode, kAccessPointsSkip);
      desk.WaitUntilGone(kAccessPointsTitle, std::chrono::seconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

std::string LogInThroughDialogs(XDesktopDriver& desk, const std::string& code,
                                std::chrono::milliseconds wait) {
  // `wait` applies to each step anew, so the whole login may take several times as long.
  if (!ServerListAfterWifiStep(desk, wait))
    return "no server list after the Wi-Fi step";
  if (auto error = ClickInDialog(desk, kServerListTitle, kServerListMode, kServerListOk, wait);
      !error.empty())
    return error;
  // The click puts the input focus into the code field; TypeText sends keys to whatever has the
  // focus.
  if (auto error = ClickInDialog(desk, kLoginTitle, kLoginMode, kLoginCodeEdit, wait);
      !error.empty())
    return error;
  if (!desk.TypeText(code))
    return "the login code cannot be typed on this display";
  if (auto error = ClickInDialog(desk, kLoginTitle, kLoginMode, kLoginOk); !error.empty())
    return error;
  if (!desk.WaitUntilGone(kLoginTitle, wait))
    return "the login dialog stayed open";
  return {};
}

}  // namespace velmora::desktop_driver
