// Every fixed text of the main window (both interface sizes) and of every common-dialog mode fits
// its place in every shipped language, measured with the real fonts: no word broken, no line lost,
// and no box running past its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/caption_rules.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "dialogs/layout/layout_tables.h"
#include "i18n/translation.h"
#include "platform/core/shared_library.h"
#include "platform/gfx/text.h"
#include "platform/net/ipv4.h"
#include "skin/CQZText.h"

namespace {

namespace vp = velmora::platform;
using velmora::i18n::TranslateText;

// The two faces the main window chooses between (whichever is installed first) and hands on to
// every dialog it opens.
const char* const kFamilies[] = {"Microsoft Sans Serif", "Tahoma"};
// Buttons of both windows and the main window's texts are set at this size; a button's caption
// keeps clear of the bottom of its picture by the margin.
constexpr int kCaptionPixelSize = 12;
constexpr int kButtonCaptionBottomMargin = 4;
constexpr int kMainWindowTextFormat = SKIN_TEXT_CENTER | SKIN_TEXT_BOTTOM;
constexpr vp::Size kCompactWindow{320, 86};
constexpr vp::Size kLargeWindow{640, 172};
// Windows-version codes of the two families the profile lists are laid out for.
constexpr int kVistaFamilyCode = 17;
constexpr int kOtherFamilyCode = 10;

struct PlacedText {
  std::string where;
  std::string text;
  vp::FontSpec font;
  vp::TextFormat format;  // alignment as drawn; lines always wrap
  vp::Rect box;           // where the text is set, in window coordinates
  vp::Size window;        // the window's size: nothing is shown past it
};

int AlignedStart(vp::TextAlign align, int start, int space, int used) {
  switch (align) {
    case vp::TextAlign::kNear:
      return start;
    case vp::TextAlign::kCenter:
      return start + (space - used) / 2;
    case vp::TextAlign::kFar:
      return start + space - used;
  }
  return start;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// Why `t` is not shown whole; empty when it is.
std::string WhyCut(const PlacedText& t) {
  vp::TextFormat format = t.format;
  format.wrap = true;
  format.ellipsis = false;
  const auto lines = vp::LayoutText(t.font, t.text, {t.box.Width(), 1 << 20}, format);
  const int line_height = vp::GetFontMetrics(t.font).line_height;
  const int block = static_cast<int>(lines.size()) * line_height;
  if (block > t.box.Height())
    return std::to_string(lines.size()) + " lines of " + std::to_string(line_height) +
           " px in a box " + std::to_string(t.box.Height()) + " px high";
  const int top = AlignedStart(t.format.vertical, t.box.top, t.box.Height(), block);
  if (top < 0 || top + block > t.window.height)
    return "lines below the window's edge";
  std::string shown;
  for (const auto& line : lines) {
    const int left = AlignedStart(t.format.horizontal, t.box.left, t.box.Width(), line.width);
    if (line.width > t.box.Width() || left < 0 || left + line.width > t.window.width)
      return "\"" + line.text + "\" runs past its box or the window";
    shown += line.text + "\n";
  }
  // Breaks at blanks only: the words shown are the words of the text.
  if (Words(shown) != Words(t.text))
    return "a word is broken: \"" + shown + "\"";
  return "";
}

vp::TextFormat Centred() {
  vp::TextFormat format;
  format.horizontal = vp::TextAlign::kCenter;
  format.vertical = vp::TextAlign::kCenter;
  return format;
}

// How the skin sets a text element with these format flags.
vp::TextFormat TextElementFormat(int flags) {
  const SkinStringFormat skin = SkinTextFormat(flags);
  vp::TextFormat format;
  format.horizontal = skin.horizontal;
  format.vertical = skin.vertical;
  return format;
}

vp::Rect RecordBox(const SkinLayoutRecord& r) {
  return vp::Rect::FromXywh(r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight);
}

vp::Rect ButtonCaptionBox(const SkinLayoutRecord& r) {
  return vp::Rect::FromXywh(r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight - kButtonCaptionBottomMargin);
}

void AddMainWindowTexts(bool large, const std::string& family, std::vector<PlacedText>& out) {
  for (const SkinLayoutRecord& r : MainWindowLayoutTable(large)) {
    if (r.IsEnd() || r.m_szCaption.empty())
      continue;
    const bool button = r.m_szClass == skin_element_class::kButton;
    out.push_back({std::string(large ? "main window B " : "main window A ") + r.m_szName,
                   TranslateText(r.m_szCaption), vp::FontSpec{family, kCaptionPixelSize},
                   button ? Centred() : TextElementFormat(kMainWindowTextFormat),
                   button ? ButtonCaptionBox(r) : RecordBox(r),
                   large ? kLargeWindow : kCompactWindow});
  }
}

// The receiver fields as wide as they come: the longest address and a four-digit code.
CaptionContext WidestContext() {
  CaptionContext c;
  c.device = CaptionDevice{"Room 4", "3172", vp::MakeIpv4(192, 168, 100, 200), false};
  c.builtin_login_code = "0000";
  c.ap_name = "CorpNet";
  c.security = 3;
  c.version_text = CQZCommonDlg::GetVersionText();
  return c;
}

void AddDialogTexts(int mode, int layout_size, int os_code, const std::string& family,
                    std::vector<PlacedText>& out) {
  const auto window = CommonDlgWindowSize(mode, layout_size, os_code);
  const SkinLayoutTable table = CommonDlgLayoutTable(mode, layout_size, os_code);
  if (!window || table.size() < 2)
    return;
  const std::string where =
      "mode " + std::to_string(mode) +
      (layout_size ? " SIZE " + std::to_string(layout_size) + " code " + std::to_string(os_code)
                   : "");
  for (const SkinLayoutRecord& r : table) {
    if (r.IsEnd())
      continue;
    if (r.m_szClass == skin_element_class::kButton && !r.m_szCaption.empty()) {
      out.push_back({where + " " + r.m_szName, TranslateText(r.m_szCaption),
                     vp::FontSpec{family, kCaptionPixelSize}, Centred(), ButtonCaptionBox(r),
                     *window});
    } else if (r.m_szClass == skin_element_class::kText && !IsCommonDlgMessageMode(mode)) {
      const std::string text =
          CommonDlgTextCaption(mode, r.m_szName, TranslateText(r.m_szCaption), WidestContext());
      if (text.empty())
        continue;
      const CommonDlgTextStyle style = CommonDlgTextStyleFor(r.m_nCtrlID);
      out.push_back({where + " " + r.m_szName, text, vp::FontSpec{family, style.size},
                     TextElementFormat(style.format), RecordBox(r), *window});
    }
  }
}

std::vector<PlacedText> AllFixedTexts(const std::string& family) {
  std::vector<PlacedText> texts;
  for (const bool large : {false, true})
    AddMainWindowTexts(large, family, texts);
  for (int mode = 1; mode <= 30; ++mode) {
    if (mode == common_dlg_mode::kProfileManager || mode == common_dlg_mode::kProfileConnect) {
      for (const int code : {kOtherFamilyCode, kVistaFamilyCode})
        for (int size = 2; size <= 20; size += 2)
          AddDialogTexts(mode, size, code, family, texts);
    } else {
      AddDialogTexts(mode, 0, 0, family, texts);
    }
  }
  return texts;
}

// The shipped languages: English, in which the program is written, and one per catalogue.
std::vector<std::string> ShippedLanguages() {
  std::vector<std::string> languages = {"en"};
  for (const auto& entry : std::filesystem::directory_iterator(VELMORA_PO_DIR))
    if (entry.path().extension() == ".po")
      languages.push_back(entry.path().stem().string());
  return languages;
}

class TextFitTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    velmora::i18n::ResetGettextForTesting();
    setenv("LANGUAGE", GetParam().c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_TRUE(velmora::i18n::LoadGettextLibrary());
    ASSERT_EQ(velmora::i18n::InitGettext(vp::ProgramFolder().string()), 1);
  }
  void TearDown() override { velmora::i18n::ResetGettextForTesting(); }
};

TEST_P(TextFitTest, EveryFixedTextFitsItsBox) {
  if (GetParam() != "en") {
    // The catalogue is really in use: a layout caption comes back translated.
    ASSERT_NE(TranslateText("Cancel"), "Cancel");
  }
  for (const char* family : kFamilies) {
    const auto texts = AllFixedTexts(family);
    ASSERT_GT(texts.size(), 40u);
    for (const PlacedText& t : texts) {
      const std::string why = WhyCut(t);
      EXPECT_TRUE(why.empty()) << family << ", " << t.where << ": \"" << t.text << "\": " << why;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedLanguages, TextFitTest, testing::ValuesIn(ShippedLanguages()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
