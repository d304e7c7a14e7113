/*
 * Joins four small edit boxes into one address box. Each Field watches its own characters and keys
 * and asks its owner to move the focus through FocusField, which gives focus first and then
 * adjusts the caret or a flag. The values live in the fields' texts alone; GetAddress and
 * SetAddress convert them on demand. FieldRect and Paint share one slot width, so the dots fall in
 * the gaps between fields.
 */
#include "platform/ui/controls/ip_address.h"

#include <string>

#include "platform/ui/system_colors.h"
#include "platform/ui/user.h"

namespace velmora::platform {
namespace {

constexpr size_t kPartDigits = 3;
constexpr int kHighestPart = 255;

// The part's number; anything above 255 (or not a number) reads as 256.
int PartValue(const std::string& text) {
  int value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9')
      return kHighestPart + 1;
    // Stopping at 256 keeps long text from overflowing, and once reached it stays: "999" goes 9,
    // 99, 256. Empty text never enters the loop and reads as 0.
    value = std::min(kHighestPart + 1, value * 10 + (ch - '0'));
  }
  return value;
}

}  // namespace

class IpAddressControl::Field : public EditControl {
 public:
  Field(IpAddressControl& owner, int index) : owner_(owner), index_(index) {}
  // Destroyed here, while the object is still a Field, so virtual calls made meanwhile reach its
  // overrides.
  ~Field() override { Destroy(); }
  // The focus arrived by the automatic move after a full part: a '.' typed next is ignored.
  void SetAutoAdvanced() { auto_advanced_ = true; }

 protected:
  bool TypeChar(char32_t ch) override {
    // Read and cleared before the character is examined, so the flag covers one character at most.
    const bool after_auto_advance = auto_advanced_;
    auto_advanced_ = false;
    if (ch == '.') {
      // A '.' in an empty part does nothing, so a doubled '.' does not skip an empty part. In the
      // last part index_ + 1 is 4, which FocusField ignores.
      if (!after_auto_advance && length() > 0)
        owner_.FocusField(index_ + 1);
      return false;
    }
    // Only with nothing to delete on the left and no selection; otherwise the base class does the
    // deleting. The character is not passed on, so the previous part keeps its text.
    if (ch == VK_BACK && caret() == 0 && selection_start() == selection_end()) {
      owner_.FocusField(index_ - 1, Entry::kCaretAtEnd);
      return false;
    }
    const bool changed = EditControl::TypeChar(ch);
    // Only noted here; OnMessage makes the move once the base class has finished with the
    // character. The caret must be at the end too, so a digit typed in the middle of a part stays
    // there.
    advance_pending_ = changed && length() == kPartDigits && caret() == kPartDigits;
    return changed;
  }
  bool OnKeyDown(uint32_t vk) override {
    auto_advanced_ = false;
    // With Shift held or a selection present, the arrows keep their usual meaning inside the part.
    const bool plain = !IsKeyDown(VK_SHIFT) && selection_start() == selection_end();
    if (plain && vk == VK_LEFT && caret() == 0 && index_ > 0) {
      owner_.FocusField(index_ - 1, Entry::kCaretAtEnd);
      return true;
    }
    if (plain && vk == VK_RIGHT && caret() == length() && index_ < 3) {
      owner_.FocusField(index_ + 1, Entry::kCaretAtStart);
      return true;
    }
    return EditControl::OnKeyDown(vk);
  }
  LResult OnMessage(uint32_t message, WParam w, LParam l) override {
    switch (message) {
      case WM_CHAR: {
        advance_pending_ = false;
        const LResult result = EditControl::OnMessage(message, w, l);
        // A part just filled moves on by itself.
        if (advance_pending_)
          owner_.FocusField(index_ + 1, Entry::kAutoAdvance);
        advance_pending_ = false;
        return result;
      }
      case WM_LBUTTONDOWN:
        // A press that brings the focus selects the part too: what is typed replaces it.
        if (GetFocus() != hwnd()) {
          SetFocus(hwnd());
          return 0;
        }
        return EditControl::OnMessage(message, w, l);
      case WM_KILLFOCUS:
        auto_advanced_ = false;
        // "300" becomes "255"; an empty part reads as 0 and stays empty.
        if (PartValue(text()) > kHighestPart)
          SetText(std::to_string(kHighestPart));
        return EditControl::OnMessage(message, w, l);
      default:
        return EditControl::OnMessage(message, w, l);
    }
  }
  void Paint(Canvas& c) override {
    const Rect r = Client();
    c.FillRect(r, system_colors::kWindow);
    PaintText(c, r, true);
  }

 private:
  IpAddressControl& owner_;
  int index_;
  bool auto_advanced_ = false;
  bool advance_pending_ = false;
};

