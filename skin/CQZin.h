// The skin element base: a borderless child window of a skinned dialog that never paints itself
// through WM_PAINT. Draw paints the element into its owning dialog's back buffer at the
// element's absolute position; the dialog shows the back buffer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/canvas.h"
#include "platform/ui/window.h"
#include "skin/CQZImageDrawing.h"
#include "skin/SkinOwner.h"

// Type names of the parents that swallow their children's double clicks.
namespace skin_container_kind {
bool IsContainerKind(std::string_view type_name);
}

class CQZin : public velmora::platform::Window, public CQZImageDrawing {
 public:
  CQZin() = default;
  ~CQZin() override;

  // Paints the element into the owning dialog's back buffer; returns 0. The base draws frame 0
  // of its strip without colour key, visible or not.
  virtual int Draw();
  // Called on the parent element by a non-root child; 0 by default.
  virtual int OnChildEvent(int event, CQZin* child);
  virtual int OnChildCommand(int command, CQZin* child);

  // The owning dialog and its class name ("CQZinMainDlg" or "CQZCommonDlg"); the dialog's
  // window becomes the parent window of the element's window.
  void SetOwner(SkinOwner* dialog, std::string_view root_class);
  // Loads the strip, then creates the window (CreateElementWindow).
  bool CreateWithBitmap(int bitmap_id);
  // Creates the element's child window over m_rect with id m_nCtrlID, shown when m_bVisible is 1.
  bool CreateElementWindow();
  // Follows m_pParent up to the element with m_bRoot 1; null when the chain ends before one.
  CQZin* GetRootElement();
  // m_rect's top-left plus the top-left of every parent up to the root element.
  void GetAbsolutePosition(int& x, int& y);

  // The owning dialog's back buffer when the root element belongs to one of the two dialogs,
  // with the element's absolute position; nullopt otherwise.
  struct DrawTarget {
    velmora::platform::Canvas canvas;
    int x;
    int y;
  };
  std::optional<DrawTarget> FindDrawTarget();
  // The root element's owner class name, empty without a root.
  std::string RootClass();

  CQZin* m_pParent = nullptr;
  SkinOwner* m_pRootDlg = nullptr;
  velmora::platform::Hwnd m_pParentWnd;
  std::string m_strRootClass;
  int m_nCtrlID = 0;
  std::string m_strName;
  std::string m_strType;
  std::string m_strTooltip;
  std::string m_strCaption;
  uint8_t m_bRoot = 0;
  uint8_t m_bVisible = 0;
  velmora::platform::Rect m_rect;
  std::string m_strFolder;
  int m_nFrameCount = 0;
  int m_nBitmapID = 0;
  std::string m_strFontName;
  int m_nFontSize = 0;

 protected:
  velmora::platform::LResult WindowProc(uint32_t message, velmora::platform::WParam w,
                                        velmora::platform::LParam l) override;

  // Message handlers; points are in the element's client coordinates.
  virtual void OnMouseMove(uint32_t flags, velmora::platform::Point point);
  virtual void OnLButtonDown(uint32_t flags, velmora::platform::Point point);
  virtual void OnLButtonUp(uint32_t flags, velmora::platform::Point point);
  virtual void OnLButtonDblClk(uint32_t flags, velmora::platform::Point point);
  virtual void OnMouseHover(uint32_t flags, velmora::platform::Point point);
  virtual void OnMouseLeave();
  virtual void OnMove(int x, int y);
  virtual void OnTimer(uintptr_t timer_id);

  // The owner of the root element, by its class name; null when the name or the owner does not
  // offer that dialog's side.
  SkinMainWindowOwner* RootMainWindow();
  SkinCommonDialogOwner* RootCommonDialog();
  // Lets the owning dialog show its back buffer again (when it is one of the two dialogs).
  void InvalidateRootDialog();
  // Takes m_rect from the window's position and client size (after a move).
  void TrackWindowRect(int x, int y);
};
