#include "platform/ui/controls/ip_address.h"

#include <string>

#include "platform/ui/system_colors.h"
#include "platform/ui/user.h"

namespace velmora::platform {

class IpAddressControl::Field : public EditControl {
 public:
  Field(IpAddressControl& owner, int index) : owner_(owner), index_(index) {}
  ~Field() override { Destroy(); }

 protected:
  bool TypeChar(char32_t ch) override {
    if (ch == '.') {
      if (!text().empty())
        owner_.FocusField(index_ + 1);
      return false;
    }
    const bool changed = EditControl::TypeChar(ch);
    if (changed && text().size() == 3 && ch != VK_BACK)
      owner_.FocusField(index_ + 1);
    return changed;
  }
  LResult OnMessage(uint32_t message, WParam w, LParam l) override {
    if (message == WM_KILLFOCUS && !text().empty() && std::stoi(text()) > 255)
      SetText("255");
    return EditControl::OnMessage(message, w, l);
  }
  void Paint(Canvas& c) override {
    const Rect r = Client();
    c.FillRect(r, system_colors::kWindow);
    TextFormat f;
    f.horizontal = f.vertical = TextAlign::kCenter;
    DrawText(c, text(), font(), system_colors::kWindowText, r, f);
  }

 private:
  IpAddressControl& owner_;
  int index_;
};

IpAddressControl::IpAddressControl() = default;

IpAddressControl::~IpAddressControl() {
  for (auto& f : fields_)
    f.reset();
  Destroy();
}

bool IpAddressControl::CreateAddress(Hwnd parent, int id, const Rect& rect, uint32_t style) {
  if (!CreateControl(parent, id, rect, style))
    return false;
  for (int i = 0; i < 4; ++i) {
    fields_[static_cast<size_t>(i)] = std::make_unique<Field>(*this, i);
    Field& f = *fields_[static_cast<size_t>(i)];
    if (!f.CreateControl(hwnd(), i, FieldRect(i, rect.Width(), rect.Height())))
      return false;
    f.SetDigitsOnly(true);
    f.SetLimitText(3);
  }
  return true;
}

Hwnd IpAddressControl::field(int index) const {
  return index >= 0 && index < 4 && fields_[static_cast<size_t>(index)]
             ? fields_[static_cast<size_t>(index)]->hwnd()
             : Hwnd{};
}

int IpAddressControl::GetAddress(std::array<uint8_t, 4>& out) const {
  int filled = 0;
  for (size_t i = 0; i < 4; ++i) {
    const std::string t = fields_[i] ? fields_[i]->text() : std::string();
    out[i] = t.empty() ? 0 : static_cast<uint8_t>(std::min(255, std::stoi(t)));
    if (!t.empty())
      ++filled;
  }
  return filled;
}

void IpAddressControl::SetAddress(const std::array<uint8_t, 4>& value) {
  for (size_t i = 0; i < 4; ++i) {
    if (fields_[i])
      fields_[i]->SetText(std::to_string(value[i]));
  }
}

void IpAddressControl::ClearAddress() {
  for (auto& f : fields_) {
    if (f)
      f->SetText("");
  }
}

bool IpAddressControl::IsBlank() const {
  std::array<uint8_t, 4> ignored;
  return GetAddress(ignored) == 0;
}

void IpAddressControl::FocusField(int index) {
  if (index >= 0 && index < 4)
    SetFocus(field(index));
}

Rect IpAddressControl::FieldRect(int index, int width, int height) {
  const int field_width = (width - 2) / 4;
  return Rect::FromXywh(1 + index * field_width + 2, 1, field_width - 6, height - 2);
}

LResult IpAddressControl::OnMessage(uint32_t message, WParam w, LParam l) {
  if (message == WM_SIZE) {
    // The fields follow the control's size.
    for (int i = 0; i < 4; ++i) {
      if (Hwnd f = field(i))
        MoveWindow(f, FieldRect(i, LowWordSigned(l), HighWordSigned(l)));
    }
    return 0;
  }
  if (message == WM_LBUTTONDOWN) {
    // A press between the fields goes to the nearest one.
    const int field_width = std::max(1, (Client().Width() - 2) / 4);
    FocusField(std::clamp(PointFromLParam(l).x / field_width, 0, 3));
    return 0;
  }
  return DefWindowProc(message, w, l);
}

void IpAddressControl::Paint(Canvas& c) {
  const Rect r = Client();
  c.FillRect(r, IsWindowEnabled(hwnd()) ? system_colors::kWindow : system_colors::kButtonFace);
  c.DrawRect(r, system_colors::kFrame);
  const int field_width = (r.Width() - 2) / 4;
  TextFormat f;
  f.horizontal = f.vertical = TextAlign::kCenter;
  for (int i = 1; i < 4; ++i) {
    const int x = 1 + i * field_width;
    DrawText(c, ".", font(), system_colors::kWindowText, {x - 4, r.top, x + 2, r.bottom}, f);
  }
}

}  // namespace velmora::platform
