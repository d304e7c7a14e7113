// A tooltip: a small popup with the text of the tool under the mouse, shown after the mouse has
// rested on the tool for a moment and hidden when it moves off or presses. The tool window
// relays its mouse messages (RelayEvent), as the program's buttons do.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace velmora::platform {

class Tooltip : public Window {
 public:
  static constexpr uint32_t kInitialDelayMs = 500;
  static constexpr uintptr_t kShowTimer = 1;

  ~Tooltip() override { Destroy(); }
  // A hidden popup owned by `owner`'s top-level window.
  bool CreateTooltip(Hwnd owner);
  // `rect` in the client coordinates of `tool_window`.
  void AddTool(Hwnd tool_window, int tool_id, const Rect& rect, const std::string& text);
  bool HasTool(int tool_id) const;
  void UpdateTipText(int tool_id, const std::string& text);
  void Activate(bool active);
  bool active() const { return active_; }
  void RelayEvent(const Message& m);
  // The text shown now; empty while hidden.
  std::string ShownText() const;

  LResult WindowProc(uint32_t message, WParam w, LParam l) override;

 private:
  struct Tool {
    Hwnd window;
    int id;
    Rect rect;
    std::string text;
  };
  void Show(const Tool& tool, Point screen);
  void Hide();

  std::vector<Tool> tools_;
  bool active_ = true;
  int pending_ = -1;  // index of the tool waiting for the delay
  Point pending_at_;
  std::string shown_;
};

}  // namespace velmora::platform
