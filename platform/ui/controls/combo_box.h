// A drop-down list: shows the selected entry; a click opens the list below it in a popup, a
// click on an entry selects it and sends CBN_SELCHANGE. Up and Down change the selection too.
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

 protected:
  void Paint(Canvas& canvas) override;
  LResult OnMessage(uint32_t message, WParam w, LParam l) override;

 private:
  class DropList;
  friend class DropList;
  void ChooseFromList(int index);

  std::vector<std::string> items_;
  int selected_ = -1;
  std::unique_ptr<DropList> drop_;
};

}  // namespace velmora::platform
