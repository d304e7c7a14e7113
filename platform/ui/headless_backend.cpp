/*
 * Keeps a record and a surface for each top-level window under mutex_, with no display behind
 * them. Input calls are passed to the attached window system as injected events and do nothing
 * while none is attached. In the other direction the window system reports window changes and
 * pictures through the backend calls, which update the record; Snapshot, SavePng and State read it
 * back. A window exists here from CreateTopLevel to DestroyTopLevel, and calls for an unknown
 * handle are ignored or give an empty result.
 */
#include "platform/ui/headless_backend.h"

#include "platform/gfx/canvas.h"
#include "platform/gfx/png.h"
#include "platform/ui/window_system.h"

namespace velmora::platform {
namespace {

// Decodes the UTF-8 sequence at `i`, which must lie inside the string, and moves `i` past it.
// Bytes are not validated; a sequence cut off by the end of the string gives the bits read so far.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80)
    return b;
  // The first byte tells how many bytes follow, and the mask keeps its payload bits. For C3 A9,
  // extra is 1 and the mask 0x1F, so cp starts as 3 and ends as (3 << 6) | 0x29 = 0xE9.
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra && i < s.size(); ++k)
    cp = (cp << 6) | (s[i++] & 0x3F);
  return cp;
}

}  // namespace

HeadlessBackend::HeadlessBackend(Size screen) : screen_(screen) {}

void HeadlessBackend::MouseMove(Point p) {
  if (system_)
    system_->InjectMouseMove(p);
}
void HeadlessBackend::MouseDown(Point p, MouseButton b) {
  if (system_)
    system_->InjectMouseButton(b, true, p);
}
void HeadlessBackend::MouseUp(Point p, MouseButton b) {
  if (system_)
    system_->InjectMouseButton(b, false, p);
}
// The move comes first so that leave and hover tracking see the new position before the press.
void HeadlessBackend::Click(Point p) {
  MouseMove(p);
  MouseDown(p);
  MouseUp(p);
}
// The modifiers given here replace the ones the window system remembers, so they also apply to
// later mouse input and TypeText until the next key call.
void HeadlessBackend::KeyDown(uint32_t vk, Modifiers m) {
  if (system_)
    system_->InjectKey(vk, true, m);
}
void HeadlessBackend::KeyUp(uint32_t vk, Modifiers m) {
  if (system_)
    system_->InjectKey(vk, false, m);
}
void HeadlessBackend::TypeText(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, i);
    if (system_)
      system_->InjectChar(c);
  }
}
void HeadlessBackend::ActivateOtherProgram() {
  if (system_)
    system_->InjectActivation({});
}
void HeadlessBackend::ChangeScreenSize(Size screen) {
  {
    std::lock_guard lock(mutex_);
    screen_ = screen;
  }
  // Called after mutex_ is released, because the window system takes its own lock in there and the
  // two should not nest in this order.
  if (system_)
    system_->InjectDisplayChange(screen);
}

Surface HeadlessBackend::Snapshot(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end())
    return {};
  Surface out = it->second.shown;
  // The shape is tested in window coordinates, with 0, 0 at the top-left corner of the surface.
  if (const auto& shape = it->second.state.shape) {
    for (int y = 0; y < out.height(); ++y) {
      for (int x = 0; x < out.width(); ++x) {
        if (!shape->Contains({x, y}))
          out.SetPixel(x, y, 0);
      }
    }
  }
  return out;
}

bool HeadlessBackend::SavePng(Hwnd hwnd, const std::string& path) {
  const Surface s = Snapshot(hwnd);
  return !s.empty() && WritePngFile(s, path);
}

std::optional<HeadlessBackend::WindowState> HeadlessBackend::State(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end())
    return std::nullopt;
  return it->second.state;
}

// system_ is not guarded by mutex_, so attaching and detaching must not overlap input calls on
// another thread.
void HeadlessBackend::Attach(WindowSystem* system) {
  system_ = system;
}
void HeadlessBackend::Detach() {
  system_ = nullptr;
}

