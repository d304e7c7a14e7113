// A page of the common dialog: what one family of modes adds to the shell (CQZCommonDlg), which
// keeps the window's creation, painting, placement and modal loop. The shell makes its page from
// m_nMode and the opener's page setup (MakeCommonDlgPage) and calls the page at each point where a
// mode behaves its own way; a hook a page leaves alone keeps the shell's common behaviour. The
// page keeps what its family collects (the answer, the chosen row, typed fields) and gives it to
// the opener as the outcome.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "dialogs/common_dialog/common_dlg_setup.h"

class CQZButton;

namespace velmora::platform {
class EditControl;
}

namespace velmora::dialogs {

class CQZCommonDlg;
struct CaptionContext;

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
  // A skin button of the layout was made with its start state.
  virtual void InitButton(CQZCommonDlg& /*dialog*/, CQZButton& /*button*/,
                          const std::string& /*name*/) {}
  // The dialog is initialised, before the user sees it.
  virtual void OnInitialised(CQZCommonDlg& /*dialog*/) {}
  // What the page's texts show beyond the receiver's fields.
  virtual void AddCaptions(CaptionContext& /*context*/) const {}
  // The picture of a message (1-5), 0 for the layout's own.
  virtual int MessageIcon() const { return 0; }
  // The address the address box starts with (network order).
  virtual uint32_t StartAddress() const { return 0; }

  // --- Profiles ----------------------------------------------------------------------------
  // Loads the profiles of `folder`: the number of groups, 0 for a store holding nothing. Pages
  // without profiles load none.
  virtual int LoadProfiles(CQZCommonDlg& /*dialog*/, const std::string& /*folder*/) { return 0; }
  // The first profile of the store becomes the current one.
  virtual void SelectFirstProfile() {}
  // Another group was chosen in the group filter.
  virtual void OnGroupChanged(CQZCommonDlg& /*dialog*/) {}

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
  // The window was closed, or the program's exit closed it: cancelled.
  void OnClose(CQZCommonDlg& dialog);

  // --- Outcome -------------------------------------------------------------------------------
  // The answer, the chosen row and what the page adds (the modal result is the shell's).
  CommonDlgOutcome Outcome() const;

 protected:
  // What the page's family collected, for the opener.
  virtual void AddOutcome(CommonDlgOutcome& /*outcome*/) const {}
  // The list's selected row becomes the selection and closes with IDOK; nothing without a row.
  void CloseWithSelectedRow(CQZCommonDlg& dialog);
  void set_answer(int answer) { m_nAnswer = answer; }
  void set_selected(int row) { m_nSelected = row; }
  int selected() const { return m_nSelected; }

 private:
  const int mode_;
  int m_nSelected = 0;
  int m_nAnswer = 0;
};

// The length limits of the login's and the profile form's edits, by the layout's field name.
void LimitLoginFormEdit(velmora::platform::EditControl& edit, const std::string& name);

// The page of a mode, started from the opener's setup; modes without a family of their own get
// the plain page.
std::unique_ptr<CommonDlgPage> MakeCommonDlgPage(int mode, CommonDlgPageSetup setup);

// The setup of family T when the opener gave it, else T's defaults.
template <typename T>
T PageSetupOf(CommonDlgPageSetup& setup) {
  T* given = std::get_if<T>(&setup);
  return given ? std::move(*given) : T{};
}

}  // namespace velmora::dialogs
