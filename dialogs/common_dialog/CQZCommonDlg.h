// The one skinned modal dialog behind every secondary window of the program: access points, key
// entry, receivers, About, login, profiles, messages, the reconnect notice, the receiver page
// and the audio notices. The opener makes it from a CommonDlgSetup (the mode, the look, and the
// setup of the mode's page), runs it (DoModal, or Open then RunModal so the open dialog can be
// looked at) and reads the CommonDlgOutcome. The dialog is a shell: it creates, places, paints
// and runs the window; what a family of modes does its own way, and what it collects, is its
// page's (pages/common_dlg_page.h), which m_nMode picks.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/common_dialog/caption_rules.h"
#include "dialogs/common_dialog/common_dlg_services.h"
#include "dialogs/common_dialog/common_dlg_setup.h"
#include "dialogs/layout/skin_layout_record.h"
#include "platform/gfx/surface.h"
#include "platform/ui/controls/browser_frame.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/radio_button.h"
#include "platform/ui/window.h"
#include "skin/CQZContainer.h"
#include "skin/CQZIPController.h"
#include "skin/CQZImageDrawing.h"
#include "skin/SkinOwner.h"

namespace velmora::dialogs {

// Control ids of the dialog's own controls and messages.
namespace common_dlg_id {
inline constexpr int kLoginCodeEdit = 1004;
inline constexpr int kUserNameEdit = 1005;
inline constexpr int kDigitsEdit = 1003;
inline constexpr int kExtraEdit = 1010;
inline constexpr int kProfileNameEdit = 1011;
inline constexpr int kKeyEdit = 1012;
inline constexpr int kKeyCheckEdit = 1013;
inline constexpr int kIpAddress = 1006;
inline constexpr int kList = 1009;
inline constexpr int kGroupCombo = 1014;
inline constexpr int kEditCombo = 1015;
inline constexpr int kRadio1 = 2003;
inline constexpr int kRadio2 = 2004;
inline constexpr int kMessageIconImage = 10216;
inline constexpr int kCloseCommand = 10219;  // IDC_CLOSE_COMMONDLG, posted at the program's exit
inline constexpr uintptr_t kFocusTimer = 175;
}  // namespace common_dlg_id

inline constexpr const char* kAllProfilesText = "All Profiles";
inline constexpr const char* kBaseGroupText = "Base";

class CommonDlgPage;

class CQZCommonDlg : public velmora::platform::Window,
                     public CQZContainer,
                     public CQZImageDrawing,
                     public SkinOwner,
                     public SkinCommonDialogOwner {
 public:
  static constexpr int kBackBufferWidth = 459;
  static constexpr int kBackBufferHeight = 560;

  // Throws std::invalid_argument when a required service is missing (a wiring fault).
  CQZCommonDlg(CommonDlgServices services, CommonDlgSetup setup);
  ~CQZCommonDlg() override;

  // --- Running -------------------------------------------------------------------------------
  // Creates the window and initialises it (OnInitDialog), then shows it; false when the window
  // cannot be made.
  bool Open();
  // Runs the modal loop of an open dialog until it closes, destroys the window, returns IDOK or
  // IDCANCEL (the result it was closed with before, if any).
  int RunModal();
  // Open, then RunModal; -1 when the window cannot be made.
  int DoModal();
  // Closes with a result; the loop (running or not yet started) ends with it.
  void EndDialog(int result);
  // The result the dialog was closed with, nullopt while it is open.
  std::optional<int> modal_result() const { return modal_result_; }
  // How it ended and what its page collected (so far, while it is open).
  CommonDlgOutcome Outcome() const;

  // --- Set-up and painting -------------------------------------------------------------------
  bool OnInitDialog();
  void OnPaint();
  // Resolves m_strDataFolder; jxs.ini SIZE (0 when absent or not copyable).
  int GetLayoutSize();
  // A value of jxs.ini in the data folder, "" when absent.
  std::string ReadJxsIniValue(const std::string& key) const;

  // --- Elements ------------------------------------------------------------------------------
  // 0 after creating the elements of the mode's table, -1 when the mode has none.
  int CreateSkinElements();
  void InitTextElement(int format, CQZin* text, const std::array<uint8_t, 3>& rgb, int size,
                       int weight, const SkinLayoutRecord& record);
  void InitImageElement(CQZin* image, const SkinLayoutRecord& record);
  void InitButtonElement(CQZin* button, const SkinLayoutRecord& record);
  // The element made from the record with that name, null when there is none.
  CQZin* FindElementByName(const std::string& name) const;

  // --- Caption sources -----------------------------------------------------------------------
  static std::string GetVersionText();
  std::string GetDeviceNameText() const;
  // The code of jxs.ini BuiltInLoginCode, or the shipped one.
  std::string BuiltInLoginCode() const;
  // The user's login name, read at initialisation: the start of empty user-name fields.
  const std::string& InitialUserName() const { return initial_user_name_; }
  // The receiver the dialog describes, null when it has none.
  const CommonDlgDevice* device() const { return m_pDevice; }

  // --- Profiles ------------------------------------------------------------------------------
  // Loads the profile file of the data folder into the profile pages: the number of groups, 0
  // for a file without profiles (and for pages without profiles).
  int LoadProfileList();
  // The first loaded profile becomes the current one (the profile picker's single choice).
  void SelectFirstProfile();
  // The current profile's fields into `out`, whose group stays as it is.
  void GetCurrentProfile(ProfileRecord& out) const;

  // --- Nested dialogs ------------------------------------------------------------------------
  // The setup of a dialog of `mode` over this one: its look, data folder and receiver, and this
  // dialog as the window it disables.
  CommonDlgSetup NestedSetup(int mode) const;
  // Makes the dialog and runs it through the nested-dialog runner (by default modally).
  CommonDlgOutcome RunNested(const CommonDlgSetup& setup);
  // A message of `mode` (8 to 12) over this dialog.
  void ShowNestedMessage(int mode, const std::string& title, const std::string& text);

  // --- Actions: buttons, keys, list and combo events -----------------------------------------
  void OnListClick();
  void OnListDblClk();
  void OnGroupChanged();

  // --- Native controls -----------------------------------------------------------------------
  velmora::platform::EditControl* Edit(int id);
  // Gives the edit or address box with that id the focus when it is shown and enabled; false
  // when it can take none.
  bool FocusControl(int control);
  CQZIPController& IpControl() { return ip_control_; }
  velmora::platform::ListView& List() { return list_; }
  velmora::platform::ComboBox& GroupCombo() { return group_combo_; }
  velmora::platform::ComboBox& EditCombo() { return edit_combo_; }
  velmora::platform::BrowserFrame* Browser() { return browser_.get(); }
  // The native control a layout record of this name showed, null when none did.
  velmora::platform::Window* NativeControlByName(const std::string& name);
  const CommonDlgServices& services() const { return services_; }

  // SkinOwner, SkinCommonDialogOwner
  velmora::platform::Hwnd OwnerWindow() const override { return hwnd(); }
  velmora::platform::Surface* BackBuffer() override;
  SkinCommonDialogOwner* AsCommonDialog() override { return this; }
  void OnSkinButtonClicked(CQZin* element) override;

  bool PreTranslateMessage(velmora::platform::Message& message) override;

 protected:
  velmora::platform::LResult WindowProc(uint32_t message, velmora::platform::WParam w,
                                        velmora::platform::LParam l) override;

 private:
  // ---- Reached only from the shell's own messages and set-up ----
  void UpdateTitle();
  void PlaceWindow();
  void CreateBackBuffer();
  void RedrawElements();
  void CaptureNativeControls();
  void InitListElement(const SkinLayoutRecord& record);
  void BuildListImageList();
  void InitEditElement(const SkinLayoutRecord& record);
  void InitIpElement(const SkinLayoutRecord& record);
  void InitComboElement(const SkinLayoutRecord& record);
  void InitRadioElement(const SkinLayoutRecord& record);
  void InitBrowserElement(const SkinLayoutRecord& record);
  std::string GetShownLoginCode() const;
  std::string GetReceiverAddressText() const;
  // Tab (Shift+Tab: backwards) in a page with its own tab order: the focus goes to the next
  // control of the page's order that is shown and enabled.
  void CycleFocus(bool backwards = false);

  void CreateTemplateControls();
  // The edit or the address box with that id; null when there is none.
  velmora::platform::Hwnd ControlOf(int control);
  // The page of m_nMode, made from the opener's page setup when first asked for.
  CommonDlgPage& Page();
  void OnTimer(uintptr_t timer_id);
  void OnShowWindow(bool show);
  void OnLButtonDown(velmora::platform::Point point);
  void OnMouseMove(velmora::platform::Point point);
  void OnLButtonUp();
  velmora::platform::LResult OnNotify(const void* header);
  void OnCommand(velmora::platform::WParam w);
  // Fills the common fields of a skin element and appends it to the element list.
  void AttachElement(std::unique_ptr<CQZin> element, const SkinLayoutRecord& record);
  void ShowControl(velmora::platform::Hwnd control, const SkinLayoutRecord& record);
  CaptionContext MakeCaptionContext() const;
  std::optional<CaptionDevice> DeviceFields() const;
  std::string ResolveDataFolder();
  velmora::platform::Registry& Registry() const;

  CommonDlgServices services_;
  // What the opener gave (CommonDlgSetup); the page's own part is the page's.
  int m_nMode = 0;
  uint8_t m_bLayered = 0;
  std::string m_strAppFolder;
  std::string m_strFontName;
  CommonDlgDevice* m_pDevice = nullptr;
  std::string m_strDataFolder;
  velmora::platform::Hwnd modal_owner_;
  CommonDlgPageSetup page_setup_;  // until the page is made
  std::unique_ptr<CommonDlgPage> page_;
  std::optional<int> modal_result_;
  velmora::platform::Surface back_buffer_;
  bool has_back_buffer_ = false;
  std::vector<std::unique_ptr<CQZin>> owned_elements_;
  std::vector<SkinLayoutRecord> layout_;
  std::map<int, std::unique_ptr<velmora::platform::EditControl>> edits_;
  CQZIPController ip_control_;
  velmora::platform::ListView list_;
  velmora::platform::ComboBox group_combo_;
  velmora::platform::ComboBox edit_combo_;
  velmora::platform::RadioButton radio1_;
  velmora::platform::RadioButton radio2_;
  std::unique_ptr<velmora::platform::BrowserFrame> browser_;
  std::map<std::string, velmora::platform::Window*> native_by_name_;
  std::shared_ptr<velmora::platform::ImageList> image_list_;
  std::string initial_user_name_;  // the login name read at initialisation
  int focus_index_ = 0;            // where the last Tab put the focus in the page's order
  velmora::platform::Point drag_start_;
  velmora::platform::Rect browser_rect_;
};

}  // namespace velmora::dialogs
