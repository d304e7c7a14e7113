/*
 * Gives skin elements their window, their place in the parent chain and their access to the owning
 * dialog. WindowProc turns window messages into virtual handlers that elements override. Drawing
 * and dialog calls first climb m_pParent to the root element, whose m_pRootDlg and m_strRootClass
 * decide which dialog is reached. The owner must therefore be set on the root element, and before
 * the window is created, since SetOwner also supplies the parent window.
 */
#include "skin/CQZin.h"

#include <array>

#include "platform/ui/messages.h"
#include "platform/ui/user.h"
#include "skin/SkinDrawing.h"

namespace vp = velmora::platform;

namespace skin_container_kind {
bool IsContainerKind(std::string_view type_name) {
  static constexpr std::array<std::string_view, 6> kKinds = {"CQZJXSItem",          "CQZNormalItem",
                                                             "CQZPresentationItem", "CQZVideoItem",
                                                             "CQZBottomBody",       "CQZBlankItem"};
  for (std::string_view kind : kKinds) {
    if (kind == type_name)
      return true;
  }
  return false;
}
}  // namespace skin_container_kind

namespace {
// Extended styles of an element window: no parent notification, topmost, and the edge bit the
// element windows have always carried.
constexpr uint32_t kElementExStyle = 0x0E;
}  // namespace

CQZin::~CQZin() {
  // Derived parts are already gone at this point, so any message that arrives while the window
  // ends reaches only the handlers of this class.
  Destroy();
}

int CQZin::Draw() {
  if (Image() == nullptr)
    return 0;
  auto target = FindDrawTarget();
  if (!target)
    return 0;
  DrawImageFrame(Image(), target->canvas, target->x, target->y, m_nFrameCount);
  return 0;
}

int CQZin::OnChildEvent(int, CQZin*) {
  return 0;
}

int CQZin::OnChildCommand(int, CQZin*) {
  return 0;
}

void CQZin::SetOwner(SkinOwner* dialog, std::string_view root_class) {
  m_pRootDlg = dialog;
  m_pParentWnd = dialog ? dialog->OwnerWindow() : vp::Hwnd{};
  m_strRootClass = std::string(root_class);
}

bool CQZin::CreateWithBitmap(int bitmap_id) {
  // The result is not checked: an element without a picture still gets its window and can take
  // mouse input.
  LoadFromResource(bitmap_id);
  return CreateElementWindow();
}

bool CQZin::CreateElementWindow() {
  m_nFrames = m_nFrameCount;
  vp::CreateParams params;
  params.class_name = "CQZin";
  params.rect = m_rect;
  params.parent = m_pParentWnd;
  params.id = m_nCtrlID;
  params.style = vp::WS_CHILD | vp::WS_VISIBLE;
  params.ex_style = kElementExStyle;
  // Without this class style Windows sends no double-click messages, and OnLButtonDblClk would not
  // run.
  params.class_style = vp::CS_DBLCLKS;
  if (!Create(params))
    return false;
  // The window is created with WS_VISIBLE, so an element whose m_bVisible is not 1 has to be
  // hidden here.
  vp::ShowWindow(hwnd(), m_bVisible == 1 ? vp::SW_SHOW : vp::SW_HIDE);
  return true;
}

CQZin* CQZin::GetRootElement() {
  CQZin* element = this;
  while (element != nullptr && element->m_bRoot != 1)
    element = element->m_pParent;
  return element;
}

void CQZin::GetAbsolutePosition(int& x, int& y) {
  x = m_rect.left;
  y = m_rect.top;
  // The sum includes the root element's own corner. A child at (10, 5) in a root at (100, 40)
  // gives (110, 45). A chain without a root ends at its last parent.
  for (CQZin* element = this; element->m_bRoot != 1 && element->m_pParent != nullptr;) {
    element = element->m_pParent;
    x += element->m_rect.left;
    y += element->m_rect.top;
  }
}

std::string CQZin::RootClass() {
  CQZin* root = GetRootElement();
  return root ? root->m_strRootClass : std::string();
}

