// The tooltip of a skin button: a small popup that shows one text for one tool rectangle after
// the mouse has rested on it, and hides when the mouse leaves the rectangle, presses, or the
// tooltip is deactivated. Mouse messages reach it through RelayEvent.
#pragma once

#include <string>

#include "platform/ui/window.h"

class SkinTooltip : public velmora::platform::Window {
 public:
  static constexpr uint32_t kInitialDelayMs = 500;
  static constexpr uint32_t kAutoPopMs = 5000;
  static constexpr uint32_t kTrackMs = 100;

  ~SkinTooltip() override;

  // Creates the hidden, inactive popup for tools of `tool_window`.
  bool CreateFor(velmora::platform::Hwnd tool_window);
  void Activate(bool active);
  bool IsActive() const { return active_; }
  bool HasTool() const { return has_tool_; }
  // The one tool: a rectangle in the tool window's client coordinates.
  void AddTool(const velmora::platform::Rect& client_rect);
  void UpdateTipText(const std::string& text);
  const std::string& text() const { return text_; }
  // Mouse messages of the tool window: a move starts the wait, anything else hides the tip.
  void RelayEvent(const velmora::platform::Message& message);
  bool IsShowing() const;

 protected:
  velmora::platform::LResult WindowProc(uint32_t message, velmora::platform::WParam w,
                                        velmora::platform::LParam l) override;

 private:
  enum TimerId : uintptr_t { kShowTimer = 1, kPopTimer = 2, kTrackTimer = 3 };
  bool CursorOnTool() const;
  void Show();
  void Hide();
  void Paint();

  velmora::platform::Hwnd tool_window_;
  velmora::platform::Rect tool_rect_;
  std::string text_;
  bool active_ = false;
  bool has_tool_ = false;
};
