// Base of the native controls drawn by this layer: a child window that paints through one
// Paint function (also used to print it into another canvas) and reports to its parent.
#pragma once

#include "platform/gfx/canvas.h"
#include "platform/gfx/text.h"
#include "platform/ui/user.h"
#include "platform/ui/window.h"

namespace velmora::platform {

// The header of a WM_NOTIFY; lParam points at it (or at a larger record that starts with it).
struct NotifyHeader {
  Hwnd from;
  uintptr_t id = 0;
  int code = 0;
};

class Control : public Window {
 public:
  // The font controls use unless told otherwise.
  static FontSpec DefaultFont() { return {"Microsoft Sans Serif", 13}; }

  bool CreateControl(Hwnd parent, int id, const Rect& rect, uint32_t style = 0);
  void SetFont(const FontSpec& font);
  const FontSpec& font() const { return font_; }
  int id() const;

  LResult WindowProc(uint32_t message, WParam w, LParam l) override;

 protected:
  // Draws the whole client area.
  virtual void Paint(Canvas& canvas) = 0;
  // Messages other than painting; the default processing unless overridden.
  virtual LResult OnMessage(uint32_t message, WParam w, LParam l) {
    return DefWindowProc(message, w, l);
  }
  // WM_COMMAND (id, code) to the parent, sent.
  void NotifyCommand(uint16_t code);
  // WM_NOTIFY to the parent, sent; `header` is filled with this control's handle and id.
  LResult NotifyParent(NotifyHeader& header, int code);
  void Repaint() { InvalidateRect(hwnd(), nullptr, true); }
  Rect Client() const;

 private:
  FontSpec font_ = DefaultFont();
};

}  // namespace velmora::platform
