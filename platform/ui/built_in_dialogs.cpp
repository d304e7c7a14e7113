/*
 * Shows a modal message box painted by its own window class, and a file chooser that remembers its
 * folder between calls. MessageBox turns the type into a list of choices, creates the window
 * centred on the owner or the desktop, and runs a modal loop; the window's mouse, key and close
 * handling ends that loop with the answer of a choice. Painting and hit testing share ButtonRect,
 * so the buttons drawn are the areas that can be clicked.
 */
#include "platform/ui/built_in_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/gfx/text.h"
#include "platform/ui/file_chooser_window.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/window.h"

namespace velmora::platform {
namespace {

constexpr int kBoxWidth = 360;
constexpr int kBoxHeight = 150;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kMargin = 12;
const FontSpec kFont{"Tahoma", 13};

struct Choice {
  const char* label;
  int answer;
};

// The low four bits pick the buttons, so icon flags do not matter: MB_YESNO | MB_ICONQUESTION is
// 0x24, which leaves 4, MB_YESNO. The order is that on screen, and the list is never empty, which
// front() and back() rely on.
std::vector<Choice> ChoicesFor(unsigned type) {
  switch (type & 0xF) {
    case MB_OKCANCEL:
      return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_YESNO:
      return {{"Yes", IDYES}, {"No", IDNO}};
    default:
      return {{"OK", IDOK}};
  }
}

class MessageBoxWindow : public Window {
 public:
  MessageBoxWindow(std::string text, std::vector<Choice> choices)
      : text_(std::move(text)), choices_(std::move(choices)) {}
  // Destroying here, before the base destructor runs, lets messages sent meanwhile still reach
  // this class's WindowProc.
  ~MessageBoxWindow() override { Destroy(); }

  Rect ButtonRect(size_t i) const {
    const int count = static_cast<int>(choices_.size());
    // The row ends one margin short of the right edge: two buttons start at 360 - 2 * 92 = 176 and
    // at 268, and the second ends at 348.
    const int left = kBoxWidth - kMargin - count * (kButtonWidth + kMargin) + kMargin;
    const int x = left + static_cast<int>(i) * (kButtonWidth + kMargin);
    return Rect::FromXywh(x, kBoxHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
  }

  LResult WindowProc(uint32_t message, WParam w, LParam l) override {
    switch (message) {
      case WM_PAINT: {
        PaintScope paint(hwnd());
        if (Canvas* c = paint.canvas())
          Paint(*c);
        return 0;
      }
      case WM_LBUTTONUP: {
        const Point p = PointFromLParam(l);
        for (size_t i = 0; i < choices_.size(); ++i) {
          if (ButtonRect(i).Contains(p))
            EndModalLoop(hwnd(), choices_[i].answer);
        }
        return 0;
      }
      case WM_KEYDOWN:
        if (w == VK_RETURN)
          EndModalLoop(hwnd(), choices_.front().answer);
        // Esc gives the last choice: Cancel, No, or OK when it is the only button.
        if (w == VK_ESCAPE)
          EndModalLoop(hwnd(), choices_.back().answer);
        return 0;
      case WM_CLOSE:
        EndModalLoop(hwnd(), choices_.back().answer);
        return 0;
      default:
        return DefWindowProc(message, w, l);
    }
  }

 private:
  void Paint(Canvas& c) {
    const Color face = 0xFFF0F0F0, text = 0xFF000000;
    c.FillRect({0, 0, kBoxWidth, kBoxHeight}, face);
    c.DrawRect({0, 0, kBoxWidth, kBoxHeight}, 0xFF808080);
    TextFormat wrap;
    wrap.wrap = true;
    wrap.ellipsis = true;
    DrawText(c, text_, kFont, text,
             {kMargin, kMargin, kBoxWidth - kMargin, kBoxHeight - 2 * kMargin - kButtonHeight},
             wrap);
    TextFormat centred;
    centred.horizontal = centred.vertical = TextAlign::kCenter;
    for (size_t i = 0; i < choices_.size(); ++i) {
      const Rect r = ButtonRect(i);
      c.FillRect(r, 0xFFE1E1E1);
      c.DrawRect(r, 0xFF707070);
      DrawText(c, choices_[i].label, kFont, text, r, centred);
    }
  }

  std::string text_;
  std::vector<Choice> choices_;
};

}  // namespace

int BuiltInDialogService::MessageBox(Hwnd owner, const std::string& text,
                                     const std::string& caption, unsigned type) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws)
    return IDCANCEL;
  MessageBoxWindow box(text, ChoicesFor(type));
  const Rect screen = owner ? ws->GetScreenRect(owner) : ws->GetDesktopRect();
  CreateParams params;
  params.class_name = "#32770";
  params.title = caption;
  params.rect =
      Rect::FromXywh(screen.left + (screen.Width() - kBoxWidth) / 2,
                     screen.top + (screen.Height() - kBoxHeight) / 2, kBoxWidth, kBoxHeight);
  // The box belongs to the top-level window that holds the owner, which may itself be a child.
  params.owner = owner ? ws->GetTopLevel(owner) : Hwnd{};
  params.style = WS_POPUP | WS_VISIBLE;
  params.ex_style = WS_EX_TOPMOST;
  params.role = WindowRole::kDialog;
  if (!box.Create(params))
    return IDCANCEL;
  const int answer = RunModalLoop(box.hwnd());
  // A negative loop result is no button's answer; it counts as the last choice, as Esc does.
  return answer < 0 ? ChoicesFor(type).back().answer : answer;
}

std::optional<std::string> BuiltInDialogService::ChooseOpenFile(Hwnd owner,
                                                                const OpenFileRequest& request) {
  FileChooserWindow chooser(request);
  // When the chooser cannot open, last_folder_ stays as it was.
  if (!chooser.Open(owner, last_folder_))
    return std::nullopt;
  auto chosen = chooser.RunModal();
  // The next choice starts in the folder of the file chosen, or where a cancelled one ended.
  last_folder_ =
      chosen ? std::filesystem::path(*chosen).parent_path().string() : chooser.model().folder();
  return chosen;
}

}  // namespace velmora::platform
