// A drop-down list: shows the selected entry; a click opens the list below it in a popup, a
// click on an entry selects it and sends CBN_SELCHANGE. Up and Down change the selection too.
// An editable combo box also takes typed text (CBN_EDITUPDATE, then CBN_EDITCHANGE); its text
// is then what was typed or the entry chosen last. The text is also the window text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/control.h"

namespace velmora::platform {

class ComboBox : public Control {
 public:
  ComboBox();
  ~ComboBox() override;
  int AddString(const std::string& text);
  void ResetContent();
  int GetCount() const { return static_cast<int>(items_.size()); }
  // -1 for none; an index outside the list selects nothing and returns -1 (CB_ERR).
  int SetCurSel(int index);
  int GetCurSel() const { return selected_; }
  std::string GetLBText(int index) const;
  // Selects the first entry with exactly this text; its index or -1.
  int SelectString(const std::string& text);
  bool IsDroppedDown() const;
  void ShowDropDown(bool show);
  void SetEditable(bool editable);
  bool editable() const { return editable_; }
  // The text the box shows: the typed text when editable, else the selected entry's.
  std::string GetText() const;
  void SetEditText(const std::string& text);

 protected:
  void Paint(Canvas& canvas) override;
  LResult OnMessage(uint32_t message, WParam w, LParam l) override;

 private:
  class DropList;
  friend class DropList;
  void ChooseFromList(int index);
  void TypeChar(char32_t ch);
  // Keeps the edit text (and the window text) on the selected entry.
  void FollowSelection();

  std::vector<std::string> items_;
  int selected_ = -1;
  bool editable_ = false;
  std::string edit_text_;
  std::unique_ptr<DropList> drop_;
};

}  // namespace velmora::platform
