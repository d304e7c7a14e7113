/*
 * TrackPopup shows one menu level as a popup window holding a gradient band and a tool bar of
 * items, and returns only when that level's modal loop ends. Opening a submenu nests another
 * CGradientMenu and another loop inside the parent's message handling. The levels are linked both
 * ways: upwards through the window owner, downwards through open_submenu_. Keys travel down these
 * links and closing uses both, while commands go directly to owner_, which all levels share.
 */
#include "skin/menu/gradient_menu.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/text.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/system_colors.h"
#include "platform/ui/user.h"
#include "skin/menu/menu_placement.h"

using namespace velmora::platform;

namespace {

// Gradient steps over the band's height.
constexpr int kBandSteps = 128;
constexpr int kFrame = CGradientMenu::kFrame;

std::string WithoutAmpersands(std::string text) {
  std::erase(text, '&');
  return text;
}

}  // namespace

CGradientMenu::CGradientMenu(int band_width, int band_inheritance)
    : band_inheritance_(band_inheritance), band_width_(band_width) {}

CGradientMenu::~CGradientMenu() {
  // The tool bar's window is a child of this one and the bar refers to this menu, so it goes
  // first.
  toolbar_.reset();
  Destroy();
}

void CGradientMenu::SetColors(uint32_t top, uint32_t bottom, uint32_t title) {
  top_color_ = top;
  bottom_color_ = bottom;
  title_color_ = title;
}

CGradientMenu* CGradientMenu::ParentMenu() const {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws || !hwnd())
    return nullptr;
  // The cast gives null for a top-level menu, whose owner is an ordinary window. The link needs a
  // live window, so it cannot be used before Create or after Destroy.
  return dynamic_cast<CGradientMenu*>(ws->FromHandle(ws->GetOwner(hwnd())));
}

int CGradientMenu::TrackPopup(Hwnd owner, MenuHandle menu, int x, int y, const Rect* exclusion) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws || !IsWindow(owner) || !menu || hwnd())
    return 0;
  const bool submenu = (flags_ & kSubmenu) != 0;
  // For a submenu, `owner` is the parent menu's window; OpenSubmenu has already set owner_ to the
  // window that receives the messages.
  if (!submenu)
    owner_ = owner;
  menu_ = std::move(menu);
  // Sent before the bar is built, so changes the owner makes to the menu's items in response can
  // still appear.
  SendMessage(owner_, submenu ? WM_INITMENUPOPUP : WM_INITMENU,
              reinterpret_cast<WParam>(menu_.get()), 0);

  CreateParams p;
  p.class_name = kWindowClass;
  p.owner = owner;
  p.style = WS_POPUP;
  p.ex_style = WS_EX_UNMANAGED_POPUP | WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  if (!Create(p))
    return 0;
  if (submenu) {
    if (CGradientMenu* parent = ParentMenu())
      parent->open_submenu_ = this;
  }

  toolbar_ = std::make_unique<MenuToolBar>(*this);
  if (!toolbar_->CreateBar(hwnd(), menu_) || toolbar_->ButtonCount() == 0) {
    toolbar_.reset();
    DestroyMenuWindow();
    return 0;
  }
  const Rect first = toolbar_->ButtonAt(0)->rect;
  const Rect last = toolbar_->ButtonAt(toolbar_->ButtonCount() - 1)->rect;
  // The items form one column, so the first gives the width, and the first top and last bottom
  // give the height. Items 150 wide with a band of 20 make a window 170 wide plus the two frames.
  const Size size{first.Width() + band_width_ + 2 * kFrame, last.bottom - first.top + 2 * kFrame};
  const Point at = PlaceMenu(size, {x, y}, exclusion, GetDesktopRect());
  MoveWindow(hwnd(), Rect::FromXywh(at.x, at.y, size.width, size.height));
  const Size bar = toolbar_->BarSize();
  MoveWindow(toolbar_->hwnd(), Rect::FromXywh(kFrame + band_width_, kFrame, bar.width, bar.height));
  ShowWindow(toolbar_->hwnd(), SW_SHOWNA);

  // Only the top level does this: with a submenu, activating the owner would deactivate the parent
  // menu in favour of a non-menu window, and its WM_ACTIVATE handler would close the chain.
  if (!submenu)
    SetForegroundWindow(owner_);
  ShowWindow(hwnd(), SW_SHOWNA);
  SetFocus(hwnd());
  if (flags_ & kFirstItemHot)
    toolbar_->SetHotItem(0);
  // The flag serves one opening only.
  flags_ &= ~kFirstItemHot;

  SendMessage(owner_, WM_ENTERMENULOOP, reinterpret_cast<WParam>(menu_.get()),
              static_cast<LParam>(hwnd().value));
  ++open_count_;
  RunModalLoop(hwnd(), /*disable_owner=*/false);
  toolbar_.reset();
  DestroyMenuWindow();
  // Means that the menu was shown, not that an item was chosen; a choice reaches the owner as
  // WM_COMMAND.
  return 1;
}

void CGradientMenu::DestroyMenuWindow() {
  if (!hwnd())
    return;
  SendMessage(owner_, WM_EXITMENULOOP, 0, 0);
  // Must come before Destroy, since ParentMenu finds the parent through this window's handle.
  if (CGradientMenu* parent = ParentMenu())
    SetFocus(parent->hwnd());
  // Held at 0 because TrackPopup also comes here for an empty menu, which it has not counted yet.
  open_count_ = std::max(0, open_count_ - 1);
  Destroy();
}

