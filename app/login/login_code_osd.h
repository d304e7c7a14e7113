// The small keep-above window that shows the receiver's login code in large letters at the
// top-left corner of the screen, with no taskbar entry. A click hides it; the next Hide (the
// main window's ten-second timer) or Show destroys it.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace velmora::app {

class LoginCodeOsd final : public platform::Window {
 public:
  static constexpr const char* kClassName = "r5mxosdcls";
  // The name desktop window lists show for it.
  static constexpr const char* kTitle = "Velmora3 Login Code";
  static constexpr int kHeight = 58;
  static constexpr int kNarrowScreenWidth = 800;
  static constexpr int kNarrowWidth = 340;
  static constexpr int kWideWidth = 440;
  static constexpr uintptr_t kRepaintTimer = 999;
  static constexpr uint32_t kRepaintMs = 50;

  LoginCodeOsd() = default;
  ~LoginCodeOsd() override = default;

  // Replaces any window shown before. False when the window cannot be made (then the thread's
  // waiting messages are dispatched and nothing is shown).
  bool Show(const std::string& code);
  // Destroys the window, if there is one.
  void Hide();
  const std::string& code() const { return code_; }

 protected:
  platform::LResult WindowProc(uint32_t message, platform::WParam w, platform::LParam l) override;

 private:
  void OnPaint();

  std::string code_;
};

}  // namespace velmora::app
