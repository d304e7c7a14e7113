// A small window on the platform layer: a gradient title band, a text, a button element that
// reacts to hover and press, and a timer. Runs on X11 when DISPLAY is set, else headless.
//
//   ui-example [--headless] [--snapshot file.png] [--class C] [--title T] [--hidden]
//              [--exit-on-command ID] [--quit-after-ms N]
//
// Prints "ready" once its window exists. Exits 0 when closed, when its button is clicked, or
// when it receives WM_COMMAND ID (from this or another process); 3 when --quit-after-ms passes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gfx/text.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/window.h"
#include "platform/ui/x11_backend.h"

using namespace velmora::platform;

namespace {

constexpr int kButtonId = 100;
// Timer ids arrive as the WPARAM of WM_TIMER, so the two must differ for ExampleWindow to tell a
// tick from the time limit.
constexpr uintptr_t kTickTimer = 1;
constexpr uintptr_t kQuitTimer = 2;

// A child window that draws itself from two flags, hover_ and pressed_. Each handler that changes
// a flag invalidates the window, and the next WM_PAINT picks the colour. A click is reported to
// the parent as WM_COMMAND.
class ButtonElement : public Window {
 public:
  // Destroyed here rather than left to the base class, since this override of WindowProc is no
  // longer reachable once the derived part is gone.
  ~ButtonElement() override { Destroy(); }

  LResult WindowProc(uint32_t message, WParam w, LParam l) override {
    switch (message) {
      case WM_MOUSEMOVE:
        // Moves arrive in a stream, so only the first one after entering repaints and asks for
        // WM_MOUSELEAVE. That request is used up by one leave, and clearing hover_ there lets the
        // next entry renew it.
        if (!hover_) {
          hover_ = true;
          TrackMouseEvent(hwnd(), TME_LEAVE);
          InvalidateRect(hwnd());
        }
        return 0;
      case WM_MOUSELEAVE:
        hover_ = false;
        InvalidateRect(hwnd());
        return 0;
      case WM_LBUTTONDOWN:
        pressed_ = true;
        // Capture brings the button release here even if the pointer has left the button by then.
        SetCapture(hwnd());
        InvalidateRect(hwnd());
        return 0;
      case WM_LBUTTONUP:
        // Without capture the press did not begin on this button, so the release is no click.
        if (GetCapture() != hwnd())
          return 0;
        ReleaseCapture();
        pressed_ = false;
        InvalidateRect(hwnd());
        // Letting go outside the button cancels the click. Inside it, the command is posted, not
        // sent, so this handler finishes before the parent reacts.
        if (GetClientRect(hwnd()).Contains(PointFromLParam(l))) {
          PostMessage(GetParent(hwnd()), WM_COMMAND, kButtonId, 0);
        }
        return 0;
      case WM_PAINT: {
        PaintScope paint(hwnd());
        if (Canvas* c = paint.canvas()) {
          const Rect r = GetClientRect(hwnd());
          // Pressed wins over hover, as both are usually set during a click.
          c->FillRect(r, pressed_ ? 0xFF1A4A8A : hover_ ? 0xFF3A7AD0 : 0xFF2A5AA8);
          TextFormat f;
          f.horizontal = f.vertical = TextAlign::kCenter;
          DrawText(*c, "Close", {"Tahoma", 13}, 0xFFFFFFFF, r, f);
        }
        return 0;
      }
      default:
        return DefWindowProc(message, w, l);
    }
  }

 private:
  bool hover_ = false;
  bool pressed_ = false;
};

class ExampleWindow : public Window {
 public:
  explicit ExampleWindow(int exit_command) : exit_command_(exit_command) {}
  // The body runs before button_ is destroyed, so the parent window is taken down first and the
  // button's own Destroy() follows.
  ~ExampleWindow() override { Destroy(); }

