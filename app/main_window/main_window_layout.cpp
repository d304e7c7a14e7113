// The main window's skin: elements from the layout tables, panels, connection looks, the UI
// refresh that turns the state mask into button states, the redraw chain, the two window layouts,
// the blinking connection image and the layered switches.
#include <algorithm>
#include <map>

#include "app/main_window/CQZinMainDlg.h"
#include "app/main_window/main_window_control_ids.h"
#include "app/settings/main_settings.h"
#include "dialogs/layout/layout_tables.h"
#include "i18n/translation.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/user.h"
#include "skin/CQZButton.h"
#include "skin/CQZImage.h"
#include "skin/CQZText.h"

using velmora::dialogs::MainWindowLayoutTable;
using velmora::dialogs::SkinLayoutRecord;
using velmora::dialogs::SkinLayoutTable;
namespace skin_element_class = velmora::dialogs::skin_element_class;

namespace velmora::app {
namespace {

namespace vp = platform;
using namespace main_window_ids;

// Both ends count: from kPlay1Button to kPlay4Button means 10035 to 10038, including the ids
// between them that have no name.
bool Between(int id, int low, int high) {
  return id >= low && id <= high;
}

// The elements of the video panel that need media support.
bool IsVideoControl(int id) {
  // The range runs from 10044 to 10052. The play and pause buttons, 10042 and 10043, lie below it
  // because ApplyPanelMode shows them by the SDK state as well.
  return Between(id, kVideoOpenButton, kTimerBall) || id == kVideoBackground ||
         id == kPresentationModeButton || id == kVideoModeImage;
}

// One title element's picture for each panel and window size; the disconnected panel has a single
// picture for both sizes.
struct PanelImages {
  int presentation_normal, presentation_large, video_normal, video_large, disconnected;
};
const std::map<int, PanelImages>& TitleImages() {
  // Built on the first call and shared afterwards. In each row the last number repeats the first,
  // so the disconnected panel looks like the compact presentation panel.
  static const std::map<int, PanelImages> images = {
      {kTopBackground, {5009, 5125, 5013, 5159, 5009}},
      {kSeparator, {5061, 5127, 5065, 5164, 5061}},
      {kMenuButton, {5026, 5126, 5043, 5161, 5026}},
      {kMinimizeButton, {5027, 5128, 5044, 5160, 5027}},
      {kCloseButton, {5025, 5129, 5042, 5163, 5025}},
  };
  return images;
}

// The pictures the large layout gives the title, mode and play elements.
const std::map<int, int>& LargeLayoutImages() {
  // The keys matter as much as the pictures: ApplyCompactLayout uses them to find the elements to
  // put back, so an element that ApplyLargeLayout is to change must be listed here.
  static const std::map<int, int> images = {
      {kTopBackground, 5125},
      {kSeparator, 5127},
      {kPresentationModeButton, 5153},
      {kVideoModeButton, 5154},
      {kPresentationModeImage, 5155},
      {kVideoModeImage, 5156},
      {kPlayFullButton, 5131},
      {10035, 5132},
      {10036, 5133},
      {10037, 5134},
      {10038, 5135},
      {kPauseButton, 5136},
      {kStopButton, 5137},
      {kRefreshButton, 5138},
  };
  return images;
}

// Gives a pointer into the table itself, or null when the id is not found before the end record.
const SkinLayoutRecord* FindRecord(SkinLayoutTable table, int id) {
  for (const SkinLayoutRecord& r : table) {
    if (r.IsEnd())
      break;
    if (r.m_nCtrlID == id)
      return &r;
  }
  return nullptr;
}

// Reads the leading digits only: "12a4" gives 12, and an empty code or one that starts with a
// letter gives 0.
int CodeValue(const std::string& code) {
  int value = 0;
  for (char c : code) {
    if (c < '0' || c > '9')
      break;
    // The remainder keeps at most the last eight digits, so the next step reaches 999999999 at
    // most and cannot overflow an int.
    value = (value * 10 + (c - '0')) % 100000000;
  }
  return value;
}

}  // namespace

// ---- Elements
// ------------------------------------------------------------------------------------

void CQZinMainDlg::CreateSkinElements() {
  background_.LoadFromResource(kBackgroundImage);
  layout_.clear();
  // The end record is copied too, so loops over layout_ can stop at it just as loops over the
  // table do.
  for (const SkinLayoutRecord& r : MainWindowLayoutTable(m_bLargeUI != 0)) {
    layout_.push_back(r);
    if (r.IsEnd())
      break;
  }
  // Elements are added in record order. RedrawItems pairs m_vecChildren[i] with layout_[i], so
  // this order must be kept and a record that yields no element would shift the pairs after it.
  for (const SkinLayoutRecord& r : layout_) {
    if (r.IsEnd())
      break;
    // The element list owns what it holds.
    if (std::unique_ptr<CQZin> element = InitElement(r))
      m_vecChildren.push_back(element.release());
  }
  // The full-screen button lies over the four split buttons around it: it takes the clicks in
  // its own area, as it is drawn last.
  if (CQZin* full = FindById(kPlayFullButton); full && full->hwnd())
    vp::BringWindowToTop(full->hwnd());
  PaintBackground();
}

void CQZinMainDlg::PaintBackground() {
  if (!back_buffer_)
    return;
  vp::Canvas canvas(*back_buffer_);
  // Filled first, so the parts the background picture does not cover, or all of it when there is
  // no picture, hold a known colour.
  canvas.FillRect(back_buffer_->bounds(), kBackBufferFill);
  if (background_.Image())
    canvas.Blit(*background_.Image(), background_.Image()->bounds(), {0, 0});
}

// Picks the element type by the record's class name. An unknown class gives null, which
// CreateSkinElements skips.
std::unique_ptr<CQZin> CQZinMainDlg::InitElement(const SkinLayoutRecord& r) {
  if (r.m_szClass == skin_element_class::kButton) {
    auto button = std::make_unique<CQZButton>();
    InitButtonElement(*button, r);
    return button;
  }
  if (r.m_szClass == skin_element_class::kText) {
    auto text = std::make_unique<CQZText>();
    InitTextElement(*text, r);
    return text;
  }
  if (r.m_szClass == skin_element_class::kImage) {
    auto image = std::make_unique<CQZImage>();
    InitImageElement(*image, r);
    return image;
  }
  return nullptr;
}

// The part common to the three kinds of element. It runs before the window or picture is created,
// so name, owner, folder and rectangle are already in place by then.
void CQZinMainDlg::FillElement(CQZin& e, const SkinLayoutRecord& r) {
  e.m_nCtrlID = r.m_nCtrlID;
  e.m_strName = r.m_szName;
  // Only the low byte counts: a record value of 0x100 would give a hidden element.
  e.m_bVisible = static_cast<uint8_t>(r.m_bVisible & 0xFF);
  e.m_bRoot = 1;
  e.m_strFolder = m_strAppFolder;
  e.m_strFontName = m_strFontName;
  e.SetOwner(this, skin_owner_class::kMainDlg);
  e.m_rect = vp::Rect::FromXywh(r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight);
}

void CQZinMainDlg::InitButtonElement(CQZButton& b, const SkinLayoutRecord& r) {
  FillElement(b, r);
  b.m_nBitmapID = r.m_nBitmapID;
  b.m_nFrameCount = r.m_nFrameCount;
  b.m_nFontSize = 12;
  // An empty caption stays empty and is not sent to the translation.
  b.m_strCaption = r.m_szCaption.empty() ? r.m_szCaption : i18n::TranslateText(r.m_szCaption);
  if (r.m_nTooltipID != 0)
    b.m_strTooltip = i18n::LoadTranslatedString(r.m_nTooltipID);
  b.CreateWithBitmap(r.m_nBitmapID);
  if (r.m_nCtrlID == kTimerBall)
    m_nTimeBallWidth = r.m_nWidth;
}

void CQZinMainDlg::InitTextElement(CQZText& t, const SkinLayoutRecord& r) {
  FillElement(t, r);
  t.m_nFontSize = 12;
  t.m_nTextSize = 12;
  t.m_strTextFont = m_strFontName;
  t.m_crText = {255, 255, 255};
  t.m_nFormat = SKIN_TEXT_CENTER | SKIN_TEXT_BOTTOM;
  t.m_strCaption = r.m_szCaption.empty() ? r.m_szCaption : i18n::TranslateText(r.m_szCaption);
  t.CreateElementWindow();
}

void CQZinMainDlg::InitImageElement(CQZImage& i, const SkinLayoutRecord& r) {
  FillElement(i, r);
  i.m_nBitmapID = r.m_nBitmapID;
  i.m_nFrameCount = r.m_nFrameCount;
  i.LoadFromResource(r.m_nBitmapID);
}

// The first element with this name wins; null when there is none.
CQZin* CQZinMainDlg::FindElement(const std::string& name) const {
  for (CQZin* e : m_vecChildren) {
    if (e->m_strName == name)
      return e;
  }
  return nullptr;
}

// Null both when no element has the id and when the element is not a button, so one check by the
// caller covers the two cases.
CQZButton* CQZinMainDlg::Button(int ctrl_id) const {
  return dynamic_cast<CQZButton*>(FindById(ctrl_id));
}

CQZImage* CQZinMainDlg::Image(int ctrl_id) const {
  return dynamic_cast<CQZImage*>(FindById(ctrl_id));
}

// Keeps the number and the loaded picture in step. It does not draw; the caller does that when the
// new picture should appear.
void CQZinMainDlg::SetElementImage(CQZin& e, int bitmap_id) {
  e.m_nBitmapID = bitmap_id;
  e.LoadFromResource(bitmap_id);
}

void CQZinMainDlg::SetElementRect(CQZin& e, int x, int y, int w, int h) {
  e.m_rect = vp::Rect::FromXywh(x, y, w, h);
  // An element without a window of its own only gets the new rectangle. The window is moved
  // without a repaint, so the caller has to draw.
  if (e.hwnd())
    vp::MoveWindow(e.hwnd(), e.m_rect, false);
}

// ---- Panels and looks
// -----------------------------------------------------------------------------

void CQZinMainDlg::ApplyPanelMode(int panel) {
  const bool large = m_bLargeUI != 0;
  const bool presentation = panel == kPanelPresentation, video = panel == kPanelVideo;
  const uint8_t media = m_pClient ? m_pClient->m_bMediaSupported : 0;
  const int state = SdkState();
  const bool own_code = ShowsOwnLoginCode();
  // The client is read here without a null check, so ShowsOwnLoginCode must be true only when
  // there is a client.
  const int code = own_code ? CodeValue(m_pClient->m_strLoginCode) : 0;
  // The last four digits, padded with zeros: 1234 gives 1, 2, 3, 4, while 7 gives 0, 0, 0, 7, and
  // 123456 gives 3, 4, 5, 6.
  const int digits[4] = {(code % 10000) / 1000, (code % 1000) / 100, (code % 100) / 10, code % 10};
  for (CQZin* e : m_vecChildren) {
    const int id = e->m_nCtrlID;
    auto show = [&](bool visible) { e->m_bVisible = visible ? 1 : 0; };
    // The first branch that matches decides, so an id that also lies in a later, wider range is
    // settled by the earlier test.
    if (const auto it = TitleImages().find(id); it != TitleImages().end()) {
      const PanelImages& p = it->second;
      SetElementImage(*e, presentation ? (large ? p.presentation_large : p.presentation_normal)
                          : video      ? (large ? p.video_large : p.video_normal)
                                       : p.disconnected);
      // The minimise button occurs once in the list, so it serves as the place to switch the large
      // layout's connection picture once per call.
      if (id == kMinimizeButton && large && (presentation || video)) {
        m_bPresentConnImage = presentation ? 1 : 0;
        if (CQZin* c = FindById(kConnectionImage))
          c->m_bVisible = presentation ? 1 : 0;
        if (CQZin* c = FindById(kConnectionVideoImage))
          c->m_bVisible = presentation ? 0 : 1;
        // Drops the remembered element, so the next SwapConnectionImage looks up the one that
        // belongs to this panel.
        connection_image_ = nullptr;
      }
    } else if (id == kReconnectButton) {
      show(panel == kPanelDisconnected);
    } else if (id == kConnectStatusImage) {
      if (panel == kPanelDisconnected)
        SetElementImage(*e, 5075);
      show(panel == kPanelDisconnected);
    } else if (id == kConnectionImage) {
      show(presentation || video);
    } else if (Between(id, kPlayFullButton, kStopButton) || id == kPresentationBackground) {
      show(presentation);
    } else if (id == kRefreshButton) {
      // The refresh button is left out while m_bStartGoToPause is 1, even on the presentation
      // panel.
      show(presentation && m_bStartGoToPause != 1);
    } else if (id == kPowerButton) {
      show(presentation && media != 1);
    } else if (id == kVideoPlayButton) {
      // On the video panel play and pause take turns: in SDK_STATE_MEDIA the pause button is
      // shown, in any other state the play button.
      show(video && state != SDK_STATE_MEDIA);
    } else if (id == kVideoPauseButton) {
      show(panel != kPanelPresentation && state == SDK_STATE_MEDIA);
    } else if (IsVideoControl(id)) {
      show(video && media != 0);
    } else if (id == kVideoModeButton || id == kPresentationModeImage) {
      // These two lead to or mark the choice between panels, so they appear only when the receiver
      // supports media.
      show(presentation && media == 1);
    } else if (Between(id, kCode1Image, kCode4Image)) {
      if (panel == kPanelDisconnected) {
        show(false);
      } else {
        // The four code elements share one picture of digits per panel and size. Without an own
        // code to show, the picture is changed but the visibility stays as it was.
        SetElementImage(*e, presentation ? (large ? 5175 : 5059) : (large ? 5177 : 5063));
        if (own_code) {
          show(true);
          // The frame number is the digit itself: with code 1234, id 10219 shows frame 1 and id
          // 10222 shows frame 4.
          if (auto* image = dynamic_cast<CQZImage*>(e))
            image->m_nFrame = digits[id - kCode1Image];
        }
      }
    }
  }
}

// Sets the title row for one of the looks and draws just the elements it changed. The title
// buttons get compact pictures and places here whatever the window size.
void CQZinMainDlg::SetStatusImages(int look) {
  static const int kTitleX[] = {261, 287, 303};
  static const int kTitleImage[] = {5026, 5027, 5025};
  for (CQZin* e : m_vecChildren) {
    const int id = e->m_nCtrlID;
    switch (id) {
      case kSearchImage:
        e->m_bVisible = look == kLookSearching ? 1 : 0;
        break;
      case kConnectImage:
        e->m_bVisible = look == kLookAccessPoint ? 1 : 0;
        break;
      case kConnectingText:
        if (look == kLookConnected) {
          e->m_bVisible = 0;
        } else {
          // Any look but connected shows the text; the searching look has its own caption and the
          // others share the second one.
          e->m_strCaption = i18n::LoadTranslatedString(look == kLookSearching ? 65223 : 65220);
          e->m_bVisible = 1;
        }
        break;
      case kReconnectButton:
      case kConnectStatusImage:
        e->m_bVisible = 0;
        break;
      case kMenuButton:
      case kMinimizeButton:
      case kCloseButton: {
        // Works because the three ids follow one another: 10009, 10010 and 10011 give 0, 1 and 2.
        const int i = id - kMenuButton;
        SetElementImage(*e, kTitleImage[i]);
        SetElementRect(*e, kTitleX[i], 5, 13, 13);
        e->m_bVisible = 1;
        break;
      }
      default:
        // Goes on with the next element of the loop and so skips the Draw below for elements this
        // look does not touch.
        continue;
    }
    e->Draw();
  }
}

// ---- UI refresh
// ------------------------------------------------------------------------------------

void CQZinMainDlg::RefreshUI() {
  const uint32_t mask = m_dwUIState.load();
  const bool large = m_bLargeUI != 0;
  CQZButton* refresh = Button(kRefreshButton);
  // A paused image is handled first and returns: the play and media buttons keep the states they
  // had, whatever other bits are set.
  if (mask & ui_state::kImagePaused) {
    if (CQZButton* pause = Button(kPauseButton)) {
      // The pause button takes its second picture here; RefreshImageButtonsFor puts the first one
      // back when the image plays or stops.
      SetElementImage(*pause, large ? 5176 : 5031);
      pause->m_nState = SKIN_BUTTON_NORMAL;
      pause->Draw();
    }
    if (refresh) {
      refresh->m_nState = SKIN_BUTTON_NORMAL;
      refresh->Draw();
    }
    BlitBackBuffer();
    return;
  }
  if (refresh) {
    // Outside an image pause the refresh button cannot be used.
    refresh->m_nState = SKIN_BUTTON_DISABLED;
    refresh->Draw();
  }
  BlitBackBuffer();
  if (mask & ui_state::kImageButtonBits)
    RefreshImageButtons();
  if (mask & ui_state::kMediaButtonBits)
    RefreshMediaButtons();
  RedrawIfIdle();
}

void CQZinMainDlg::RefreshImageButtons() {
  RefreshImageButtonsFor(m_dwUIState.load());
}

// Passes the projector bit directly instead of storing it in m_dwUIState, so the power button is
// updated without disturbing the image and media bits.
void CQZinMainDlg::RefreshProjectorButton() {
  RefreshImageButtonsFor(ui_state::kProjectorChanged);
  BlitBackBuffer();
}

// Reduces the mask to one case, then walks the buttons. With several bits set the order is
// projector, full screen, split, stopped; with none of them no button changes.
void CQZinMainDlg::RefreshImageButtonsFor(uint32_t mask) {
  enum class Case { kNone, kProjector, kFull, kSplit, kStopped };
  Case which = Case::kNone;
  int split = 0;
  if (mask & ui_state::kProjectorChanged) {
    which = Case::kProjector;
  } else if (mask & ui_state::kImageFullScreen) {
    which = Case::kFull;
  } else if (mask & (ui_state::kImageSplit1 | ui_state::kImageSplit2 | ui_state::kImageSplit3 |
                     ui_state::kImageSplit4)) {
    which = Case::kSplit;
    // The lowest number wins: bits for split 2 and split 3 together give 2.
    split = (mask & ui_state::kImageSplit1)   ? 1
            : (mask & ui_state::kImageSplit2) ? 2
            : (mask & ui_state::kImageSplit3) ? 3
                                              : 4;
  } else if (mask & ui_state::kImageStopped) {
    which = Case::kStopped;
  }
  const bool large = m_bLargeUI != 0;
  const bool playing = which == Case::kFull || which == Case::kSplit;
  for (CQZin* e : m_vecChildren) {
    auto* b = dynamic_cast<CQZButton*>(e);
    if (!b)
      continue;
    const int id = b->m_nCtrlID;
    // A split button the receiver does not allow stays clickable: its click says why.
    const bool is_split = Between(id, kPlay1Button, kPlay4Button);
    if (which == Case::kProjector) {
      // Pressed means the client reports power on; without a client the button is normal. Nothing
      // else depends on this case, so the loop ends at the power button.
      if (id == kPowerButton) {
        SetElementImage(*b, 5116);
        b->m_nState =
            m_pClient && m_pClient->m_bPowerOn == 1 ? SKIN_BUTTON_PRESSED : SKIN_BUTTON_NORMAL;
        break;
      }
      continue;
    }
    if (which == Case::kStopped) {
      // With nothing playing, any of the play buttons can start an image, while pause and stop
      // have nothing to act on.
      if (is_split || id == kPlayFullButton) {
        b->m_nState = SKIN_BUTTON_NORMAL;
      } else if (id == kPauseButton) {
        b->m_nState = SKIN_BUTTON_DISABLED;
        SetElementImage(*b, large ? 5136 : 5030);
      } else if (id == kStopButton) {
        b->m_nState = SKIN_BUTTON_DISABLED;
      }
      continue;
    }
    if (!playing)
      continue;
    if (is_split) {
      // The split that is playing gets the alternative disabled state. For split 2 that is id
      // 10036, as 10036 - 10035 + 1 = 2; the other three stay normal. In full screen no split
      // matches.
      b->m_nState = which == Case::kSplit && id - kPlay1Button + 1 == split
                        ? SKIN_BUTTON_DISABLED_ALT
                        : SKIN_BUTTON_NORMAL;
    } else if (id == kPlayFullButton) {
      b->m_nState = which == Case::kFull ? SKIN_BUTTON_DISABLED_ALT : SKIN_BUTTON_NORMAL;
    } else if (id == kPauseButton) {
      b->m_nState = SKIN_BUTTON_NORMAL;
      SetElementImage(*b, large ? 5136 : 5030);
    } else if (id == kStopButton || id == kVideoPlayButton) {
      b->m_nState = SKIN_BUTTON_NORMAL;
    } else if (id == kVideoPauseButton) {
      b->m_nState = SKIN_BUTTON_NORMAL;
      SetElementImage(*b, large ? 5142 : 5048);
    } else if (id == kVideoStopButton) {
      b->m_nState = SKIN_BUTTON_DISABLED;
      // Ends the loop, so buttons placed after the video stop button in m_vecChildren are not
      // updated in this case. A button handled here must come before it in the layout.
      break;
    }
  }
}

// Uses one snapshot of the mask to choose the case: paused beats playing and playing beats
// stopped. If none of the three bits is set, no button is changed.
void CQZinMainDlg::RefreshMediaButtons() {
  const uint32_t mask = m_dwUIState.load();
  const bool large = m_bLargeUI != 0, video_panel = m_nPanelMode == kPanelVideo;
  const bool paused = mask & ui_state::kMediaPaused;
  const bool playing = !paused && (mask & ui_state::kMediaPlaying);
  const bool stopped = !paused && !playing && (mask & ui_state::kMediaStopped);
  for (CQZin* e : m_vecChildren) {
    auto* b = dynamic_cast<CQZButton*>(e);
    if (!b)
      continue;
    const int id = b->m_nCtrlID;
    // Visibility changes only while the video panel is up. On other panels the choice
    // ApplyPanelMode made stands, so a media event cannot bring video buttons onto them.
    auto show_in_video_panel = [&](bool visible) {
      if (video_panel)
        b->m_bVisible = visible ? 1 : 0;
    };
    // Both cases offer play in place of pause. Stopping also disables the stop button and
    // refreshes the volume picture, which a pause leaves alone.
    if (paused || stopped) {
      if (id == kVideoPlayButton) {
        b->m_nState = SKIN_BUTTON_NORMAL;
        show_in_video_panel(true);
      } else if (id == kVideoPauseButton) {
        b->m_nState = SKIN_BUTTON_NORMAL;
        show_in_video_panel(false);
      } else if (stopped && id == kVideoStopButton) {
        b->m_nState = SKIN_BUTTON_DISABLED;
      } else if (stopped && id == kVolumeButton) {
        // With media stopped the stored mute bit is used; the client is asked only while media
        // plays.
        const bool muted = m_dwUIState.load() & ui_state::kMuted;
        SetElementImage(*b, muted ? (large ? 5174 : 5051) : (large ? 5162 : 5052));
        break;
      }
      continue;
    }
    if (!playing)
      continue;
    if (Between(id, kPlayFullButton, kPlay4Button)) {
      b->m_nState = SKIN_BUTTON_NORMAL;
    } else if (id == kPauseButton || id == kStopButton) {
      b->m_nState = SKIN_BUTTON_DISABLED;
    } else if (id == kVideoPlayButton) {
      b->m_nState = SKIN_BUTTON_DISABLED;
      show_in_video_panel(false);
    } else if (id == kVideoPauseButton) {
      b->m_nState = SKIN_BUTTON_NORMAL;
      show_in_video_panel(true);
    } else if (id == kVideoStopButton) {
      b->m_nState = SKIN_BUTTON_NORMAL;
    } else if (id == kVolumeButton) {
      // A mute state of 0 means muted. Without a client the sound counts as on.
      const bool muted = m_pClient && m_pClient->GetMuteState() == 0;
      if (muted) {
        // Atomic set and clear touch the mute bit alone, so a bit another thread changes in the
        // meantime is not lost.
        m_dwUIState.fetch_or(ui_state::kMuted);
      } else {
        m_dwUIState.fetch_and(~ui_state::kMuted);
      }
      m_bMuted = muted ? 1 : 0;
      SetElementImage(*b, muted ? (large ? 5174 : 5051) : (large ? 5162 : 5052));
    }
  }
}

// ---- Redraw
// ----------------------------------------------------------------------------------------

void CQZinMainDlg::RedrawItems() {
  if (!back_buffer_)
    return;
  vp::Canvas canvas(*back_buffer_);
  // A negative volume counts as 0, so the bar never gets narrower than its 3 extra pixels.
  const int volume = std::max(m_nVolume, 0);
  // Both lists are indexed together: r has to be the record e was made from, since the positions
  // below start from it. The second bound guards against a list longer than the layout.
  for (size_t i = 0; i < m_vecChildren.size() && i < layout_.size(); ++i) {
    CQZin* e = m_vecChildren[i];
    const SkinLayoutRecord& r = layout_[i];
    const int id = e->m_nCtrlID;
    // The play buttons overlap and are left for RefreshSplitScreenButton at the end.
    if (Between(id, kPlayFullButton, kPlay4Button))
      continue;
    if (e->m_strName == "VOLUME_FULL_IMAGE") {
      // The bar starts at its layout position and grows with the volume: 40 gives a width of 43.
      if (e->m_bVisible == 1)
        CQZImageDrawing::DrawStretched(canvas, e->Image(), r.m_nX, r.m_nY, volume + 3, 10);
      continue;
    }
    if (e->m_strName == "TIMERBAR_FULL_IMAGE") {
      // A duration of 0 means there is no position to show, so no bar is drawn.
      if (e->m_bVisible == 1 && m_nMediaDuration != 0)
        CQZImageDrawing::DrawStretched(canvas, e->Image(), r.m_nX, r.m_nY,
                                       static_cast<int>(GetTimeBallPos()) + 3, 10);
      continue;
    }
    if (e->m_strName == "VIDEOITEM_VOLUME_BALL") {
      // Measured from the layout position, not from the current rectangle, so repeated redraws do
      // not push the ball further along.
      SetElementRect(*e, r.m_nX + volume, e->m_rect.top, e->m_rect.Width(), e->m_rect.Height());
    } else if (e->m_strName == "VIDEOITEM_TIMER_BALL") {
      if (e->m_bVisible != 1)
        continue;
      auto* ball = dynamic_cast<CQZButton*>(e);
      // Without a duration the ball is made inert and not drawn.
      if (m_nMediaDuration == 0) {
        if (ball)
          ball->m_bInert = 1;
        continue;
      }
      // Only running media makes the ball usable again; in a media pause it keeps the setting it
      // had.
      if (ball && SdkState() == SDK_STATE_MEDIA)
        ball->m_bInert = 0;
      SetElementRect(*e, r.m_nX + static_cast<int>(GetTimeBallPos()), e->m_rect.top,
                     e->m_rect.Width(), e->m_rect.Height());
    }
    e->Draw();
  }
  RefreshSplitScreenButton();
  BlitBackBuffer();
}

// Walks the ids from 10038 down to 10034, so the drawing order does not depend on the order of the
// layout records.
void CQZinMainDlg::RefreshSplitScreenButton() {
  // The play buttons overlap: they are drawn last, the full-screen button on top.
  for (int id = kPlay4Button; id >= kPlayFullButton; --id) {
    if (CQZin* e = FindById(id))
      e->Draw();
  }
}

// Lets one redraw run at a time. A call that finds m_bPaintIdle at 0 gives up instead of waiting,
// so it is safe to call during a redraw but its own redraw is dropped.
void CQZinMainDlg::RedrawIfIdle() {
  uint8_t idle = 1;
  if (!m_bPaintIdle.compare_exchange_strong(idle, 0))
    return;
  RedrawItems();
  // Must be reached after every redraw: an early return added above it would leave the flag at 0
  // and block all later redraws.
  m_bPaintIdle.store(1);
}

// Shares the flag with RedrawIfIdle, so the two never draw into the back buffer at the same time.
// The background goes first because it covers the old elements.
void CQZinMainDlg::RepaintAllIfIdle() {
  uint8_t idle = 1;
  if (!m_bPaintIdle.compare_exchange_strong(idle, 0))
    return;
  PaintBackground();
  RedrawItems();
  m_bPaintIdle.store(1);
}

// Copies the area of the current layout as m_bLargeUI gives it, so that flag must be right before
// any redraw.
void CQZinMainDlg::BlitBackBuffer() {
  if (!back_buffer_ || !hwnd())
    return;
  const int w = m_bLargeUI ? kLargeWidth : kCompactWidth;
  const int h = m_bLargeUI ? kLargeHeight : kCompactHeight;
  vp::WindowCanvas window(hwnd());
  if (vp::Canvas* c = window.canvas())
    c->Blit(*back_buffer_, vp::Rect::FromXywh(0, 0, w, h), {0, 0});
}

// Copies by the window's actual client area, unlike BlitBackBuffer, which goes by the layout size.
void CQZinMainDlg::PaintBackBuffer() {
  if (!back_buffer_ || !hwnd())
    return;
  vp::WindowCanvas window(hwnd());
  if (vp::Canvas* c = window.canvas())
    c->Blit(*back_buffer_, vp::GetClientRect(hwnd()), {0, 0});
}

// ---- Layouts
// ---------------------------------------------------------------------------------------

void CQZinMainDlg::ApplyLargeLayout() {
  // The caller sets the flag first; this only carries the layout out, and BlitBackBuffer relies on
  // the same flag.
  if (m_bLargeUI != 1)
    return;
  const SkinLayoutTable table_b = MainWindowLayoutTable(true);
  static const int kTitleX[] = {523, 577, 607};
  static const int kTitleImage[] = {5126, 5128, 5129};
  for (CQZin* e : m_vecChildren) {
    const int id = e->m_nCtrlID;
    // The title buttons take their places from the lists above, not from the layout table, and are
    // absent from LargeLayoutImages.
    if (Between(id, kMenuButton, kCloseButton) && id != kSeparator) {
      const int i = id == kMenuButton ? 0 : id == kMinimizeButton ? 1 : 2;
      SetElementImage(*e, kTitleImage[i]);
      SetElementRect(*e, kTitleX[i], 13, 22, 22);
      continue;
    }
    const auto it = LargeLayoutImages().find(id);
    if (it == LargeLayoutImages().end())
      continue;
    SetElementImage(*e, it->second);
    // An element without a record in the large table gets the new picture but stays where it is.
    if (const SkinLayoutRecord* r = FindRecord(table_b, id))
      SetElementRect(*e, r->m_nX, r->m_nY, r->m_nWidth, r->m_nHeight);
  }
  vp::SetWindowRgn(hwnd(), vp::Region::RoundRect({0, 0, kLargeWidth, kLargeHeight}, 36, 36));
  // The top left corner is kept, so the window grows to the right and downwards.
  const vp::Rect now = vp::GetWindowRect(hwnd());
  vp::MoveWindow(hwnd(), vp::Rect::FromXywh(now.left, now.top, kLargeWidth, kLargeHeight), true);
  RepaintAllIfIdle();
  vp::InvalidateRect(hwnd(), nullptr, true);
}

// Does not look at m_bLargeUI, but the repaint at the end does: the flag must already be 0, or the
// copy would use the large size.
void CQZinMainDlg::ApplyCompactLayout() {
  vp::SetWindowRgn(hwnd(), vp::Region::RoundRect({0, 0, 320, 87}, 18, 18));
  const vp::Rect now = vp::GetWindowRect(hwnd());
  vp::MoveWindow(hwnd(), vp::Rect::FromXywh(now.left, now.top, 320, 87), true);
  const SkinLayoutTable table_a = MainWindowLayoutTable(false);
  for (CQZin* e : m_vecChildren) {
    const int id = e->m_nCtrlID;
    const bool title = Between(id, kMenuButton, kCloseButton);
    // The title buttons need their own test because the large picture list does not hold them.
    // Elements in neither group were not changed by ApplyLargeLayout.
    if (!title && !LargeLayoutImages().contains(id))
      continue;
    if (const SkinLayoutRecord* r = FindRecord(table_a, id)) {
      // Picture and place both come from the compact table, which undoes what the large layout
      // set.
      SetElementImage(*e, r->m_nBitmapID);
      SetElementRect(*e, r->m_nX, r->m_nY, r->m_nWidth, r->m_nHeight);
    }
  }
  RepaintAllIfIdle();
  vp::InvalidateRect(hwnd(), nullptr, true);
}

// ---- Connection image and layered window
// -----------------------------------------------------------

void CQZinMainDlg::SwapConnectionImage() {
  // The element is looked up once and remembered until ApplyPanelMode clears it. The video picture
  // is used only in the large layout with m_bPresentConnImage at 0.
  if (!connection_image_) {
    const bool video = m_bLargeUI == 1 && m_bPresentConnImage == 0;
    connection_image_ = dynamic_cast<CQZImage*>(
        FindElement(video ? "QZINMAIN_CONNECTION_VIDEO_IMAGE" : "QZINMAIN_CONNECTION_IMAGE"));
  }
  if (!connection_image_)
    return;
  if (m_bSending == 1) {
    m_bSignalIdle.store(0);
    const int state = SdkState();
    if (state == SDK_STATE_IMAGE || state == SDK_STATE_IMAGE_PAUSED ||
        state == SDK_STATE_SCREEN_VIDEO) {
      // Each call flips the phase between 0 and 1, which makes the picture blink: frames 0 and 1
      // for an image, 0 and 2 for media. A paused state blinks too.
      connection_image_phase_ ^= 1;
      connection_image_->ShowFrame(connection_image_phase_ == 1 ? 1 : 0);
    } else if (state == SDK_STATE_MEDIA || state == SDK_STATE_MEDIA_PAUSED) {
      connection_image_phase_ ^= 1;
      connection_image_->ShowFrame(connection_image_phase_ == 1 ? 2 : 0);
    } else {
      // Sending without an image or media state rests on frame 0, and the next blink starts from
      // phase 0.
      connection_image_phase_ = 0;
      connection_image_->ShowFrame(0);
    }
  } else if (m_bSignalIdle.load() == 1) {
    connection_image_phase_ = 0;
    connection_image_->ShowFrame(0);
  }
  vp::InvalidateRect(hwnd(), nullptr, true);
}

void CQZinMainDlg::SetLayeredOpaque() {
  vp::WindowSystem* ws = vp::WindowSystem::Current();
  // Without a window system there is no style to change.
  if (!ws)
    return;
  ws->SetExStyle(hwnd(), ws->GetExStyle(hwnd()) ^ vp::WS_EX_LAYERED);
  // 255 is full opacity, so the window looks the same as an ordinary one.
  vp::SetLayeredOpacity(hwnd(), 255);
}

void CQZinMainDlg::ClearLayered() {
  vp::WindowSystem* ws = vp::WindowSystem::Current();
  // A window that is not layered is left alone, which also spares it the repaint below.
  if (!ws || !(ws->GetExStyle(hwnd()) & vp::WS_EX_LAYERED))
    return;
  ws->SetExStyle(hwnd(), ws->GetExStyle(hwnd()) & ~vp::WS_EX_LAYERED);
  // Once the layered style is gone the window has to draw its contents again, background included.
  vp::RedrawWindow(hwnd(), nullptr, vp::RDW_INVALIDATE | vp::RDW_ERASE);
}

}  // namespace velmora::app
