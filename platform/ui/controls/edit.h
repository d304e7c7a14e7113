// A single-line edit box as on any desktop: typed text with a caret and a selection, an optional
// password mask and length limit; EN_CHANGE to the parent on every change. Its text is its window
// text.
//
// Keys: characters (WM_CHAR) replace the selection, Backspace (WM_CHAR 8) and Delete remove it or
// one character, Left/Right/Home/End move the caret (with Shift they select), Ctrl+A selects
// all. The focus arriving by keyboard or from the program (Tab, a dialog opening) selects the
// whole text, so typing replaces it; a press places the caret.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls/control.h"
#include "platform/ui/controls/edit_text.h"

namespace velmora::platform {

class EditControl : public Control {
 public:
  ~EditControl() override { Destroy(); }
  // Replaces the text (cut to the limit); the caret goes to its end.
  void SetText(const std::string& text);
  std::string text() const;
  // 0 shows the text itself; any other character is shown once per typed character.
  void SetPasswordChar(char32_t mask);
  // At most this many characters (code points); 0 for no limit. Longer text set in code is cut.
  void SetLimitText(size_t max_chars);
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  void SetDigitsOnly(bool digits_only) { rules_.digits_only = digits_only; }
  // What the box shows (the mask in place of a password).
  std::string DisplayText() const;

  // Selection in code points, from `anchor` to `caret` (clamped); equal values place the caret.
  void SetSel(size_t anchor, size_t caret);
  void SelectAll();
  size_t selection_start() const { return text_.selection_start(); }
  size_t selection_end() const { return text_.selection_end(); }
  size_t caret() const { return text_.caret(); }
  size_t length() const { return text_.size(); }

 protected:
  void Paint(Canvas& canvas) override;
  LResult OnMessage(uint32_t message, WParam w, LParam l) override;
  // A typed character (WM_CHAR, Backspace as VK_BACK); true when the text changed.
  virtual bool TypeChar(char32_t ch);
  // A key press (WM_KEYDOWN); true when it was handled.
  virtual bool OnKeyDown(uint32_t vk);
  // The focus arrived: by default the whole text is selected, unless a press on the box brought
  // it (the press places the caret).
  virtual void OnFocusGained(bool by_press);
  // The text, selection and caret, inside `inner`, centred when `centred` and it fits.
  void PaintText(Canvas& canvas, const Rect& inner, bool centred);
  // The caret position nearest to x (client coordinates) as last painted.
  size_t PositionAt(int x) const;
  // After a change of text made here: the window text, a repaint and EN_CHANGE.
  void TextChanged();
  bool read_only() const { return read_only_; }

 private:
  // Takes a text set from outside (SetWindowText) as the current one.
  void FollowWindowText();
  // The x offset of each caret position from the text's left edge.
  std::vector<int> CaretOffsets(const std::string& shown) const;

  EditText text_;
  EditText::Rules rules_;
  char32_t mask_ = 0;
  bool read_only_ = false;
  bool focus_by_press_ = false;
  // Where the text's left edge was last painted (client x), and how far it is scrolled.
  int text_left_ = 0;
  int scroll_ = 0;
};

}  // namespace velmora::platform
