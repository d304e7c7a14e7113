/*
 * Draws the open-file chooser and feeds keyboard and mouse input to its FileChooserModel. Open
 * must succeed before RunModal, which runs the modal loop until Finish stores a result and ends
 * it. Input handlers change the model and then call Changed, which scrolls the selection into view
 * and asks for a repaint. The layout functions supply the rectangles for drawing, and for hit
 * tests on the list and buttons too.
 */
#include "platform/ui/file_chooser_window.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/core/utf.h"
#include "platform/gfx/text.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/window_system.h"

namespace velmora::platform {
namespace {

// Sizes in pixels, from which the rectangles below are computed.
constexpr int kMargin = 10;
constexpr int kLineHeight = 22;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
const FontSpec kFont{"Tahoma", 13};
// The program's look: dark face, light text, the accent of its buttons.
constexpr Color kFace = 0xFF2B2F36;
constexpr Color kField = 0xFF1E2127;
constexpr Color kText = 0xFFE8E8E8;
constexpr Color kDimText = 0xFFA0A4AA;
constexpr Color kAccent = 0xFF2F7FD0;
constexpr Color kFrame = 0xFF5A6070;
constexpr Color kError = 0xFFFF8A80;

Rect TitleLine() {
  return Rect::FromXywh(kMargin, kMargin, FileChooserWindow::kWidth - 2 * kMargin, kLineHeight);
}
Rect PathField() {
  return Rect::FromXywh(kMargin, kMargin + kLineHeight + 4, FileChooserWindow::kWidth - 2 * kMargin,
                        kLineHeight);
}
Rect ListArea() {
  // The path field ends at 58 and the list starts at 66, leaving a gap of 8.
  const int top = kMargin + 2 * kLineHeight + 12;
  // The 12 is split into 6 above the filter line, as FilterLine places it, and 6 between that line
  // and the buttons.
  const int bottom = FileChooserWindow::kHeight - kMargin - kButtonHeight - kLineHeight - 12;
  return {kMargin, top, FileChooserWindow::kWidth - kMargin, bottom};
}
Rect FilterLine() {
  const Rect list = ListArea();
  return Rect::FromXywh(kMargin, list.bottom + 6, FileChooserWindow::kWidth - 2 * kMargin,
                        kLineHeight);
}

}  // namespace

FileChooserWindow::FileChooserWindow(OpenFileRequest request) : model_(std::move(request)) {}

Rect FileChooserWindow::OkButton() {
  // Reserves two button-and-margin steps of 90 from the right edge: this button starts 180 before
  // it and Cancel 90 before it, with 10 between them.
  return Rect::FromXywh(kWidth - 2 * (kButtonWidth + kMargin), kHeight - kMargin - kButtonHeight,
                        kButtonWidth, kButtonHeight);
}

Rect FileChooserWindow::CancelButton() {
  return Rect::FromXywh(kWidth - kButtonWidth - kMargin, kHeight - kMargin - kButtonHeight,
                        kButtonWidth, kButtonHeight);
}

int FileChooserWindow::VisibleRows() const {
  // Counts whole rows only. The minimum of 1 keeps Page Up and Page Down moving.
  return std::max(1, ListArea().Height() / kRowHeight);
}

// Returns an index into the model's entries, or -1 outside the list and in the blank space after
// the last entry. With first_row_ at 5, a point two full rows down gives 7.
int FileChooserWindow::RowAt(Point client) const {
  const Rect list = ListArea();
  if (!list.Contains(client))
    return -1;
  const int row = first_row_ + (client.y - list.top) / kRowHeight;
  return row < static_cast<int>(model_.entries().size()) ? row : -1;
}

bool FileChooserWindow::Open(Hwnd owner, const std::string& folder) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws)
    return false;
  std::error_code error;
  const std::string cwd = std::filesystem::current_path(error).string();
  // Tries the requested folder, then the current directory, then the root. The attempt that
  // succeeds also clears the error left by the earlier ones.
  if (!model_.Navigate(folder) && !model_.Navigate(cwd) && !model_.Navigate("/"))
    return false;
  // Centres the window over its owner, or over the desktop when there is none.
  const Rect screen = owner ? ws->GetScreenRect(owner) : ws->GetDesktopRect();
  CreateParams params;
  params.class_name = "#32770";
  params.title = "Open";
  params.rect = Rect::FromXywh(screen.left + (screen.Width() - kWidth) / 2,
                               screen.top + (screen.Height() - kHeight) / 2, kWidth, kHeight);
  params.owner = owner ? ws->GetTopLevel(owner) : Hwnd{};
  params.style = WS_POPUP | WS_VISIBLE;
  params.ex_style = WS_EX_TOPMOST;
  // Without this style, Windows sends a second WM_LBUTTONDOWN in place of WM_LBUTTONDBLCLK.
  params.class_style = CS_DBLCLKS;
  params.role = WindowRole::kDialog;
  if (!Create(params))
    return false;
  SetFocus(hwnd());
  return true;
}

