// The common dialog's elements: the walk over the mode's layout table, one initialiser per
// element class, and the captions and start states that depend on the mode.
#include <algorithm>
#include <array>

#include "base/system_info/os_version_code.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/pages/common_dlg_page.h"
#include "dialogs/layout/layout_tables.h"
#include "i18n/translation.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"
#include "skin/CQZButton.h"
#include "skin/CQZImage.h"
#include "skin/CQZText.h"
#include "skin/SkinBitmaps.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace id = common_dlg_id;
using velmora::i18n::LoadTranslatedString;
using velmora::i18n::TranslateText;

namespace {

constexpr int kButtonFontSize = 12;
// A combo box record's height includes its open list; the closed box is this high.
constexpr int kComboBoxHeight = 20;
constexpr int kElementFontSize = 12;
constexpr vp::Color kListBackground = vp::Argb(0xFF, 219, 236, 255);
constexpr int kListFontSize = 16;
// Signal levels 0-4, then the same with a padlock.
constexpr int kFirstApIcon = 5098;
constexpr int kApIconCount = 10;
constexpr vp::Size kApIconSize{16, 16};
// Message icons by m_nMessageIcon 1-5: stop, information, people, question, warning.
constexpr int kFirstMessageIcon = 5054;
constexpr int kMessageIconCount = 5;

vp::Rect RecordRect(const SkinLayoutRecord& r) {
  return vp::Rect::FromXywh(r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight);
}

}  // namespace

// Returns -1 before making anything when no layout table fits the mode, size and system, and 0
// once the table is walked. Each skin element is attached first and initialised after, while
// native controls already exist as members (the browser excepted) and are only shown, placed and
// filled.
int CQZCommonDlg::CreateSkinElements() {
  CommonDlgPage& page = Page();
  if (!SelectLayoutTable(page.mode(), page.LayoutSize(*this),
                         velmora::base::GetOSVersionCodeSilent(), layout_))
    return -1;
  // The walk ends at the end record or at the end of the table, whichever comes first. A record
  // whose class matches none of the names below is passed over without an error.
  for (const SkinLayoutRecord& record : layout_) {
    if (record.IsEnd())
      break;
    const std::string& cls = record.m_szClass;
    if (cls == skin_element_class::kText) {
      auto text = std::make_unique<CQZText>();
      // The caption rules get the mode, the record's name and its translated text, plus a context
      // built anew for each text record, so a caption reflects the device and page at this moment.
      text->m_strCaption = CommonDlgTextCaption(
          page.mode(), record.m_szName, TranslateText(record.m_szCaption), MakeCaptionContext());
      const CommonDlgTextStyle style = CommonDlgTextStyleFor(record.m_nCtrlID);
      // The plain pointer is taken before the move. It stays valid afterwards because the move
      // changes the owner and not the object's address.
      CQZText* raw = text.get();
      // Attaching has to come before the initialiser: CreateElementWindow runs in there, and by
      // then the owner, rectangle and name must be set.
      AttachElement(std::move(text), record);
      InitTextElement(style.format, raw, style.rgb, style.size, 400, record);
    } else if (cls == skin_element_class::kImage) {
      auto image = std::make_unique<CQZImage>();
      CQZImage* raw = image.get();
      AttachElement(std::move(image), record);
      InitImageElement(raw, record);
    } else if (cls == skin_element_class::kButton) {
      auto button = std::make_unique<CQZButton>();
      CQZButton* raw = button.get();
      AttachElement(std::move(button), record);
      InitButtonElement(raw, record);
    } else if (cls == skin_element_class::kListControl) {
      InitListElement(record);
    } else if (cls == skin_element_class::kEdit) {
      InitEditElement(record);
    } else if (cls == skin_element_class::kIpController) {
      InitIpElement(record);
    } else if (cls == skin_element_class::kCombo) {
      InitComboElement(record);
    } else if (cls == skin_element_class::kRadio) {
      InitRadioElement(record);
    } else if (cls == skin_element_class::kBrowser) {
      InitBrowserElement(record);
    }
  }
  // The page gets its turn after the whole table, so it can look up any element or control by
  // name, whatever its place in the table.
  page.OnElementsCreated(*this);
  // Native controls stay above the skin elements created after them that overlap them; raised
  // in table order, they keep the table's Tab order.
  for (const SkinLayoutRecord& record : layout_) {
    if (record.IsEnd())
      break;
    // Skin elements have no entry in the name map and give null here, so the second walk touches
    // native controls alone.
    if (vp::Window* control = NativeControlByName(record.m_szName))
      vp::BringWindowToTop(control->hwnd());
  }
  return 0;
}

