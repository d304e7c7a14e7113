/*
 * Typed characters arrive as WM_CHAR at the focused field, which edits its own text, then tells
 * the control to repaint and, once full, to move the focus on. Each field holds its part as
 * decimal text, and the control has no numeric copy: SetAddress splits a value into the fields,
 * and GetAddress rebuilds it from their text. The control paints the border and dots and lays out
 * the child windows, while each field paints its own number.
 */
#include "skin/IpAddressControl.h"

#include "platform/gfx/text.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"

namespace vp = velmora::platform;

namespace {
const vp::FontSpec kFieldFont{"Microsoft Sans Serif", 12};
constexpr vp::Color kFieldBackground = 0xFFFFFFFF;
constexpr vp::Color kFieldText = 0xFF1E1E1E;
constexpr vp::Color kBorder = vp::Argb(0xFF, 0x9A, 0xA3, 0xAE);
constexpr int kDotWidth = 6;
constexpr int kMaxDigits = 3;
constexpr int kMaxOctet = 255;
}  // namespace

// Destroyed here, since by the time the base destructor runs this class's WindowProc override no
// longer applies.
IpAddressField::~IpAddressField() {
  Destroy();
}

void IpAddressField::SetText(std::string text) {
  text_ = std::move(text);
  // Before the window exists the text is only stored, and the first paint picks it up.
  if (hwnd())
    vp::InvalidateRect(hwnd(), nullptr, true);
}

void IpAddressField::Type(char32_t ch) {
  if (ch == '.' || ch == ' ') {
    // A separator in a blank field does nothing, so repeated dots cannot skip over empty fields.
    if (!text_.empty())
      control_.FocusNextField(index_);
    return;
  }
  if (ch == 0x08) {
    if (!text_.empty())
      text_.pop_back();
  } else if (ch >= '0' && ch <= '9') {
    // A full field ignores further digits until something is deleted; this also keeps the number
    // passed to std::stoi short.
    if (text_.size() >= kMaxDigits)
      return;
    text_ += static_cast<char>(ch);
    // Too large a value is cut to the maximum rather than refused: typing 9 after "29" gives 299,
    // which becomes "255".
    if (std::stoi(text_) > kMaxOctet)
      text_ = std::to_string(kMaxOctet);
  } else {
    return;
  }
  vp::InvalidateRect(hwnd(), nullptr, true);
  control_.OnFieldChanged();
  // Reached only after an accepted key. On the last field there is no next one, so the focus
  // stays.
  if (text_.size() == kMaxDigits)
    control_.FocusNextField(index_);
}

void IpAddressField::Paint() {
  vp::PaintScope paint(hwnd());
  vp::Canvas* canvas = paint.canvas();
  if (canvas == nullptr)
    return;
  const vp::Rect client = vp::GetClientRect(hwnd());
  canvas->FillRect(client, kFieldBackground);
  vp::TextFormat format;
  format.horizontal = vp::TextAlign::kCenter;
  format.vertical = vp::TextAlign::kCenter;
  vp::DrawText(*canvas, text_, kFieldFont, kFieldText, client, format);
}

vp::LResult IpAddressField::WindowProc(uint32_t message, vp::WParam w, vp::LParam l) {
  switch (message) {
    case vp::WM_PAINT:
      Paint();
      return 0;
    case vp::WM_ERASEBKGND:
      return 1;
    case vp::WM_LBUTTONDOWN:
      control_.OnFieldPressed(*this, static_cast<uint32_t>(w), vp::PointFromLParam(l));
      return 0;
    case vp::WM_CHAR:
      Type(static_cast<char32_t>(w));
      return 0;
    default:
      return DefWindowProc(message, w, l);
  }
}

IpAddressControl::~IpAddressControl() {
  // The fields go first, while the parent window and the control they refer to still exist; left
  // to member destruction, they would outlive the Destroy call below.
  for (auto& field : fields_)
    field.reset();
  Destroy();
}

bool IpAddressControl::CreateControl(vp::Hwnd parent, const vp::Rect& rect, int ctrl_id) {
  vp::CreateParams params;
  params.class_name = "SysIPAddress32";
  params.rect = rect;
  params.parent = parent;
  params.id = ctrl_id;
  params.style = vp::WS_CHILD | vp::WS_VISIBLE;
  if (!Create(params))
    return false;
  for (int i = 0; i < kFields; ++i) {
    fields_[static_cast<size_t>(i)] = std::make_unique<IpAddressField>(*this, i);
    vp::CreateParams field;
    field.class_name = "Edit";
    field.parent = hwnd();
    field.style = vp::WS_CHILD | vp::WS_VISIBLE;
    if (!fields_[static_cast<size_t>(i)]->Create(field))
      return false;
  }
  // The fields were created without a rectangle, so this gives them their first position and size.
  LayoutFields();
  return true;
}

