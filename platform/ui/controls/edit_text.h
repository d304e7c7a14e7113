// The text of a single-line edit with its caret and selection, counted in code points: what
// typing, deleting and moving do, apart from any window.
#pragma once

#include <cstddef>
#include <string>

namespace velmora::platform {

class EditText {
 public:
  // What may be typed: at most `limit` code points (0: no limit), digits only when asked.
  struct Rules {
    size_t limit = 0;
    bool digits_only = false;
  };

  std::string Utf8() const;
  size_t size() const { return chars_.size(); }
  // Replaces the text; the caret goes to its end, nothing selected.
  void Set(const std::string& utf8);

  size_t caret() const { return caret_; }
  size_t selection_start() const { return caret_ < anchor_ ? caret_ : anchor_; }
  size_t selection_end() const { return caret_ < anchor_ ? anchor_ : caret_; }
  bool HasSelection() const { return caret_ != anchor_; }
  // Selects from `anchor` to `caret` (both clamped to the text); equal values only place the caret.
  void Select(size_t anchor, size_t caret);
  void SelectAll() { Select(0, size()); }

  // Each returns true when the text changed. A typed character replaces the selection; it is
  // refused, the text left alone, when the rules do not allow it.
  bool Insert(char32_t ch, const Rules& rules);
  // Deletes the selection, else the character before (Backspace) or after (Delete) the caret.
  bool Backspace();
  bool Delete();

  // Caret moves; `extend` keeps the anchor (Shift held), otherwise the selection ends. Left and
  // Right without `extend` over a selection go to its start or end.
  void Left(bool extend);
  void Right(bool extend);
  void Home(bool extend);
  void End(bool extend);

 private:
  bool DeleteSelection();
  void MoveTo(size_t position, bool extend);

  std::u32string chars_;
  size_t caret_ = 0;
  size_t anchor_ = 0;
};

}  // namespace velmora::platform