// Drawing code must test the result, since it is empty without a root, an owner, one of the two
// known class names or a back buffer.
std::optional<CQZin::DrawTarget> CQZin::FindDrawTarget() {
  CQZin* root = GetRootElement();
  if (root == nullptr || root->m_pRootDlg == nullptr)
    return std::nullopt;
  if (root->m_strRootClass != skin_owner_class::kMainDlg &&
      root->m_strRootClass != skin_owner_class::kCommonDlg)
    return std::nullopt;
  vp::Surface* back_buffer = root->m_pRootDlg->BackBuffer();
  if (back_buffer == nullptr)
    return std::nullopt;
  int x = 0;
  int y = 0;
  GetAbsolutePosition(x, y);
  return DrawTarget{vp::Canvas(*back_buffer), x, y};
}

SkinMainWindowOwner* CQZin::RootMainWindow() {
  CQZin* root = GetRootElement();
  // The class name is checked before the owner is asked for its main window side, so an element of
  // the common dialog gets null here.
  if (root == nullptr || root->m_pRootDlg == nullptr ||
      root->m_strRootClass != skin_owner_class::kMainDlg)
    return nullptr;
  return root->m_pRootDlg->AsMainWindow();
}

SkinCommonDialogOwner* CQZin::RootCommonDialog() {
  CQZin* root = GetRootElement();
  if (root == nullptr || root->m_pRootDlg == nullptr ||
      root->m_strRootClass != skin_owner_class::kCommonDlg)
    return nullptr;
  return root->m_pRootDlg->AsCommonDialog();
}

void CQZin::InvalidateRootDialog() {
  CQZin* root = GetRootElement();
  if (root == nullptr || root->m_pRootDlg == nullptr)
    return;
  if (root->m_strRootClass == skin_owner_class::kMainDlg ||
      root->m_strRootClass == skin_owner_class::kCommonDlg)
    vp::InvalidateRect(root->m_pRootDlg->OwnerWindow(), nullptr, true);
}

void CQZin::TrackWindowRect(int x, int y) {
  const vp::Rect client = vp::GetClientRect(hwnd());
  m_rect = {x, y, x + client.Width(), y + client.Height()};
}

vp::LResult CQZin::WindowProc(uint32_t message, vp::WParam w, vp::LParam l) {
  const uint32_t flags = static_cast<uint32_t>(w);
  switch (message) {
    case vp::WM_ERASEBKGND:
      // Returning 1 tells Windows the background is done, so it does not erase over what the
      // dialog shows.
      return 1;
    case vp::WM_MOUSEMOVE:
      OnMouseMove(flags, vp::PointFromLParam(l));
      return 0;
    case vp::WM_LBUTTONDOWN:
      OnLButtonDown(flags, vp::PointFromLParam(l));
      return 0;
    case vp::WM_LBUTTONUP:
      OnLButtonUp(flags, vp::PointFromLParam(l));
      return 0;
    case vp::WM_LBUTTONDBLCLK:
      OnLButtonDblClk(flags, vp::PointFromLParam(l));
      return 0;
    case vp::WM_MOUSEHOVER:
      OnMouseHover(flags, vp::PointFromLParam(l));
      return 0;
    case vp::WM_MOUSELEAVE:
      OnMouseLeave();
      return 0;
    case vp::WM_MOVE:
      // The halves are read as signed, because an element may lie left of or above its parent's
      // origin: 0xFFFB means -5, not 65531.
      OnMove(vp::LowWordSigned(l), vp::HighWordSigned(l));
      return 0;
    case vp::WM_TIMER:
      OnTimer(w);
      return 0;
    default:
      return DefWindowProc(message, w, l);
  }
}

void CQZin::OnMouseMove(uint32_t, vp::Point) {}

void CQZin::OnLButtonDown(uint32_t, vp::Point) {
  // The event climbs one level only; a parent that wants it to go further has to pass it on
  // itself.
  if (m_bRoot != 1 && m_pParent != nullptr)
    m_pParent->OnChildEvent(0, this);
}

void CQZin::OnLButtonUp(uint32_t, vp::Point) {}

void CQZin::OnLButtonDblClk(uint32_t, vp::Point) {
  if (m_bRoot == 1 || m_pParent == nullptr)
    return;
  // The second press of a quick pair arrives as a double click instead of a button-down, so it is
  // reported as event 0 like a press. Parents of the listed container kinds do not get it.
  if (!skin_container_kind::IsContainerKind(m_pParent->m_strType))
    m_pParent->OnChildEvent(0, this);
}

void CQZin::OnMouseHover(uint32_t, vp::Point) {}

void CQZin::OnMouseLeave() {}

void CQZin::OnMove(int, int) {}

void CQZin::OnTimer(uintptr_t) {}