// Fills the fields shared by the skin element classes and takes ownership. owned_elements_ keeps
// the object alive, while m_vecChildren holds a plain pointer to it, so an element removed from
// the first must leave the second too.
void CQZCommonDlg::AttachElement(std::unique_ptr<CQZin> element, const SkinLayoutRecord& record) {
  element->m_nCtrlID = record.m_nCtrlID;
  element->m_nBitmapID = record.m_nBitmapID;
  element->m_nFrameCount = record.m_nFrameCount;
  element->m_bVisible = 1;  // the dialog shows every element it makes
  element->m_strFolder = m_strAppFolder;
  element->m_strFontName = m_strFontName;
  element->m_nFontSize = kElementFontSize;
  element->SetOwner(this, skin_owner_class::kCommonDlg);
  element->m_bRoot = 1;
  element->m_strName = record.m_szName;
  element->m_rect = RecordRect(record);
  // The pointer must be stored before the next line, since the move leaves element empty.
  m_vecChildren.push_back(element.get());
  owned_elements_.push_back(std::move(element));
}

// Searches skin elements in table order, so the first of two equal names wins, and returns null if
// none matches. Native controls are not found here; they are registered in native_by_name_.
CQZin* CQZCommonDlg::FindElementByName(const std::string& name) const {
  for (CQZin* element : m_vecChildren) {
    if (element->m_strName == name)
      return element;
  }
  return nullptr;
}

// The element must really be a CQZText, as the static_cast checks nothing. The window is created
// last, when font, size, colour and format are already set.
void CQZCommonDlg::InitTextElement(int format, CQZin* element, const std::array<uint8_t, 3>& rgb,
                                   int size, int /*weight: texts are drawn regular*/,
                                   const SkinLayoutRecord&) {
  auto* text = static_cast<CQZText*>(element);
  text->m_strTextFont = m_strFontName;
  text->m_nTextSize = size;
  text->m_crText = rgb;
  text->m_nFormat = format;
  text->CreateElementWindow();
}

// The message icon replaces the record's bitmap for one control id and for icons 1 to 5: icon 3
// gives 5054 + 3 - 1 = 5056. Other values, 0 included, keep the bitmap of the record.
void CQZCommonDlg::InitImageElement(CQZin* image, const SkinLayoutRecord& record) {
  int bitmap = record.m_nBitmapID;
  const int icon = Page().MessageIcon();
  if (record.m_nCtrlID == id::kMessageIconImage && icon >= 1 && icon <= kMessageIconCount)
    bitmap = kFirstMessageIcon + icon - 1;
  // Written again because AttachElement stored the record's bitmap, which may differ from the one
  // chosen here.
  image->m_nBitmapID = bitmap;
  image->m_nFrames = record.m_nFrameCount;
  // A picture of this dialog has no window: the dialog draws it.
  image->LoadFromResource(bitmap);
}

