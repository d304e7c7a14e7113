// A small skinned dialog for the element tests: a top-level window with a back buffer that it
// shows on WM_PAINT, offering the main window's and the common dialog's sides of the owner
// interface and recording what the elements ask of it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"
#include "platform/ui/window.h"
#include "skin/CQZin.h"
#include "skin/SkinOwner.h"

namespace skin_test {

namespace vp = velmora::platform;

// One request an element made of its owner, stored in the order it came. Fields that a kind of
// call does not use keep their defaults, and element is a plain pointer that does not keep the
// element alive.
struct OwnerCall {
  std::string what;  // "DoEvent", "Clicked", "VolumeMoved", "TimerMoved", "SetVolume", "Seek"
  int value = 0;     // event code or number
  CQZin* element = nullptr;
  int long_press_fired = 0;  // the button's m_bLongPressFired when DoEvent came
};

// Tests steer the answers through the public fields and read the results back: calls holds
// requests made through the owner interfaces, while received and commands hold window messages.
// Elements draw into the back buffer, and it reaches the window only on WM_PAINT.
class SkinTestDialog : public vp::Window,
                       public SkinOwner,
                       public SkinMainWindowOwner,
                       public SkinCommonDialogOwner {
 public:
  static constexpr vp::Color kBackground = 0xFF203040;

  // The elements go first, while the dialog they point to and its window still exist. Left to
  // member destruction, they would outlive the window.
  ~SkinTestDialog() override {
    elements_.clear();
    Destroy();
  }

  bool CreateAt(const vp::Rect& screen_rect) {
    // The buffer is filled before the window exists, because the window is created visible and a
    // paint may ask for it at once. Its size is fixed here and does not follow later moves of the
    // window.
    back_buffer_ = vp::Surface(screen_rect.Width(), screen_rect.Height(), kBackground);
    vp::CreateParams params;
    params.class_name = "SkinTestDialog";
    params.rect = screen_rect;
    params.style = vp::WS_POPUP | vp::WS_VISIBLE;
    return Create(params);
  }

  // Fills an element as the dialogs' initialisers do and creates its window (or, for a
  // picture, only loads its strip).
  template <typename Element>
  Element* Add(int ctrl_id, const std::string& name, const vp::Rect& rect, int bitmap_id,
               int frames, bool visible = true, bool with_window = true,
               std::string_view owner_class = skin_owner_class::kMainDlg) {
    // All fields, including owner and rectangle, are set before the window is created or the strip
    // loaded. The results of those two calls are not checked, so a test that needs the picture has
    // to verify it itself.
    auto element = std::make_unique<Element>();
    element->m_nCtrlID = ctrl_id;
    element->m_nBitmapID = bitmap_id;
    element->m_bVisible = visible ? 1 : 0;
    element->m_nFrameCount = frames;
    element->m_strFontName = "Microsoft Sans Serif";
    element->m_nFontSize = 12;
    element->SetOwner(this, owner_class);
    element->m_bRoot = 1;
    element->m_strName = name;
    element->m_rect = rect;
    if (with_window) {
      element->CreateWithBitmap(bitmap_id);
    } else {
      element->LoadFromResource(bitmap_id);
    }
    // The pointer is taken before ownership moves into elements_. It stays valid until the dialog
    // is destroyed, since nothing else removes elements and growth of the vector moves only the
    // owning pointers.
    Element* raw = element.get();
    elements_.push_back(std::move(element));
    return raw;
  }

  void ClearBackBuffer() { back_buffer_.Fill(kBackground); }
  const vp::Surface& back_buffer() const { return back_buffer_; }

  // SkinOwner
  vp::Hwnd OwnerWindow() const override { return hwnd(); }
  vp::Surface* BackBuffer() override { return &back_buffer_; }
  // Clearing the flag makes the dialog look like an owner without a main-window side, so a test
  // can exercise how elements behave when they get null here. AsCommonDialog works the same way
  // with its own flag.
  SkinMainWindowOwner* AsMainWindow() override { return offers_main_window ? this : nullptr; }
  SkinCommonDialogOwner* AsCommonDialog() override { return offers_common_dialog ? this : nullptr; }

  // SkinMainWindowOwner
  int DoEvent(int event_code, CQZin* element) override;
  void OnVolumeBallMoved(int volume) override {
    calls.push_back({"VolumeMoved", volume});
    // The call is recorded before the optional callback runs, so the callback already finds its
    // own entry in calls. An empty callback is skipped.
    if (on_volume_moved)
      on_volume_moved(volume);
  }
  void OnTimerBallMoved(int position) override {
    calls.push_back({"TimerMoved", position});
    if (on_timer_moved)
      on_timer_moved(position);
  }
  void SetVideoVolume(int volume) override { calls.push_back({"SetVolume", volume}); }
  int SeekVideo(int position) override {
    calls.push_back({"Seek", position});
    return 0;
  }
  bool IsLargeUI() const override { return large_ui; }
  bool ShowsOwnLoginCode() const override { return own_login_code; }
  uint8_t ClientPowerOn() const override { return power_on; }
  void SetProjectorPower(uint8_t value) override { projector_power = value; }

  // SkinCommonDialogOwner
  void OnSkinButtonClicked(CQZin* element) override { calls.push_back({"Clicked", 0, element}); }

  // Returns copies of the matching calls in the order they came, so the result is unaffected when
  // the test later clears or extends calls.
  std::vector<OwnerCall> Calls(const std::string& what) const {
    std::vector<OwnerCall> out;
    for (const auto& c : calls) {
      if (c.what == what)
        out.push_back(c);
    }
    return out;
  }

  bool offers_main_window = true;
  bool offers_common_dialog = true;
  bool large_ui = false;
  bool own_login_code = true;
  uint8_t power_on = 0;
  // Keeps this starting value until SetProjectorPower is called, so a test can tell a written 0
  // from no call at all.
  uint8_t projector_power = 0xEE;
  std::function<void(int)> on_volume_moved;
  std::function<void(int)> on_timer_moved;
  std::vector<OwnerCall> calls;
  std::vector<uint32_t> received;  // WM_COMMAND and mouse messages the dialog itself got
  std::vector<std::pair<vp::WParam, vp::LParam>> commands;

 protected:
  vp::LResult WindowProc(uint32_t message, vp::WParam w, vp::LParam l) override {
    switch (message) {
      case vp::WM_PAINT: {
        vp::PaintScope paint(hwnd());
        // Without a canvas nothing is copied, but the message still counts as handled.
        if (paint.canvas())
          paint.canvas()->Blit(back_buffer_, back_buffer_.bounds(), {0, 0});
        return 0;
      }
      case vp::WM_ERASEBKGND:
        // Reports the background as erased, since WM_PAINT copies the back buffer over it anyway.
        return 1;
      case vp::WM_COMMAND:
        // Keeps both parameters here and the message code in received, so the order of commands
        // relative to mouse messages can be checked too.
        commands.emplace_back(w, l);
        received.push_back(message);
        return 0;
      case vp::WM_LBUTTONDOWN:
      case vp::WM_LBUTTONUP:
        // Mouse presses and releases that reach the dialog itself are recorded and go no further;
        // they are not passed to DefWindowProc.
        received.push_back(message);
        return 0;
      default:
        return DefWindowProc(message, w, l);
    }
  }

 private:
  vp::Surface back_buffer_;
  std::vector<std::unique_ptr<CQZin>> elements_;
};

}  // namespace skin_test
