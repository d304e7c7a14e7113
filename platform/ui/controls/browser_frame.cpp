/*
 * Stores each address given to Navigate as the current one, adds it to a history that keeps
 * repeats, and draws the current one as wrapped grey text in a frame.
 */
#include "platform/ui/controls/browser_frame.h"

#include "platform/ui/system_colors.h"

namespace velmora::platform {

void BrowserFrame::Navigate(const std::string& url) {
  location_ = url;
  history_.push_back(url);
  Repaint();
}

void BrowserFrame::Paint(Canvas& c) {
  const Rect r = Client();
  c.FillRect(r, system_colors::kWindow);
  c.DrawRect(r, system_colors::kFrame);
  TextFormat f;
  f.wrap = true;
  f.ellipsis = true;
  DrawText(c, location_, font(), system_colors::kGrayText,
           {r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, f);
}

}  // namespace velmora::platform
