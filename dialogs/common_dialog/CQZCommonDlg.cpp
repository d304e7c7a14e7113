/*
 * Runs one dialog window whose content and decisions come from a page object chosen by mode. Open
 * creates the window, its native controls and skin elements and then lets the page finish;
 * RunModal waits in a modal loop until EndDialog has stored modal_result_, which may already
 * happen during Open. Painting gathers the visible native controls in a back buffer and copies
 * that to the window. Dragging and message routing are handled here, while closing, focus and
 * profiles go to the page. Nested dialogs share the services and take this window as owner.
 */
#include "dialogs/common_dialog/CQZCommonDlg.h"

#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "base/data_folder/data_folder.h"
#include "base/data_folder/settings_file.h"
#include "base/system_info/os_version_code.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "dialogs/common_dialog/pages/common_dlg_page.h"
#include "i18n/translation.h"
#include "platform/system/ini_file.h"
#include "platform/system/registry.h"
#include "platform/system/secret_box.h"
#include "platform/system/special_folders.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "skin/CQZin.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace base = velmora::base;
namespace id = common_dlg_id;

namespace {

constexpr vp::Color kBackBufferStart = 0xFF000000;
// The edits of the dialog template: id, digits only, password.
struct TemplateEdit {
  int id;
  bool digits;
  bool password;
};
constexpr TemplateEdit kTemplateEdits[] = {
    {id::kLoginCodeEdit, true, false},    {id::kUserNameEdit, false, false},
    {id::kDigitsEdit, true, false},       {id::kExtraEdit, false, false},
    {id::kProfileNameEdit, false, false}, {id::kKeyEdit, false, true},
    {id::kKeyCheckEdit, false, true}};
// The controls whose pixels painting copies into the back buffer, in this order.
constexpr int kCapturedEdits[] = {1004, 1005, 1003, 1010, 1011, 1012, 1013};

int DecimalValue(const std::string& text) {
  // Text without a leading number gives 0. long can be wider than int, so 3000000000 is clamped to
  // 2147483647 instead of being cut by the cast.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The dialog reads secrets, stored keys, the registry, the start folder and the user's folders,
// locale and name, and opens pages in a browser, without looking; services without one of them
// are a wiring fault.
CommonDlgServices Complete(CommonDlgServices services) {
  if (!services.secret_box || !services.wlan || !services.registry ||
      services.local_app_data.empty() || services.locale.empty() || !services.login_name)
    throw std::invalid_argument(
        "a common dialog needs a secret box, a Wi-Fi backend, a registry, the local data folder, "
        "the locale and the login name");
  if (!services.url_launcher || services.start_folder.empty())
    throw std::invalid_argument("a common dialog needs a browser launcher and the start folder");
  return services;
}

}  // namespace

// Complete throws on missing services, so no dialog object comes into being without them. The
// setup is a by-value copy emptied member by member; its page part is moved on once more when
// Page() builds the page.
CQZCommonDlg::CQZCommonDlg(CommonDlgServices services, CommonDlgSetup setup)
    : services_(Complete(std::move(services))),
      m_nMode(setup.mode),
      m_bLayered(setup.look.layered ? 1 : 0),
      m_strAppFolder(std::move(setup.look.program_folder)),
      m_strFontName(std::move(setup.look.font_name)),
      m_pDevice(setup.device),
      m_strDataFolder(std::move(setup.data_folder)),
      modal_owner_(setup.modal_owner),
      page_setup_(std::move(setup.page)) {
  // Made now, so that the outcome can be read before the dialog opens.
  Page();
}

CQZCommonDlg::~CQZCommonDlg() {
  // The list of plain pointers is emptied before the owned elements go, so it holds none that
  // point to deleted ones; the window is destroyed last.
  m_vecChildren.clear();
  owned_elements_.clear();
  Destroy();
}

vp::Registry& CQZCommonDlg::Registry() const {
  return *services_.registry;
}

// --- Running ---------------------------------------------------------------------------------

bool CQZCommonDlg::Open() {
  // Forgets the result of an earlier run, so the same object can be opened again.
  modal_result_.reset();
  vp::CreateParams params;
  params.class_name = "#32770";
  params.rect =
      vp::Rect::FromXywh(0, 0, kCommonDlgTemplateSize.width, kCommonDlgTemplateSize.height);
  const vp::Rect screen = vp::GetDesktopRect();
  // Centres the template size on the screen; PlaceWindow moves the window again when the mode has
  // a size of its own.
  params.rect = params.rect.Offset((screen.Width() - kCommonDlgTemplateSize.width) / 2,
                                   (screen.Height() - kCommonDlgTemplateSize.height) / 2);
  params.style = vp::WS_POPUP;
  params.ex_style = vp::WS_EX_APPWINDOW;
  params.owner = modal_owner_;
  params.class_style = vp::CS_DBLCLKS;
  params.role = vp::WindowRole::kDialog;
  if (!Create(params))
    return false;
  CreateTemplateControls();
  OnInitDialog();
  // Initialisation can already end the dialog. It then stays hidden, and RunModal returns the
  // stored result without entering the loop.
  if (!modal_result_)
    vp::ShowWindow(hwnd(), vp::SW_SHOW);
  return true;
}

int CQZCommonDlg::RunModal() {
  // Without a window there is nothing to wait for: an earlier result is repeated, otherwise -1 is
  // returned.
  if (!hwnd())
    return modal_result_.value_or(-1);
  if (!modal_result_) {
    const int result = vp::RunModalLoop(hwnd());
    // A result stored by EndDialog wins. The loop's own value is used only when the loop ended
    // some other way, and it is stored so that Outcome reports the same number.
    if (!modal_result_)
      modal_result_ = result;
  }
  Destroy();
  return *modal_result_;
}

int CQZCommonDlg::DoModal() {
  if (!Open())
    return -1;
  return RunModal();
}

void CQZCommonDlg::EndDialog(int result) {
  // The first result counts; later calls, such as a close command after a choice was made, change
  // nothing.
  if (modal_result_)
    return;
  modal_result_ = result;
  // Before the loop has started, the stored result alone is enough, because RunModal checks it
  // first.
  if (hwnd() && vp::IsInModalLoop(hwnd()))
    vp::EndModalLoop(hwnd(), result);
}

// --- Template controls -------------------------------------------------------------------------

void CQZCommonDlg::CreateTemplateControls() {
  // Every control of the template starts hidden; a layout record shows the ones a mode uses.
  const vp::Rect nowhere = vp::Rect::FromXywh(0, 0, 175, 20);
  for (const TemplateEdit& e : kTemplateEdits) {
    auto edit = std::make_unique<vp::EditControl>();
    // An edit that cannot be created is left out of the map, so Edit() returns null for its id and
    // callers have to check.
    if (!edit->CreateControl(hwnd(), e.id, nowhere, vp::WS_TABSTOP))
      continue;
    edit->SetDigitsOnly(e.digits);
    if (e.password)
      edit->SetPasswordChar('*');
    vp::ShowWindow(edit->hwnd(), vp::SW_HIDE);
    edits_[e.id] = std::move(edit);
  }
  if (ip_control_.CreateAddress(hwnd(), id::kIpAddress, nowhere, vp::WS_TABSTOP))
    vp::ShowWindow(ip_control_.hwnd(), vp::SW_HIDE);
  // A control whose creation failed has no handle and is skipped.
  auto hide = [](vp::Hwnd h) {
    if (h)
      vp::ShowWindow(h, vp::SW_HIDE);
  };
  radio1_.CreateControl(hwnd(), id::kRadio1, nowhere, vp::WS_TABSTOP);
  radio2_.CreateControl(hwnd(), id::kRadio2, nowhere, vp::WS_TABSTOP);
  list_.CreateControl(hwnd(), id::kList, nowhere, vp::WS_TABSTOP);
  group_combo_.CreateControl(hwnd(), id::kGroupCombo, nowhere, vp::WS_TABSTOP);
  edit_combo_.CreateControl(hwnd(), id::kEditCombo, nowhere, vp::WS_TABSTOP);
  edit_combo_.SetEditable(true);
  for (vp::Hwnd h :
       {radio1_.hwnd(), radio2_.hwnd(), list_.hwnd(), group_combo_.hwnd(), edit_combo_.hwnd()})
    hide(h);
}

// Gives a borrowed pointer that the map keeps owning, or null for an id without an edit.
vp::EditControl* CQZCommonDlg::Edit(int ctrl_id) {
  const auto found = edits_.find(ctrl_id);
  return found == edits_.end() ? nullptr : found->second.get();
}

vp::Window* CQZCommonDlg::NativeControlByName(const std::string& name) {
  const auto found = native_by_name_.find(name);
  return found == native_by_name_.end() ? nullptr : found->second;
}

// --- Initialisation ----------------------------------------------------------------------------

CommonDlgOutcome CQZCommonDlg::Outcome() const {
  // Reads page_ directly because this method is const; the constructor has already made the page.
  // The page supplies everything but the result, which is -1 while the dialog has not ended.
  CommonDlgOutcome outcome = page_->Outcome();
  outcome.result = modal_result_.value_or(-1);
  return outcome;
}

bool CQZCommonDlg::OnInitDialog() {
  // Loading the profiles also resolves m_strDataFolder, which later reads of the settings file
  // depend on.
  LoadProfileList();
  // The program folder stays a value: the process's current directory is never changed.
  CreateBackBuffer();
  // The catalogs were bound once by the program's start, on its UI thread: binding sets the
  // process's locale, and a dialog may open on a worker's thread while the UI thread runs.
  initial_user_name_ = services_.login_name();
  UpdateTitle();
  PlaceWindow();
  CreateSkinElements();
  vp::SetFocus(hwnd());
  // The layered style has to be set before an opacity can take effect; 255 is fully opaque.
  if (m_bLayered == 1) {
    vp::SetWindowExStyle(hwnd(), vp::GetWindowExStyle(hwnd()) | vp::WS_EX_LAYERED);
    vp::SetLayeredOpacity(hwnd(), 255);
  }
  RedrawElements();
  // With a delay of 0 the timer fires once messages are being handled, so the page's focus step
  // runs after this initialisation instead of within it.
  vp::SetTimer(hwnd(), id::kFocusTimer, 0);
  // Called last, so the page finds the window placed and the controls and skin elements created;
  // it may end the dialog from here.
  Page().OnInitialised(*this);
  return true;
}

CommonDlgPage& CQZCommonDlg::Page() {
  // The one place the mode picks the page.
  if (!page_)
    page_ = MakeCommonDlgPage(m_nMode, std::move(page_setup_));
  return *page_;
}

void CQZCommonDlg::UpdateTitle() {
  const int mode = Page().mode();
  const std::string title = CommonDlgTitleFromStringTable(mode)
                                ? velmora::i18n::LoadTranslatedString(65222)
                                : velmora::i18n::TranslateText(CommonDlgModeTitleText(mode));
  vp::SetWindowText(hwnd(), title);
}

void CQZCommonDlg::PlaceWindow() {
  CommonDlgPage& page = Page();
  // The page's layout size is asked for first because the window size is chosen from it, together
  // with the mode and the version code.
  const int layout_size = page.LayoutSize(*this);
  const auto size = CommonDlgWindowSize(page.mode(), layout_size, base::GetOSVersionCodeSilent());
  // A mode without a size of its own keeps the window where Open put it; the page still places its
  // controls below.
  if (size) {
    const vp::Rect screen = vp::GetDesktopRect();
    vp::MoveWindow(hwnd(), vp::Rect::FromXywh((screen.Width() - size->width) / 2,
                                              (screen.Height() - size->height) / 2, size->width,
                                              size->height));
    vp::SetKeepAbove(hwnd(), page.KeepsAbove());
  }
  page.Place(*this);
}

void CQZCommonDlg::CreateBackBuffer() {
  // A second call keeps the existing buffer and what has been drawn into it.
  if (has_back_buffer_)
    return;
  back_buffer_ = vp::Surface(kBackBufferWidth, kBackBufferHeight, kBackBufferStart);
  has_back_buffer_ = true;
}

vp::Surface* CQZCommonDlg::BackBuffer() {
  // Null until CreateBackBuffer has run, so callers have to check.
  return has_back_buffer_ ? &back_buffer_ : nullptr;
}

void CQZCommonDlg::RedrawElements() {
  // Elements are drawn in list order, and the page is told only after the last one.
  for (CQZin* element : m_vecChildren)
    element->Draw();
  Page().OnRedrawn(*this);
}

// --- Painting ----------------------------------------------------------------------------------

void CQZCommonDlg::CaptureNativeControls() {
  if (!has_back_buffer_)
    return;
  // Returns whether the control was printed; a missing or hidden one is left out of the buffer.
  auto print = [this](vp::Hwnd control) {
    if (!control || !vp::IsWindowVisible(control))
      return false;
    // The control draws itself into the back buffer at its place (no screen grab).
    const vp::Rect at = vp::GetWindowRect(control);
    vp::Canvas canvas(back_buffer_, {at.left, at.top}, at);
    // The canvas is a local whose address travels in the message. That works because SendMessage
    // returns only after the control has handled it; a posted message would find the canvas gone.
    vp::SendMessage(control, vp::WM_PRINTCLIENT, reinterpret_cast<vp::WParam>(&canvas), 0);
    return true;
  };
  for (int edit_id : kCapturedEdits) {
    if (vp::EditControl* edit = Edit(edit_id))
      print(edit->hwnd());
  }
  // When the address control is visible, the skin elements are drawn again after it and the whole
  // window is marked for repainting. The combo box and the list are printed afterwards and so end
  // up later in the buffer.
  if (print(ip_control_.hwnd())) {
    RedrawElements();
    vp::InvalidateRect(hwnd(), nullptr, false);
  }
  print(group_combo_.hwnd());
  print(list_.hwnd());
}

void CQZCommonDlg::OnPaint() {
  // Runs before the copy below, so the buffer holds the controls' current pixels when it goes to
  // the window.
  CaptureNativeControls();
  vp::PaintScope paint(hwnd());
  vp::Canvas* canvas = paint.canvas();
  // The browser is printed after the other controls, and only when it has a non-empty rectangle in
  // the buffer to draw into.
  if (browser_rect_.Width() > 0 && browser_rect_.Height() > 0 && browser_ && has_back_buffer_) {
    vp::Canvas browser(back_buffer_, {browser_rect_.left, browser_rect_.top}, browser_rect_);
    vp::SendMessage(browser_->hwnd(), vp::WM_PRINTCLIENT, reinterpret_cast<vp::WParam>(&browser),
                    0);
  }
  if (canvas && has_back_buffer_) {
    const vp::Rect client = vp::GetClientRect(hwnd());
    // Copies an area of the client's size from the buffer's top left corner without scaling.
    // Without a buffer nothing is copied.
    canvas->Blit(back_buffer_, {0, 0, client.Width(), client.Height()}, {0, 0});
  }
}

// --- Messages ----------------------------------------------------------------------------------

vp::LResult CQZCommonDlg::WindowProc(uint32_t message, vp::WParam w, vp::LParam l) {
  switch (message) {
    case vp::WM_PAINT:
      OnPaint();
      return 0;
    case vp::WM_ERASEBKGND:
      // Reports the background as erased: OnPaint copies the buffer over the client area, and a
      // separate erase would only flicker.
      return 1;
    case vp::WM_TIMER:
      OnTimer(w);
      return 0;
    case vp::WM_LBUTTONDOWN:
      OnLButtonDown(vp::PointFromLParam(l));
      return 0;
    case vp::WM_MOUSEMOVE:
      OnMouseMove(vp::PointFromLParam(l));
      return 0;
    case vp::WM_LBUTTONUP:
      OnLButtonUp();
      return 0;
    case vp::WM_MOUSEWHEEL:
      // Wheel messages end here and do not reach the default handling.
      return 0;
    case vp::WM_SHOWWINDOW:
      OnShowWindow(w != 0);
      return 0;
    case vp::WM_CLOSE:
      // The page decides what closing means; the window is not destroyed at this point.
      Page().OnClose(*this);
      return 0;
    case vp::WM_COMMAND:
      OnCommand(w);
      return 0;
    case vp::WM_NOTIFY:
      // The parameter carries a pointer to the notification's data, which is only borrowed for
      // this call.
      return OnNotify(reinterpret_cast<const void*>(l));
    default:
      return DefWindowProc(message, w, l);
  }
}

void CQZCommonDlg::OnCommand(vp::WParam w) {
  const int control = vp::LowWord(w);
  const int code = vp::HighWord(w);
  // The program's exit closes every open dialog as cancelled, as WM_CLOSE does: no picker or
  // login may act on a choice while the program shuts down.
  if (w == static_cast<vp::WParam>(id::kCloseCommand)) {
    Page().OnClose(*this);
    return;
  }
  // The template's hidden OK never closes the dialog; an edited group name needs nothing.
  if (control == id::kGroupCombo && code == vp::CBN_SELCHANGE)
    OnGroupChanged();
}

void CQZCommonDlg::OnTimer(uintptr_t timer_id) {
  if (timer_id != id::kFocusTimer)
    return;
  // Stopped before the page is called, which makes the repeating timer fire once; if the page ran
  // a message loop of its own, the timer would otherwise fire again inside it.
  vp::KillTimer(hwnd(), id::kFocusTimer);
  Page().OnFocusTimer(*this);
}

void CQZCommonDlg::OnShowWindow(bool show) {
  if (show)
    Page().OnShown(*this);
}

void CQZCommonDlg::OnLButtonDown(vp::Point point) {
  // Capturing the mouse keeps the moves coming when the pointer leaves the window. The start point
  // is kept in client coordinates.
  vp::SetCapture(hwnd());
  drag_start_ = point;
}

void CQZCommonDlg::OnMouseMove(vp::Point point) {
  // Holding the capture doubles as the sign that a drag is on: it is taken on button down and
  // released on button up.
  if (vp::GetCapture() != hwnd() || !Page().MovesWithTheMouse())
    return;
  const vp::Rect rect = vp::GetWindowRect(hwnd());
  // Grabbed at (10, 10) with the pointer now at (25, 12), the window moves by (15, 2). The pointer
  // is then at (10, 10) of the client area again, so drag_start_ needs no update.
  vp::MoveWindow(hwnd(), rect.Offset(point.x - drag_start_.x, point.y - drag_start_.y));
}

void CQZCommonDlg::OnLButtonUp() {
  vp::ReleaseCapture();
}

// --- Settings and folders ----------------------------------------------------------------------

std::string CQZCommonDlg::ResolveDataFolder() {
  // The folder is chosen anew on each call and replaces the one the setup passed in;
  // ReadJxsIniValue reads from whatever the last call left.
  const std::string& local = services_.local_app_data;
  // The settings and profiles stay in the start folder; the program folder holds only the files
  // shipped with the program.
  m_strDataFolder =
      base::ChooseDataFolder(base::ReadInstallPath(Registry(), base::kInstallPathBufferChars),
                             services_.start_folder, local);
  return m_strDataFolder;
}

int CQZCommonDlg::GetLayoutSize() {
  const std::string folder = ResolveDataFolder();
  const std::string settings = folder + "/" + base::kSettingsFileName;
  // On a first run the shipped settings file is copied into the data folder, which is created
  // beforehand. If there is no shipped file or the copy fails, the size is 0.
  if (!vp::FileExists(settings)) {
    vp::CreateFolders(folder);
    const std::string shipped = m_strAppFolder + "/" + base::kSettingsFileName;
    if (!vp::FileExists(shipped) || !base::CopyFileWithoutOverwrite(shipped, settings))
      return 0;
  }
  // A missing SIZE entry reads as empty text and therefore also gives 0.
  return DecimalValue(ReadJxsIniValue("SIZE"));
}

std::string CQZCommonDlg::ReadJxsIniValue(const std::string& key) const {
  return vp::ReadIniString(m_strDataFolder + "/" + base::kSettingsFileName, base::kSettingsSection,
                           key, "", 1024);
}

std::string CQZCommonDlg::BuiltInLoginCode() const {
  const std::string code = ReadJxsIniValue("BuiltInLoginCode");
  // A missing key and an empty value look the same here, and both give the default code.
  return code.empty() ? std::string(base::kDefaultBuiltInLoginCode) : code;
}

// --- Nested dialogs ----------------------------------------------------------------------------

CommonDlgSetup CQZCommonDlg::NestedSetup(int mode) const {
  // Hands on the look, data folder and device, with this window as the modal owner. The page part
  // stays at its default for the caller to fill in.
  CommonDlgSetup setup;
  setup.mode = mode;
  setup.look = {m_bLayered == 1, m_strAppFolder, m_strFontName};
  setup.data_folder = m_strDataFolder;
  setup.device = m_pDevice;
  setup.modal_owner = hwnd();
  return setup;
}

CommonDlgOutcome CQZCommonDlg::RunNested(const CommonDlgSetup& setup) {
  // The constructor takes services and setup by value, so both are copied and setup is still
  // intact for the runner below.
  CQZCommonDlg nested(services_, setup);
  // A nested runner, when the services have one, runs the dialog and supplies the outcome itself;
  // otherwise the dialog runs its own modal loop.
  if (services_.nested)
    return services_.nested->Run(nested, setup);
  nested.DoModal();
  return nested.Outcome();
}

void CQZCommonDlg::ShowNestedMessage(int mode, const std::string& title, const std::string& text) {
  CommonDlgSetup message = NestedSetup(mode);
  message.page = MessageSetup{title, text};
  // The outcome is dropped, since a message leaves the caller nothing to decide.
  RunNested(message);
}

// --- Profiles ----------------------------------------------------------------------------------

int CQZCommonDlg::LoadProfileList() {
  // The folder is resolved before the page reads from it, so this call also refreshes
  // m_strDataFolder.
  return Page().LoadProfiles(*this, ResolveDataFolder());
}

void CQZCommonDlg::SelectFirstProfile() {
  Page().SelectFirstProfile();
}

void CQZCommonDlg::GetCurrentProfile(ProfileRecord& out) const {
  // The group is not part of the current profile: `out` keeps its own.
  const ProfileRecord current = page_->Outcome().profile;
  // The fields are copied singly because assigning the whole record would overwrite the caller's
  // group.
  out.ProfileName = current.ProfileName;
  out.SSID = current.SSID;
  out.ServerIP = current.ServerIP;
  out.UserName = current.UserName;
  out.LoginCode = current.LoginCode;
  out.WPAKey = current.WPAKey;
}

}  // namespace velmora::dialogs
