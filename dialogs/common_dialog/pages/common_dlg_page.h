// A page of the common dialog: what one family of modes adds to the shell (CQZCommonDlg), which
// keeps the window's creation, painting, placement and modal loop. The shell makes its page from
// m_nMode (MakeCommonDlgPage) and calls the page at each point where a mode behaves its own way;
// a hook a page leaves alone keeps the shell's common behaviour.
#pragma once

#include <memory>
#include <span>
#include <string>

namespace velmora::platform {
class EditControl;
}

namespace velmora::dialogs {

class CQZCommonDlg;

class CommonDlgPage {
 public:
  explicit CommonDlgPage(int mode) : mode_(mode) {}
  virtual ~CommonDlgPage() = default;
  CommonDlgPage(const CommonDlgPage&) = delete;
  CommonDlgPage& operator=(const CommonDlgPage&) = delete;

  // The mode the page was made for: the key of the title, size, layout and caption tables.
  int mode() const { return mode_; }

  // --- Creation and placement ----------------------------------------------------------------
  // The jxs.ini SIZE the page's window size and layout table follow; 0 for a fixed layout.
  virtual int LayoutSize(CQZCommonDlg& /*dialog*/) { return 0; }
  // Kept above other windows once placed.
  virtual bool KeepsAbove() const { return false; }
  // After the shell sized and centred the window.
  virtual void Place(CQZCommonDlg& /*dialog*/) {}
  // The list control was shown and emptied: its columns and rows.
  virtual void FillList(CQZCommonDlg& /*dialog*/) {}
  // An edit of the layout was shown with its start text.
  virtual void InitEdit(CQZCommonDlg& /*dialog*/, velmora::platform::EditControl& /*edit*/,
                        const std::string& /*name*/) {}
  // A combo box of the layout was shown.
  virtual void OnComboShown(CQZCommonDlg& /*dialog*/) {}
  // Every element of the layout exists.
  virtual void OnElementsCreated(CQZCommonDlg& /*dialog*/) {}
  // Tells the user when the profile file could not be read.
  virtual bool ReportsUnreadableProfiles() const { return false; }

  // --- Painting and showing ------------------------------------------------------------------
  // The elements were drawn into the back buffer.
  virtual void OnRedrawn(CQZCommonDlg& /*dialog*/) {}
  // The first timer after initialisation: where typing starts.
  virtual void OnFocusTimer(CQZCommonDlg& /*dialog*/) {}
  virtual void OnShown(CQZCommonDlg& /*dialog*/) {}
  // Dragging the window's face moves it.
  virtual bool MovesWithTheMouse() const { return true; }

  // --- Input ---------------------------------------------------------------------------------
  // The controls Tab cycles through, in order; empty: the dialog's own tab order.
  virtual std::span<const int> TabOrder() const { return {}; }
  // A skin button of the page; false for a button the page does not know (it closes with IDOK).
  virtual bool OnButton(CQZCommonDlg& /*dialog*/, int /*control*/) { return false; }
  // Enter. The default is a question's: answered 1, closed with IDCANCEL.
  virtual void OnEnter(CQZCommonDlg& dialog);
  virtual void OnColumnClick(CQZCommonDlg& /*dialog*/, int /*column*/) {}
  virtual void OnListClick(CQZCommonDlg& /*dialog*/) {}
  // A row was double-clicked. The default closes with IDOK and the row as the selection.
  virtual void OnListDblClk(CQZCommonDlg& dialog, int row);

 protected:
  // The list's selected row becomes the selection and closes with IDOK; nothing without a row.
  static void CloseWithSelectedRow(CQZCommonDlg& dialog);

 private:
  const int mode_;
};

// The length limits of the login's and the profile form's edits, by the layout's field name.
void LimitLoginFormEdit(velmora::platform::EditControl& edit, const std::string& name);

// The page of a mode; modes without a family of their own get the plain page.
std::unique_ptr<CommonDlgPage> MakeCommonDlgPage(int mode);

}  // namespace velmora::dialogs