// Sets the common defaults of a button and then lets the page change them. The element must be a
// CQZButton.
void CQZCommonDlg::InitButtonElement(CQZin* element, const SkinLayoutRecord& record) {
  auto* button = static_cast<CQZButton*>(element);
  button->m_nFontSize = kButtonFontSize;
  button->m_strCaption = TranslateText(record.m_szCaption);
  button->CreateWithBitmap(record.m_nBitmapID);
  // The connect button of the profile list starts disabled; the other buttons start ready to
  // click. The state is set after the bitmap is loaded and before the page sees the button.
  button->m_nState =
      record.m_szName == "PROFILE_CONNECT_BUTTON" ? SKIN_BUTTON_DISABLED : SKIN_BUTTON_NORMAL;
  // A tooltip id of 0 means the button has none, so no text is looked up for it.
  if (record.m_nTooltipID != 0)
    button->m_strTooltip = LoadTranslatedString(record.m_nTooltipID);
  // Called last, so that a caption, state or tooltip chosen by the page is not overwritten by the
  // defaults above.
  Page().InitButton(*this, *button, record.m_szName);
}

// Brings an existing native control into view at the record's place. The list, edits, address box
// and combos come through here; nothing is created.
void CQZCommonDlg::ShowControl(vp::Hwnd control, const SkinLayoutRecord& record) {
  vp::ShowWindow(control, vp::SW_SHOW);
  vp::MoveWindow(control, RecordRect(record), true);
}

// Draws the icons side by side into one strip of 160 by 16 pixels, icon i starting at x = 16 * i.
// An icon that fails to load still keeps its cell, so the indexes of the icons after it do not
// shift.
void CQZCommonDlg::BuildListImageList() {
  vp::Surface strip(kApIconSize.width * kApIconCount, kApIconSize.height, vp::kMagentaKey);
  vp::Canvas canvas(strip);
  for (int i = 0; i < kApIconCount; ++i) {
    if (auto icon = LoadSkinBitmap(kFirstApIcon + i))
      canvas.Blit(*icon, icon->bounds(), {i * kApIconSize.width, 0});
  }
  // The strip is moved into the image list here, so drawing has to be finished before this point.
  image_list_ = std::make_shared<vp::ImageList>(
      std::make_shared<const vp::Surface>(std::move(strip)), kApIconSize);
  list_.SetImageList(image_list_);
}

// The list control is reused, so old rows and columns go before the page fills it. Colours, font
// and icons are set first, and FillList comes last.
void CQZCommonDlg::InitListElement(const SkinLayoutRecord& record) {
  ShowControl(list_.hwnd(), record);
  native_by_name_[record.m_szName] = &list_;
  list_.DeleteAllItems();
  // Column 1 goes before column 0: in the other order the second column would move up to index 0
  // and the second call would miss it.
  list_.DeleteColumn(1);
  list_.DeleteColumn(0);
  list_.SetBkColor(kListBackground);
  list_.SetTextBkColor(kListBackground);
  list_.SetFont({m_strFontName, kListFontSize});
  BuildListImageList();
  Page().FillList(*this);
  // Rows are always selected whole in this list.
}

// Shows the edit that belongs to the control id and gives it a start text by record name. A record
// without a matching edit is skipped and its name is not registered, so later lookups by name do
// not find it.
void CQZCommonDlg::InitEditElement(const SkinLayoutRecord& record) {
  vp::EditControl* edit = Edit(record.m_nCtrlID);
  if (edit == nullptr)
    return;
  ShowControl(edit->hwnd(), record);
  native_by_name_[record.m_szName] = edit;
  const std::string& name = record.m_szName;
  std::string text;
  // Names not listed here start with an empty text, which also clears what the control held
  // before.
  if (name == "USER_NAME" || name == "PROFILE_USERNAME") {
    text = initial_user_name_;
  } else if (name == "PROFILE_SSID") {
    text = GetDeviceNameText();
  } else if (name == "PROFILE_LOGINCODE") {
    text = GetShownLoginCode();
  }
  edit->SetLimitText(0);
  edit->SetText(text);
  // The page comes after the start text and can still replace it or change the control.
  Page().InitEdit(*this, *edit, name);
}

