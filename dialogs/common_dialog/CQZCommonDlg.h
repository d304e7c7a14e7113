// The one skinned modal dialog behind every secondary window of the program: access points, key
// entry, receivers, About, login, profiles, messages, the reconnect notice, the receiver page
// and the audio notices. The opener sets m_nMode and the members the mode needs, runs it
// (DoModal, or Open then RunModal so the open dialog can be looked at), reads the results.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/common_dialog/caption_rules.h"
#include "dialogs/common_dialog/common_dlg_services.h"
#include "dialogs/common_dialog/server_list_entry.h"
#include "dialogs/layout/skin_layout_record.h"
#include "dialogs/profile_store/profile_store.h"
#include "platform/gfx/surface.h"
#include "platform/ui/controls/browser_frame.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/radio_button.h"
#include "platform/ui/window.h"
#include "platform/wifi/wlan_join.h"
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

class CQZCommonDlg : public velmora::platform::Window,
                     public CQZContainer,
                     public CQZImageDrawing,
                     public SkinOwner,
                     public SkinCommonDialogOwner {
 public:
  static constexpr int kBackBufferWidth = 459;
  static constexpr int kBackBufferHeight = 560;

  // Throws std::invalid_argument when a required service is missing (a wiring fault).
  explicit CQZCommonDlg(CommonDlgServices services);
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

  // --- Set-up and painting -------------------------------------------------------------------
  bool OnInitDialog();
  void UpdateTitle();
  void PlaceWindow();
  void CreateBackBuffer();
  void RedrawElements();
  void OnPaint();
  void CaptureNativeControls();
  // Resolves m_strDataFolder; jxs.ini SIZE (0 when absent or not copyable).
  int GetLayoutSize();

  // --- Elements ------------------------------------------------------------------------------
  // 0 after creating the elements of the mode's table, -1 when the mode has none.
  int CreateSkinElements();
  void InitTextElement(int format, CQZin* text, const std::array<uint8_t, 3>& rgb, int size,
                       int weight, const SkinLayoutRecord& record);
  void InitImageElement(CQZin* image, const SkinLayoutRecord& record);
  void InitButtonElement(CQZin* button, const SkinLayoutRecord& record);
  void InitListElement(const SkinLayoutRecord& record);
  void BuildListImageList();
  void InitEditElement(const SkinLayoutRecord& record);
  void InitIpElement(const SkinLayoutRecord& record);
  void InitComboElement(const SkinLayoutRecord& record);
  void InitRadioElement(const SkinLayoutRecord& record);
  void InitBrowserElement(const SkinLayoutRecord& record);
  // The element made from the record with that name, null when there is none.
  CQZin* FindElementByName(const std::string& name) const;

  // --- Caption sources -----------------------------------------------------------------------
  static std::string GetVersionText();
  std::string GetDeviceNameText() const;
  std::string GetShownLoginCode() const;
  std::string GetReceiverAddressText() const;
  std::string GetApNameText() const { return m_strApName; }

  // --- Profiles ------------------------------------------------------------------------------
  int LoadProfileList();
  bool FillProfileForm();
  void FillGroupCombo();
  bool SaveProfileForm();
  void FillKeyForm();
  bool CheckKeyForm();
  void FitProfileListHeight();
  void ShowAllProfiles();
  void SetShownProfiles(const std::vector<ProfileRecord>& profiles);
  bool SetCurrentProfile(const ProfileRecord& profile);
  void GetCurrentProfile(ProfileRecord& out) const;
  void FillGroupFilterCombo();
  void ShowGroupProfiles(const std::string& group);
  void SelectFirstProfile();

  // --- Lists, sorting, receiver page ---------------------------------------------------------
  void FillAccessPointList();
  void SortServerList(bool descending, int column);
  int SortAccessPoints(bool descending);
  std::string ReadJxsIniValue(const std::string& key) const;
  void SetServerInfo(const std::string& address, const std::string& login_code);
  // The receiver page's address (mode 17), nullopt when the receiver address is not usable.
  std::optional<std::string> ReceiverPageAddress() const;
  std::string GetKey() const { return m_strKey; }

  // --- Nested dialogs ------------------------------------------------------------------------
  // A dialog of `mode` that shares this one's services, folders, font, receiver and layering.
  std::unique_ptr<CQZCommonDlg> MakeNested(int mode) const;
  // Runs it through the nested-dialog runner; returns its modal result.
  int RunNested(CQZCommonDlg& nested);
  // A message of `mode` (8 to 12) over this dialog.
  void ShowNestedMessage(int mode, const std::string& title, const std::string& text);

  // --- Actions: buttons, keys, list and combo events -----------------------------------------
  // Tab (Shift+Tab: backwards) in modes 6 and 7: the focus goes to the next control of the
  // mode's order that is shown and enabled.
  void CycleFocus(bool backwards = false);
  void OnListClick();
  void OnListDblClk();
  void OnGroupChanged();
  // The two key edits (at most 124 characters each) hold the same text.
  bool KeysMatch();
  // Takes the key when both edits agree and its length is one a Wi-Fi key can have.
  bool SaveKey();
  void ReadLoginFields();
  void RefillServerList();
  // The access point chosen in mode 1 (m_vecShownAps at m_nSelected); empty or 0 before a
  // choice.
  std::string GetSelectedSsid() const;
  std::string GetSelectedApInterface() const;
  int GetSelectedApSecured() const;
  int GetSelectedApSignal() const;

  // --- Access-point scan ---------------------------------------------------------------------
  // Lists the access points again on a worker while this thread keeps running its windows, then
  // refills the list. Returns at once while another scan of the process runs.
  void ScanAccessPoints();

  // --- Native controls -----------------------------------------------------------------------
  velmora::platform::EditControl* Edit(int id);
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

  // --- Members (opener's "in" and "out") ----------------------------------------------------
  std::vector<velmora::platform::SAPInfo> m_vecShownAps;
  std::vector<velmora::platform::SAPInfo> m_vecAllAps;
  std::vector<ServerListEntry> servers_;
  int m_nMode = 0;
  int m_nSelected = 0;
  int m_nAnswer = 0;
  ProfileStore m_profileStore;
  std::string m_strMessageTitle;
  std::string m_strApName;
  std::string m_strMessageText;
  std::string m_strAppFolder;
  std::string m_strFontName;
  std::string m_strUserName;
  std::string m_strLoginCode;
  std::string m_strLoginExtra;
  uint8_t m_bLayered = 0;
  uint32_t m_dwServerIp = 0;  // network order
  velmora::platform::CWlanJoin* m_pWlan = nullptr;
  CommonDlgDevice* m_pDevice = nullptr;
  int m_nMessageIcon = 0;
  int m_nFormKind = 0;
  std::string m_strEditGroup;
  std::string m_strEditName;
  std::string m_strDataFolder;
  std::string m_strKey;
  uint8_t m_bAllowSsidEdit = 0;
  int focus_index_ = 0;
  velmora::platform::Point drag_start_;
  std::vector<ProfileRecord> m_vecShownProfiles;
  ProfileRecord m_curProfile;
  std::string m_strEnteredKey;
  int m_nSecurity = 0;
  std::string m_strServerAddr;
  uint8_t server_search_running_ = 0;
  uint8_t ap_scan_running_ = 0;
  velmora::platform::Rect browser_rect_;
  uint8_t m_bSortDescending0 = 1;
  uint8_t m_bSortDescending1 = 1;
  // Mode 16: the window the notice is laid over (the main window), set by its opener.
  velmora::platform::Hwnd reconnect_owner_;
  // The window disabled while this dialog runs: the opening dialog of a nested one.
  velmora::platform::Hwnd modal_owner_;

 protected:
  velmora::platform::LResult WindowProc(uint32_t message, velmora::platform::WParam w,
                                        velmora::platform::LParam l) override;

 private:
  void CreateTemplateControls();
  // The edit or the address box with that id; null when there is none.
  velmora::platform::Hwnd ControlOf(int control);
  // Gives it the focus when it is shown and enabled; false when it can take none.
  bool FocusControl(int control);
  // Mode 6: the address when it is still to be typed, else the login code.
  void FocusFirstLoginField();
  // Actions (common_dlg_actions.cpp).
  bool OnEnter();
  int FirstSelectedRow() const;
  void CloseWithSelection();
  void ConfirmKey();
  void ConfirmKeyForm();
  bool ConnectSelectedProfile();
  void RefreshServerList();
  void RefreshAccessPoints();
  void OpenKeyEditor();
  void OpenProfileEditor(int form_kind);
  void OpenProfileManager();
  void DeleteSelectedProfile();
  std::string GroupFilterText() const;
  // Shows the profiles of `group` (a group that has profiles) with its combo entry chosen by
  // name, or every profile with entry 0.
  void ShowProfilesOf(const std::string& group);
  void ReshowProfiles(const std::string& group);
  void SaveAndReloadProfiles();
  // The body of the scan's worker: the library's list, in its order.
  void AccessPointScanThread(std::vector<velmora::platform::SAPInfo>* found);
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
  std::string BuiltInLoginCode() const;
  std::string LoginNameFromEnvironment() const;
  std::string ResolveDataFolder();
  // Tells the user when the profile modes found a profile file they could not read.
  void ReportUnreadableProfiles();
  // Fills a profile record from the profile form's fields.
  ProfileRecord ReadProfileForm(int* filled_address_fields);
  velmora::platform::Registry& Registry() const;
  velmora::platform::SecretBox& Box() const;

  CommonDlgServices services_;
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
};

}  // namespace velmora::dialogs