std::optional<std::string> FileChooserWindow::RunModal() {
  // If Finish ran before this call, its request to end the loop has already been made, so the loop
  // must not be started.
  if (!done_)
    RunModalLoop(hwnd());
  // result_ is a member of this object, not of the window, so it can still be returned afterwards.
  Destroy();
  return result_;
}

void FileChooserWindow::Finish(std::optional<std::string> result) {
  done_ = true;
  result_ = std::move(result);
  // Tests result_ because the parameter has been moved from. The result is stored before the loop
  // is told to end, so RunModal finds it ready.
  EndModalLoop(hwnd(), result_ ? IDOK : IDCANCEL);
}

// Scrolls by the least amount that shows the selection. With 10 visible rows starting at 0,
// selecting row 12 makes row 3 the first.
void FileChooserWindow::Changed() {
  const int selected = model_.selected();
  if (selected >= 0) {
    if (selected < first_row_)
      first_row_ = selected;
    if (selected >= first_row_ + VisibleRows())
      first_row_ = selected - VisibleRows() + 1;
  } else {
    first_row_ = 0;
  }
  InvalidateRect(hwnd(), nullptr, true);
}

void FileChooserWindow::Submit() {
  // A chosen file closes the window. Other outcomes keep it open and repaint it, which also brings
  // up an error message.
  const auto outcome = model_.Submit();
  if (outcome == FileChooserModel::Outcome::kChosen) {
    Finish(model_.chosen());
    return;
  }
  if (outcome == FileChooserModel::Outcome::kNavigated)
    first_row_ = 0;
  Changed();
}

void FileChooserWindow::OnKey(uint32_t vk) {
  // Enter and Escape return at once, since Submit and Finish do their own follow-up; keys that
  // move the selection or change the filter share the Changed call at the end.
  switch (vk) {
    case VK_RETURN:
      Submit();
      return;
    case VK_ESCAPE:
      Finish(std::nullopt);
      return;
    case VK_UP:
      model_.MoveSelection(-1);
      break;
    case VK_DOWN:
      model_.MoveSelection(1);
      break;
    case VK_PRIOR:
      // A page is the number of whole rows that fit; the model stops the move at the ends of the
      // list.
      model_.MoveSelection(-VisibleRows());
      break;
    case VK_NEXT:
      model_.MoveSelection(VisibleRows());
      break;
    case VK_TAB:
      // Tab steps through the file types here instead of moving the focus.
      model_.NextFilter();
      break;
    default:
      return;
  }
  Changed();
}

void FileChooserWindow::OnChar(char32_t ch) {
  // A reference into the model, so edits take effect there directly.
  std::string& field = model_.path_field();
  if (ch == VK_BACK) {
    if (field.empty()) {
      // Backspace in an empty field goes to the parent folder.
      model_.Up();
    } else {
      // Removes a whole code point, so a multi-byte UTF-8 character is not cut in half.
      PopCodePoint(field);
    }
  } else if (ch >= 0x20 && ch != 0x7F) {
    // Control characters do not get here: Enter, Tab and Escape also arrive as WM_CHAR, but OnKey
    // has already acted on them.
    AppendUtf8(field, ch);
  } else {
    return;
  }
  Changed();
}

