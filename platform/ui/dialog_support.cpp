/*
 * Forwards window operations to the current window system and works out the Tab order of a dialog.
 * With no current system, queries return 0 or a null handle and the other calls do nothing. For
 * Tab, the window tree is flattened into a list of stops, and the search then steps through that
 * list.
 */
#include "platform/ui/dialog_support.h"

#include <algorithm>
#include <vector>

#include "platform/ui/messages.h"
#include "platform/ui/window_system.h"

namespace velmora::platform {
namespace {

void CollectTabStops(WindowSystem& ws, Hwnd parent, std::vector<Hwnd>& out) {
  for (Hwnd child : ws.GetChildren(parent)) {
    // Skips the whole subtree: children of a hidden or disabled window cannot be reached either.
    if (!ws.IsWindowVisible(child) || !ws.IsWindowEnabled(child))
      continue;
    if (ws.GetStyle(child) & WS_TABSTOP) {
      out.push_back(child);
      continue;  // a tab stop's own parts are reached through it
    }
    CollectTabStops(ws, child, out);
  }
}

}  // namespace

uint32_t GetWindowExStyle(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetExStyle(hwnd) : 0;
}

void SetWindowExStyle(Hwnd hwnd, uint32_t ex_style) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->SetExStyle(hwnd, ex_style);
}

void BringWindowToTop(Hwnd hwnd) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->BringChildToTop(hwnd);
}

void Beep(int frequency_hz, int duration_ms) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->Bell(frequency_hz, duration_ms);
}

Hwnd GetNextDlgTabItem(Hwnd dialog, Hwnd current, bool previous) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws)
    return {};
  std::vector<Hwnd> stops;
  CollectTabStops(*ws, dialog, stops);
  if (stops.empty())
    return {};
  // The control holding the focus may be a part of a tab stop (a field of an address box).
  auto at = stops.end();
  // Climbs from the current window through its parents until one is a stop, giving up at the
  // dialog itself.
  for (Hwnd h = current; h && h != dialog && at == stops.end(); h = ws->GetParent(h))
    at = std::find(stops.begin(), stops.end(), h);
  if (at == stops.end())
    return previous ? stops.back() : stops.front();
  const size_t index = static_cast<size_t>(at - stops.begin());
  const size_t n = stops.size();
  // Adding n keeps the unsigned index from going below zero: with 3 stops, going back from 0 gives
  // 2, and going on from 2 gives 0.
  return stops[previous ? (index + n - 1) % n : (index + 1) % n];
}

}  // namespace velmora::platform