  LResult WindowProc(uint32_t message, WParam w, LParam l) override {
    switch (message) {
      case WM_CREATE: {
        CreateParams p;
        p.class_name = "Element";
        // Spans x 220 to 300 and y 110 to 138, which keeps it below the body text ending at y 100
        // and inside the 320 by 150 window made in main.
        p.rect = Rect::FromXywh(220, 110, 80, 28);
        p.parent = hwnd();
        p.id = kButtonId;
        p.style = WS_CHILD | WS_VISIBLE;
        button_.Create(p);
        SetTimer(hwnd(), kTickTimer, 1000);
        return 0;
      }
      case WM_TIMER:
        if (w == kQuitTimer) {
          PostQuitMessage(3);
        } else {
          // Any timer other than the quit timer counts as a tick, and the repaint shows the new
          // number.
          ++ticks_;
          InvalidateRect(hwnd());
        }
        return 0;
      case WM_COMMAND:
        // The default exit_command_ of -1 never matches, because the low word is between 0 and
        // 65535. Another process can therefore close the window with kButtonId even when no exit
        // command was given.
        if (LowWord(w) == kButtonId || static_cast<int>(LowWord(w)) == exit_command_) {
          PostQuitMessage(0);
        }
        return 0;
      case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
      case WM_PAINT: {
        PaintScope paint(hwnd());
        if (Canvas* c = paint.canvas())
          Paint(*c);
        return 0;
      }
      default:
        return DefWindowProc(message, w, l);
    }
  }

 private:
  void Paint(Canvas& c) {
    const Rect client = GetClientRect(hwnd());
    c.FillRect(client, 0xFFF4F4F4);
    c.FillGradient({0, 0, client.right, 40}, 0xFF0000FF, 0xFF8080FF, GradientDirection::kVertical,
                   16);
    TextFormat title;
    title.vertical = TextAlign::kCenter;
    DrawText(c, "Velmora3", {"Arial", 18, true}, 0xFFFFFFFF, {12, 0, client.right, 40}, title);
    TextFormat body;
    body.wrap = true;
    body.ellipsis = true;
    DrawText(c,
             "A window of the platform layer. Seconds shown: " + std::to_string(ticks_) +
                 ". The button closes it.",
             {"Microsoft Sans Serif", 13}, 0xFF202020, {12, 52, client.right - 12, 100}, body);
  }

  int exit_command_;
  int ticks_ = 0;
  ButtonElement button_;
};

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  bool hidden = false;
  std::string snapshot, class_name = "VelmoraExample", title = "Velmora3 example";
  int exit_command = -1;
  int quit_after_ms = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the following argument and moves i past it, so the loop does not read the value as an
    // option. A missing value ends the program with code 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--headless") {
      headless = true;
    } else if (a == "--hidden") {
      hidden = true;
    } else if (a == "--snapshot") {
      snapshot = next();
      headless = true;
    } else if (a == "--class") {
      class_name = next();
    } else if (a == "--title") {
      title = next();
    } else if (a == "--exit-on-command") {
      // Text that is not a number becomes 0, which is a command id that can match; for
      // --quit-after-ms below, 0 means no time limit.
      exit_command = std::atoi(next().c_str());
    } else if (a == "--quit-after-ms") {
      quit_after_ms = std::atoi(next().c_str());
    } else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  std::unique_ptr<Backend> backend =
      headless ? std::make_unique<HeadlessBackend>() : CreateDefaultBackend();
  // Taken before the backend is moved into system, which owns it from then on. The pointer is null
  // for another kind of backend, but --snapshot forces headless, so the snapshot branch can use
  // it.
  HeadlessBackend* headless_backend = dynamic_cast<HeadlessBackend*>(backend.get());
  WindowSystem system(std::move(backend), RealClock::Instance());
  // Declared after system so that it is destroyed first, while the window system still exists.
  ExampleWindow window(exit_command);
  CreateParams p;
  p.class_name = class_name;
  p.title = title;
  p.rect = Rect::FromXywh(100, 100, 320, 150);
  p.style = WS_POPUP | (hidden ? 0 : WS_VISIBLE);
  if (!window.Create(p)) {
    std::fprintf(stderr, "cannot create the window\n");
    return 1;
  }
  std::printf("ready\n");
  // Output to a pipe is buffered, so without the flush a process waiting for "ready" would see
  // nothing until exit.
  std::fflush(stdout);
  if (!snapshot.empty()) {
    // A snapshot never enters the message loop. Handling the waiting messages lets the windows
    // paint before the picture is saved.
    PumpWaitingMessages(PumpFilter::kAll);
    return headless_backend->SavePng(window.hwnd(), snapshot) ? 0 : 1;
  }
  if (quit_after_ms > 0)
    SetTimer(window.hwnd(), kQuitTimer, static_cast<uint32_t>(quit_after_ms));
  // The result is the code given to PostQuitMessage: 0 for a close or command, 3 for the time
  // limit.
  return RunMessageLoop();
}