IpAddressControl::IpAddressControl() = default;

IpAddressControl::~IpAddressControl() {
  // The fields go first: each holds a reference to this control, and its window is a child of this
  // one.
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
    // The field's index is also its child id. If creation fails here, the fields made so far stay
    // in fields_ until the destructor.
    if (!f.CreateControl(hwnd(), i, FieldRect(i, rect.Width(), rect.Height())))
      return false;
    f.SetDigitsOnly(true);
    f.SetLimitText(kPartDigits);
  }
  return true;
}

IpAddressControl::Field* IpAddressControl::FieldAt(int index) const {
  return index >= 0 && index < 4 ? fields_[static_cast<size_t>(index)].get() : nullptr;
}

Hwnd IpAddressControl::field(int index) const {
  const Field* f = FieldAt(index);
  return f ? f->hwnd() : Hwnd{};
}

int IpAddressControl::GetAddress(std::array<uint8_t, 4>& out) const {
  int filled = 0;
  for (size_t i = 0; i < 4; ++i) {
    const std::string t = fields_[i] ? fields_[i]->text() : std::string();
    // A part still being typed may hold "300"; it is reported as 255, since a plain cast of 256
    // would wrap to 0.
    out[i] = static_cast<uint8_t>(std::min(kHighestPart, PartValue(t)));
    if (!t.empty())
      ++filled;
  }
  return filled;
}

void IpAddressControl::SetAddress(const std::array<uint8_t, 4>& value) {
  // No address is shown as empty parts, ready to be typed.
  if (value == std::array<uint8_t, 4>{}) {
    ClearAddress();
    return;
  }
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
  // Counts filled parts rather than testing values, so a typed "0" is not blank.
  return GetAddress(ignored) == 0;
}

void IpAddressControl::FocusField(int index, Entry entry) {
  // An index outside 0 to 3 is ignored, which lets callers pass index_ - 1 or index_ + 1 without
  // checking for the ends.
  Field* f = FieldAt(index);
  if (!f)
    return;
  // Must come before the switch: gaining the focus selects everything, which would override a
  // caret placed earlier.
  SetFocus(f->hwnd());  // selects the part
  switch (entry) {
    case Entry::kSelectAll:
      break;
    case Entry::kAutoAdvance:
      f->SetAutoAdvanced();
      break;
    case Entry::kCaretAtStart:
      f->SetSel(0, 0);
      break;
    case Entry::kCaretAtEnd:
      f->SetSel(f->length(), f->length());
      break;
  }
}

Rect IpAddressControl::FieldRect(int index, int width, int height) {
  // At width 202 a slot is 50 wide: field 1 covers x 53 to 97 and field 2 starts at 103, leaving
  // 97 to 103 for the dot.
  const int field_width = (width - 2) / 4;
  return Rect::FromXywh(1 + index * field_width + 2, 1, field_width - 6, height - 2);
}

LResult IpAddressControl::OnMessage(uint32_t message, WParam w, LParam l) {
  switch (message) {
    case WM_SIZE:
      // The fields follow the control's size.
      for (int i = 0; i < 4; ++i) {
        // Before the fields are made the handle is empty and the move is skipped.
        if (Hwnd f = field(i))
          MoveWindow(f, FieldRect(i, LowWordSigned(l), HighWordSigned(l)));
      }
      return 0;
    case WM_LBUTTONDOWN: {
      // A press between the fields goes to the nearest one.
      const int field_width = std::max(1, (Client().Width() - 2) / 4);
      // With slots of 50, x 120 gives field 2; x 201 gives 4, clamped to 3. The minimum width of 1
      // above prevents a division by zero.
      FocusField(std::clamp(PointFromLParam(l).x / field_width, 0, 3));
      return 0;
    }
    case WM_SETFOCUS:
      // The control itself (reached by Tab) hands the focus to its first part.
      FocusField(0);
      return 0;
    default:
      return DefWindowProc(message, w, l);
  }
}

void IpAddressControl::Paint(Canvas& c) {
  const Rect r = Client();
  c.FillRect(r, IsWindowEnabled(hwnd()) ? system_colors::kWindow : system_colors::kButtonFace);
  c.DrawRect(r, system_colors::kFrame);
  const int field_width = (r.Width() - 2) / 4;
  TextFormat f;
  f.horizontal = f.vertical = TextAlign::kCenter;
  for (int i = 1; i < 4; ++i) {
    // The slot's left edge as in FieldRect, so the dot's box fills the gap between two fields.
    const int x = 1 + i * field_width;
    DrawText(c, ".", font(), system_colors::kWindowText, {x - 4, r.top, x + 2, r.bottom}, f);
  }
}

}  // namespace velmora::platform