void CGradientMenu::CloseAll() {
  // Climbs to the top level first. With A, B and C open, a call on C reaches A, which ends C, then
  // B, then itself. Each level cleans up in its own TrackPopup once its loop returns.
  if (CGradientMenu* parent = ParentMenu())
    parent->CloseAll();
  CloseOpenSubmenus();
  EndModalLoop(hwnd(), 0);
}

void CGradientMenu::CloseOpenSubmenus() {
  std::vector<CGradientMenu*> chain;
  for (CGradientMenu* m = open_submenu_; m; m = m->open_submenu_)
    chain.push_back(m);
  // Deepest first, because the loops are nested and an outer one can return only after those
  // inside it.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    EndModalLoop((*it)->hwnd(), 0);
  open_submenu_ = nullptr;
}

void CGradientMenu::OpenSubmenu(WParam packed_point, LParam keyboard) {
  if (!toolbar_)
    return;
  const int index = toolbar_->HitTest(PointFromLParam(static_cast<LParam>(packed_point)));
  const MenuToolBar::Button* button = toolbar_->ButtonAt(index);
  if (!button || !button->item.submenu)
    return;
  // A local object is enough because TrackPopup blocks until the submenu has closed.
  CGradientMenu sub(band_inheritance_ ? band_width_ : 0, band_inheritance_);
  sub.top_color_ = top_color_;
  sub.bottom_color_ = bottom_color_;
  sub.title_color_ = title_color_;
  sub.spare_color_ = spare_color_;
  sub.title_ = WithoutAmpersands(button->item.text);
  sub.owner_ = owner_;
  sub.flags_ = static_cast<int>(keyboard & kMenuKeyboardFlag) | kSubmenu;
  const Point corner = ClientToScreen(toolbar_->hwnd(), {button->rect.left, button->rect.top});
  // The area the submenu should not cover is the item plus the band to its left: an item at 300
  // and 150 wide, with a band of 20, excludes 280 to 450.
  const Rect exclusion{corner.x - band_width_, corner.y, corner.x + button->rect.Width(),
                       corner.y + button->rect.Height()};
  const MenuHandle items = button->item.submenu;
  sub.TrackPopup(hwnd(), items, 0, 0, &exclusion);
  // `sub` is about to go out of scope, so the link to it must not remain.
  if (open_submenu_ == &sub)
    open_submenu_ = nullptr;
  // The submenu is gone however it closed: its item may be opened again.
  if (toolbar_)
    SendMessage(toolbar_->hwnd(), kMenuForgetOpenItem, 0, 0);
}

Rect CGradientMenu::BandRect() const {
  const Rect client = GetClientRect(hwnd());
  return {kFrame, kFrame, kFrame + band_width_, client.bottom - kFrame};
}

void CGradientMenu::PaintBand(Canvas& c) {
  if (band_width_ <= 0)
    return;
  // The band has no more gradient steps than pixel rows: a height of 60 uses 60, a height of 300
  // uses 128.
  const Rect band = BandRect();
  // Bands tile the whole height (none left unpainted), top colour at the top.
  c.FillGradient(band, FromColorRef(top_color_), FromColorRef(bottom_color_),
                 GradientDirection::kVertical, std::min(kBandSteps, std::max(1, band.Height())));
  TextFormat f;
  f.rotation = TextRotation::kUpward;
  f.vertical = TextAlign::kCenter;
  DrawText(c, title_, {"Arial", 14, true, true}, FromColorRef(title_color_),
           {band.left + 2, band.top, band.right, band.bottom}, f);
}

LResult CGradientMenu::WindowProc(uint32_t message, WParam w, LParam l) {
  switch (message) {
    case WM_ACTIVATE:
      if (LowWord(w) == WA_INACTIVE) {
        WindowSystem* ws = WindowSystem::Current();
        // For this message the parameter holds the window being activated. Moving between levels
        // of the menu keeps it open; another window, or none, closes every level.
        const Hwnd other{static_cast<uint64_t>(l)};
        if (!other || !dynamic_cast<CGradientMenu*>(ws->FromHandle(other)))
          CloseAll();
      }
      return DefWindowProc(message, w, l);
    case WM_KEYDOWN:
    case WM_CHAR:
      // The key is handed down level by level until it reaches the deepest open menu, whose tool
      // bar handles it.
      if (open_submenu_) {
        SendMessage(open_submenu_->hwnd(), message, w, l);
      } else if (toolbar_) {
        SendMessage(toolbar_->hwnd(), message, w, l);
      }
      return 0;
    case WM_SYSKEYDOWN:
      CloseAll();
      return DefWindowProc(message, w, l);
    case WM_COMMAND:
      // Posted rather than sent, so the owner handles the command from its queue and not inside
      // the menu's own call.
      PostMessage(owner_, WM_COMMAND, w, l);
      return 0;
    case kMenuForgetOpenItem:
      if (toolbar_)
        SendMessage(toolbar_->hwnd(), kMenuForgetOpenItem, w, l);
      return 0;
    case kMenuOpenSubmenu:
      OpenSubmenu(w, l);
      return 0;
    case WM_PAINT: {
      PaintScope paint(hwnd());
      if (Canvas* c = paint.canvas()) {
        const Rect client = GetClientRect(hwnd());
        c->FillRect(client, system_colors::kMenu);
        c->DrawSunkenEdge(client, system_colors::kButtonHighlight, system_colors::kButtonShadow);
        PaintBand(*c);
      }
      return 0;
    }
    default:
      return DefWindowProc(message, w, l);
  }
}