// The page supplies the start address as one number, which is split into the four fields of the
// control.
void CQZCommonDlg::InitIpElement(const SkinLayoutRecord& record) {
  ShowControl(ip_control_.hwnd(), record);
  native_by_name_[record.m_szName] = &ip_control_;
  ip_control_.SetAddress(AddressOctets(Page().StartAddress()));
}

// One id selects the edit combo; any other combo record uses the group combo, so two such records
// in one table would share a control.
void CQZCommonDlg::InitComboElement(const SkinLayoutRecord& record) {
  vp::ComboBox& combo = record.m_nCtrlID == id::kEditCombo ? edit_combo_ : group_combo_;
  SkinLayoutRecord closed = record;
  // Works on a copy so the table record stays as it is. A record 120 high gives a box of 20, and
  // one 18 high stays at 18.
  closed.m_nHeight = std::min(record.m_nHeight, kComboBoxHeight);
  ShowControl(combo.hwnd(), closed);
  native_by_name_[record.m_szName] = &combo;
  Page().OnComboShown(*this);
}

// As with the combos, every id but kRadio2 means the first button. The label comes from the string
// table through the tooltip id field; the record's caption is not used.
void CQZCommonDlg::InitRadioElement(const SkinLayoutRecord& record) {
  vp::RadioButton& radio = record.m_nCtrlID == id::kRadio2 ? radio2_ : radio1_;
  vp::ShowWindow(radio.hwnd(), vp::SW_SHOW);
  radio.SetText(LoadTranslatedString(record.m_nTooltipID));
  vp::MoveWindow(radio.hwnd(), RecordRect(record), true);
  native_by_name_[record.m_szName] = &radio;
}

// The browser is made on demand, unlike the other native controls. If creation fails, browser_ is
// null and the name stays unregistered, so users of either must expect null. The map holds a plain
// pointer, which is good only while browser_ keeps this object.
void CQZCommonDlg::InitBrowserElement(const SkinLayoutRecord& record) {
  browser_rect_ = RecordRect(record);
  browser_ = std::make_unique<vp::BrowserFrame>();
  if (!browser_->CreateControl(hwnd(), 0, browser_rect_)) {
    browser_.reset();
    return;
  }
  vp::SetWindowText(browser_->hwnd(), "Browser");
  native_by_name_[record.m_szName] = browser_.get();
}

// --- Caption sources ---------------------------------------------------------------------------

std::optional<CaptionDevice> CQZCommonDlg::DeviceFields() const {
  // Without a device the caption rules get an empty optional rather than blank fields, so they can
  // tell the two apart.
  if (m_pDevice == nullptr)
    return std::nullopt;
  return CaptionDevice{m_pDevice->DeviceName(), m_pDevice->LoginCode(), m_pDevice->ReceiverIp(),
                       m_pDevice->NeedsNoLoginCode()};
}

// Collects what the captions may quote. The page adds its part last and so can also change the
// fields the dialog has filled.
CaptionContext CQZCommonDlg::MakeCaptionContext() const {
  CaptionContext context;
  context.device = DeviceFields();
  context.builtin_login_code = BuiltInLoginCode();
  context.version_text = GetVersionText();
  page_->AddCaptions(context);
  return context;
}

// The text begins with a blank, so it can directly follow another text: version 1.2 would read "
// v1.2".
std::string CQZCommonDlg::GetVersionText() {
  return std::string(" v") + VELMORA_FILE_VERSION;
}

// Empty when there is no device; FillProfileForm also uses it as the name of a new profile.
std::string CQZCommonDlg::GetDeviceNameText() const {
  return m_pDevice ? m_pDevice->DeviceName() : std::string();
}

// Uses the same device fields and built-in code that go into the caption context, so edit field
// and captions start from the same data.
std::string CQZCommonDlg::GetShownLoginCode() const {
  return ShownLoginCode(DeviceFields(), BuiltInLoginCode());
}

std::string CQZCommonDlg::GetReceiverAddressText() const {
  return ReceiverAddressText(DeviceFields());
}

}  // namespace velmora::dialogs
