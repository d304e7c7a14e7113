// A backend without a display: top-level windows are memory surfaces, input is injected by the
// caller in screen coordinates, and any window can be saved as PNG.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/backend.h"

namespace velmora::platform {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(Size screen = {1280, 720});

  // Input as the user would give it; delivered to the attached window system.
  void MouseMove(Point screen);
  void MouseDown(Point screen, MouseButton button = MouseButton::kLeft);
  void MouseUp(Point screen, MouseButton button = MouseButton::kLeft);
  void Click(Point screen);
  void KeyDown(uint32_t vk, Modifiers modifiers = {});
  void KeyUp(uint32_t vk, Modifiers modifiers = {});
  // Types UTF-8 text as WM_CHAR messages.
  void TypeText(const std::string& utf8);
  // Another program takes the activation.
  void ActivateOtherProgram();
  void ChangeScreenSize(Size screen);

  // What the screen shows of the window: its presented pixels, shape applied (outside the shape
  // transparent). Empty for an unknown window.
  Surface Snapshot(Hwnd hwnd);
  bool SavePng(Hwnd hwnd, const std::string& path);
  // Backend-side state of a top-level window, for tests.
  struct WindowState {
    std::string title;
    Rect rect;
    bool visible = false;
    bool minimized = false;
    bool keep_above = false;
    uint8_t opacity = 255;
    uint32_t ex_style = 0;
    std::optional<Region> shape;
    int present_count = 0;
    Size icon_size;  // of the last icon set; 0 x 0 without one
    WindowRole role = WindowRole::kApplication;
    Hwnd owner;
  };
  std::optional<WindowState> State(Hwnd hwnd);

  void Attach(WindowSystem* system) override;
  void Detach() override;
  Rect ScreenRect() override;
  void CreateTopLevel(Hwnd hwnd, const TopLevelInfo& info) override;
  void DestroyTopLevel(Hwnd hwnd) override;
  void SetVisible(Hwnd hwnd, bool visible, bool activate) override;
  void SetMinimized(Hwnd hwnd, bool minimized) override;
  void SetBounds(Hwnd hwnd, const Rect& screen_rect) override;
  void SetTitle(Hwnd hwnd, const std::string& title) override;
  void Raise(Hwnd hwnd) override;
  void SetShape(Hwnd hwnd, const std::optional<Region>& region) override;
  void SetOpacity(Hwnd hwnd, uint8_t alpha) override;
  void SetKeepAbove(Hwnd hwnd, bool above) override;
  void Present(Hwnd hwnd, const Surface& surface, const Rect& dirty) override;
  void SetPointerGrab(Hwnd hwnd, bool grab) override;
  void SetCursor(PointerShape shape) override;
  void SetIcon(Hwnd hwnd, const Surface& icon) override;
  PointerShape cursor();
  void SetExStyle(Hwnd hwnd, uint32_t ex_style) override;
  // Bells are recorded, not sounded.
  struct BellRecord {
    int frequency_hz;
    int duration_ms;
  };
  void Bell(int frequency_hz, int duration_ms) override;
  std::vector<BellRecord> bells();

 private:
  struct Entry {
    WindowState state;
    Surface shown;
  };
  std::mutex mutex_;
  WindowSystem* system_ = nullptr;
  Size screen_;
  PointerShape cursor_ = PointerShape::kArrow;
  std::map<Hwnd, Entry> windows_;
  std::vector<BellRecord> bells_;
};

}  // namespace velmora::platform