void IpAddressControl::LayoutFields() {
  const vp::Rect client = vp::GetClientRect(hwnd());
  // Takes off the 1-pixel border on both sides and the three dot gaps. A client 122 wide leaves
  // 102, so each field is 25 wide and they start at 1, 32, 63 and 94; the 2 pixels left over stay
  // at the right.
  const int inner = client.Width() - 2 - (kFields - 1) * kDotWidth;
  const int width = inner / kFields;
  int x = 1;
  for (auto& field : fields_) {
    if (field)
      vp::MoveWindow(field->hwnd(), vp::Rect{x, 1, x + width, client.bottom - 1}, true);
    x += width + kDotWidth;
  }
}

void IpAddressControl::SetAddress(uint32_t address) {
  for (int i = 0; i < kFields; ++i) {
    // The first field takes the highest byte: 0xC0A80001 gives 192, 168, 0 and 1.
    const uint32_t octet = (address >> (8 * (kFields - 1 - i))) & 0xFF;
    if (fields_[static_cast<size_t>(i)])
      fields_[static_cast<size_t>(i)]->SetText(std::to_string(octet));
  }
}

int IpAddressControl::GetAddress(uint32_t& address) const {
  address = 0;
  int filled = 0;
  for (int i = 0; i < kFields; ++i) {
    const IpAddressField* field = fields_[static_cast<size_t>(i)].get();
    // A blank field adds zero bits and is not counted, so 10, blank, blank, 1 gives 0x0A000001 and
    // returns 2. The count is what tells a blank control from 0.0.0.0.
    if (field == nullptr || field->text().empty())
      continue;
    ++filled;
    address |= static_cast<uint32_t>(std::stoi(field->text())) << (8 * (kFields - 1 - i));
  }
  return filled;
}

void IpAddressControl::ClearAddress() {
  for (auto& field : fields_) {
    if (field)
      field->SetText({});
  }
}

bool IpAddressControl::IsBlank() const {
  uint32_t address = 0;
  return GetAddress(address) == 0;
}

IpAddressField* IpAddressControl::Field(int index) const {
  if (index < 0 || index >= kFields)
    return nullptr;
  return fields_[static_cast<size_t>(index)].get();
}

bool IpAddressControl::IsFieldWindow(vp::Hwnd hwnd) const {
  for (const auto& field : fields_) {
    if (field && field->hwnd() == hwnd)
      return true;
  }
  return false;
}

void IpAddressControl::OnFieldPressed(IpAddressField& field, uint32_t, vp::Point) {
  vp::SetFocus(field.hwnd());
}

void IpAddressControl::FocusNextField(int index) {
  if (IpAddressField* next = Field(index + 1))
    vp::SetFocus(next->hwnd());
}

void IpAddressControl::OnFieldChanged() {
  vp::InvalidateRect(hwnd(), nullptr, true);
}

void IpAddressControl::Paint() {
  vp::PaintScope paint(hwnd());
  vp::Canvas* canvas = paint.canvas();
  if (canvas == nullptr)
    return;
  const vp::Rect client = vp::GetClientRect(hwnd());
  canvas->FillRect(client, kFieldBackground);
  canvas->DrawRect(client, kBorder);
  vp::TextFormat format;
  format.horizontal = vp::TextAlign::kCenter;
  format.vertical = vp::TextAlign::kCenter;
  for (int i = 0; i + 1 < kFields; ++i) {
    const IpAddressField* field = Field(i);
    if (field == nullptr)
      continue;
    const vp::Rect r = vp::GetWindowRect(field->hwnd());
    vp::DrawText(*canvas, ".", kFieldFont, kFieldText,
                 vp::Rect{r.right, client.top, r.right + kDotWidth, client.bottom}, format);
  }
}

vp::LResult IpAddressControl::WindowProc(uint32_t message, vp::WParam w, vp::LParam l) {
  switch (message) {
    case vp::WM_PAINT:
      Paint();
      return 0;
    case vp::WM_ERASEBKGND:
      return 1;
    case vp::WM_SIZE:
      LayoutFields();
      return 0;
    default:
      return DefWindowProc(message, w, l);
  }
}