Rect HeadlessBackend::ScreenRect() {
  std::lock_guard lock(mutex_);
  return {0, 0, screen_.width, screen_.height};
}

void HeadlessBackend::CreateTopLevel(Hwnd hwnd, const TopLevelInfo& info) {
  std::lock_guard lock(mutex_);
  Entry& e = windows_[hwnd];
  e.state.title = info.title;
  e.state.rect = info.rect;
  e.state.ex_style = info.ex_style;
  e.state.role = info.role;
  e.state.owner = info.owner;
  // Only the starting value comes from the style. Later SetKeepAbove and SetExStyle each change
  // their own field and leave the other alone.
  e.state.keep_above = (info.ex_style & 0x8) != 0;
  e.shown.Resize(info.rect.Width(), info.rect.Height(), 0);
}

void HeadlessBackend::DestroyTopLevel(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  windows_.erase(hwnd);
}

void HeadlessBackend::SetVisible(Hwnd hwnd, bool visible, bool) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(hwnd); it != windows_.end())
    it->second.state.visible = visible;
}

void HeadlessBackend::SetMinimized(Hwnd hwnd, bool minimized) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(hwnd); it != windows_.end())
    it->second.state.minimized = minimized;
}

void HeadlessBackend::SetBounds(Hwnd hwnd, const Rect& r) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end())
    return;
  // A plain move keeps the shown pixels; only a new width or height resizes the surface.
  if (r.Width() != it->second.state.rect.Width() || r.Height() != it->second.state.rect.Height()) {
    it->second.shown.Resize(r.Width(), r.Height(), 0);
  }
  it->second.state.rect = r;
}

void HeadlessBackend::SetTitle(Hwnd hwnd, const std::string& title) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(hwnd); it != windows_.end())
    it->second.state.title = title;
}

// Stacking order is not recorded: Snapshot takes one window at a time, so overlap plays no part.
void HeadlessBackend::Raise(Hwnd) {}

void HeadlessBackend::SetShape(Hwnd hwnd, const std::optional<Region>& region) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(hwnd); it != windows_.end())
    it->second.state.shape = region;
}

void HeadlessBackend::SetOpacity(Hwnd hwnd, uint8_t alpha) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(hwnd); it != windows_.end())
    it->second.state.opacity = alpha;
}

void HeadlessBackend::SetIcon(Hwnd hwnd, const Surface& icon) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it != windows_.end())
    it->second.state.icon_size = icon.size();
}

void HeadlessBackend::SetKeepAbove(Hwnd hwnd, bool above) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(hwnd); it != windows_.end())
    it->second.state.keep_above = above;
}

void HeadlessBackend::Present(Hwnd hwnd, const Surface& surface, const Rect& dirty) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end())
    return;
  Entry& e = it->second;
  // The picture may arrive in a size that SetBounds has not set here, so the surface follows the
  // picture.
  if (e.shown.size() != surface.size())
    e.shown.Resize(surface.width(), surface.height(), 0);
  // Only the dirty part is copied, to the same place it has in the source; pixels outside it stay
  // from earlier calls.
  Canvas(e.shown).Blit(surface, dirty, {dirty.left, dirty.top});
  ++e.state.present_count;
}

void HeadlessBackend::SetPointerGrab(Hwnd, bool) {}

void HeadlessBackend::SetCursor(PointerShape shape) {
  std::lock_guard lock(mutex_);
  cursor_ = shape;
}

PointerShape HeadlessBackend::cursor() {
  std::lock_guard lock(mutex_);
  return cursor_;
}

void HeadlessBackend::SetExStyle(Hwnd hwnd, uint32_t ex_style) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(hwnd); it != windows_.end())
    it->second.state.ex_style = ex_style;
}

void HeadlessBackend::Bell(int frequency_hz, int duration_ms) {
  std::lock_guard lock(mutex_);
  bells_.push_back({frequency_hz, duration_ms});
}

std::vector<HeadlessBackend::BellRecord> HeadlessBackend::bells() {
  std::lock_guard lock(mutex_);
  return bells_;
}

}  // namespace velmora::platform