LResult FileChooserWindow::WindowProc(uint32_t message, WParam w, LParam l) {
  switch (message) {
    case WM_PAINT: {
      PaintScope paint(hwnd());
      if (Canvas* c = paint.canvas())
        Paint(*c);
      return 0;
    }
    case WM_KEYDOWN:
      OnKey(static_cast<uint32_t>(w));
      return 0;
    case WM_CHAR:
      OnChar(static_cast<char32_t>(w));
      return 0;
    case WM_LBUTTONDOWN: {
      const Point p = PointFromLParam(l);
      if (const int row = RowAt(p); row >= 0) {
        model_.Select(row);
        Changed();
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      // The first click of the pair has already selected the row. Double-clicks outside the
      // entries are ignored.
      if (RowAt(PointFromLParam(l)) >= 0)
        Submit();
      return 0;
    case WM_LBUTTONUP: {
      const Point p = PointFromLParam(l);
      if (OkButton().Contains(p))
        Submit();
      else if (CancelButton().Contains(p))
        Finish(std::nullopt);
      return 0;
    }
    // Closing counts as cancelling. It goes through Finish so that the modal loop ends, and
    // RunModal destroys the window.
    case WM_CLOSE:
      Finish(std::nullopt);
      return 0;
    default:
      return DefWindowProc(message, w, l);
  }
}

void FileChooserWindow::Paint(Canvas& c) {
  c.FillRect({0, 0, kWidth, kHeight}, kFace);
  c.DrawRect({0, 0, kWidth, kHeight}, kFrame);
  TextFormat line;
  line.vertical = TextAlign::kCenter;
  // Long folder names, paths and entries are shortened to fit their line.
  line.ellipsis = true;
  DrawText(c, model_.folder(), kFont, kDimText, TitleLine(), line);

  const Rect field = PathField();
  c.FillRect(field, kField);
  c.DrawRect(field, kAccent);
  // The bar is a drawn caret at the end of the text, where OnChar adds and removes characters; it
  // is not part of the path.
  DrawText(c, model_.path_field() + "|", kFont, kText,
           {field.left + 4, field.top, field.right - 4, field.bottom}, line);

  const Rect list = ListArea();
  c.FillRect(list, kField);
  c.DrawRect(list, kFrame);
  const auto& entries = model_.entries();
  // Draws only entries that exist and fit as whole rows, placing each relative to first_row_.
  for (int row = first_row_;
       row < static_cast<int>(entries.size()) && row < first_row_ + VisibleRows(); ++row) {
    const Rect r = Rect::FromXywh(list.left + 1, list.top + (row - first_row_) * kRowHeight,
                                  list.Width() - 2, kRowHeight);
    if (row == model_.selected())
      c.FillRect(r, kAccent);
    // Brackets mark folders on screen only; the entry's name stays without them.
    const std::string label =
        entries[row].folder ? "[" + entries[row].name + "]" : entries[row].name;
    DrawText(c, label, kFont, kText, {r.left + 4, r.top, r.right - 4, r.bottom}, line);
  }

  const auto& filters = model_.request().filters;
  std::string type_text;
  // The filter index counts from 1, so filter 1 is element 0.
  if (!filters.empty())
    type_text = "Type (Tab): " + filters[model_.filter_index() - 1].description;
  // An error takes the place of the file type until a successful navigation or choice clears it.
  if (!model_.error().empty())
    DrawText(c, model_.error(), kFont, kError, FilterLine(), line);
  else
    DrawText(c, type_text, kFont, kDimText, FilterLine(), line);

  TextFormat centred;
  centred.horizontal = centred.vertical = TextAlign::kCenter;
  // Uses the same rectangles as the WM_LBUTTONUP test, so the drawn and clickable areas agree.
  for (const auto& [rect, label] : {std::pair{OkButton(), "Open"}, {CancelButton(), "Cancel"}}) {
    c.FillRect(rect, kAccent);
    c.DrawRect(rect, kFrame);
    DrawText(c, label, kFont, kText, rect, centred);
  }
}

}  // namespace velmora::platform
