// Every fixed text of the main window (both interface sizes) and of every common-dialog mode, and
// every message the program shows in the message modes, fits its place in every shipped language,
// measured with the real fonts: no word broken, no line lost, and no box running past its window.
#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "JXSClientSDK/JXPClient/SdkErrorTable.h"
#include "app/sdk_errors/sdk_error_messages.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/caption_rules.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "dialogs/layout/layout_tables.h"
#include "i18n/string_table.h"
#include "i18n/translation.h"
#include "platform/core/shared_library.h"
#include "platform/gfx/text.h"
#include "platform/net/ipv4.h"
#include "skin/CQZText.h"

using velmora::dialogs::CaptionContext;
using velmora::dialogs::CaptionDevice;
using velmora::dialogs::CommonDlgLayoutTable;
using velmora::dialogs::CommonDlgTextCaption;
using velmora::dialogs::CommonDlgTextStyle;
using velmora::dialogs::CommonDlgTextStyleFor;
using velmora::dialogs::CommonDlgWindowSize;
using velmora::dialogs::CQZCommonDlg;
using velmora::dialogs::IsCommonDlgMessageMode;
using velmora::dialogs::MainWindowLayoutTable;
using velmora::dialogs::SkinLayoutRecord;
using velmora::dialogs::SkinLayoutTable;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;
namespace skin_element_class = velmora::dialogs::skin_element_class;

namespace {

namespace vp = velmora::platform;
using velmora::i18n::LoadTranslatedString;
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

// --- Messages ------------------------------------------------------------------------------------

// A message as the program puts it together: the string-table title and text of its mode, the
// text's "%s" (or its two "%d") filled.
struct Message {
  int mode;
  int title_id;
  int text_id;
  std::vector<std::string> fill;  // one value per "%s", or the two numbers of "%d x %d"
};

std::string Filled(std::string text, const std::vector<std::string>& fill) {
  for (const std::string& value : fill) {
    size_t at = text.find("%s");
    if (at == std::string::npos)
      at = text.find("%d");
    if (at == std::string::npos)
      break;
    text.replace(at, 2, value);
  }
  return text;
}

// The program's own words for a settings or profile file problem, put into the messages
// translated.
const char* const kOwnFileProblems[] = {
    "the value cannot be stored in jxs.ini",
    "jxs.ini is not a regular file",
    "jxs.ini is a symbolic link",
    "jxs.ini is larger than 4 MB",
    "jxs.ini is a folder",
    "larger than 16 MB",
};

// What a settings file problem reads as in its messages: the program's own words for the file's
// kind and size, or the system's error text.
std::vector<std::string> SettingsFileProblems() {
  std::vector<std::string> problems = {std::strerror(ENOSPC), std::strerror(EROFS),
                                       std::strerror(EACCES)};
  for (const char* own : kOwnFileProblems)
    problems.push_back(TranslateText(own));
  return problems;
}

// What a profile file problem reads as in its message.
std::vector<std::string> ProfileFileProblems() {
  return {TranslateText("larger than 16 MB"), std::strerror(EISDIR), std::strerror(EINVAL),
          std::strerror(EACCES), std::strerror(EIO)};
}

constexpr int kInfoTitle = 65291;
constexpr int kWarningTitle = 65292;
// The profile name as it stands in the replace question.
constexpr const char* kProfileName = "Meeting Room 12";

// Every message the program shows in modes 8 to 12 apart from the SDK errors.
std::vector<Message> ProgramMessages() {
  using namespace common_dlg_mode;
  std::vector<Message> messages = {
      {kYesNo, kInfoTitle, 65305, {}},                // projecting: close?
      {kYesNo, kInfoTitle, 65274, {"1920", "1200"}},  // change the resolution?
      {kYesNo, kWarningTitle, 65317, {}},             // advanced capture on: hide?
      {kYesNo, kWarningTitle, 65316, {}},             // hidden: show for advanced capture?
      {kYesNo, 65355, 65356, {}},                     // automatic profile connect
      {kNotice, kInfoTitle, 65315, {}},               // what advanced capture does
      {kNotice, kWarningTitle, 65320, {}},            // no managed Wi-Fi adapter
      {kError, kWarningTitle, 65295, {}},             // unsupported file format
      {kError, kWarningTitle, 65273, {}},             // cannot connect
      {kError, kWarningTitle, 65502, {}},             // no browser opener
      {kError, kInfoTitle, 65318, {}},                // no virtual screen driver
      {kError, kInfoTitle, 65319, {}},                // no virtual screen on this system
      {kError, kInfoTitle, 65503, {}},                // split not allowed
      {kError, kInfoTitle, 65312, {}},                // profile fields empty
      {kError, kInfoTitle, 65501, {}},                // profile not saved
  };
  for (const std::string& problem : SettingsFileProblems()) {
    messages.push_back({kError, kWarningTitle, 65500, {problem}});  // setting not saved
    messages.push_back({kError, kWarningTitle, 65504, {problem}});  // settings not read
  }
  for (const std::string& problem : ProfileFileProblems())
    messages.push_back({kError, kInfoTitle, 65505, {problem}});  // profiles not read
  return messages;
}

void AddMessageTexts(int mode, const std::string& title, const std::string& text,
                     const std::string& where, const std::string& family,
                     std::vector<PlacedText>& out) {
  const auto window = CommonDlgWindowSize(mode, 0, 0);
  ASSERT_TRUE(window) << where;
  CaptionContext context;
  context.message_title = title;
  context.message_text = text;
  int placed = 0;
  for (const SkinLayoutRecord& r : CommonDlgLayoutTable(mode, 0, 0)) {
    if (r.IsEnd() || r.m_szClass != skin_element_class::kText)
      continue;
    const CommonDlgTextStyle style = CommonDlgTextStyleFor(r.m_nCtrlID);
    out.push_back({"mode " + std::to_string(mode) + " " + r.m_szName + " of " + where,
                   CommonDlgTextCaption(mode, r.m_szName, TranslateText(r.m_szCaption), context),
                   vp::FontSpec{family, style.size}, TextElementFormat(style.format), RecordBox(r),
                   *window});
    ++placed;
  }
  ASSERT_EQ(placed, 2) << where << ": a message mode shows a title and a text";
}

std::vector<PlacedText> AllMessageTexts(const std::string& family) {
  std::vector<PlacedText> texts;
  for (const Message& m : ProgramMessages()) {
    const std::string where = "string " + std::to_string(m.text_id);
    AddMessageTexts(m.mode, LoadTranslatedString(m.title_id),
                    Filled(LoadTranslatedString(m.text_id), m.fill), where, family, texts);
  }
  // The profile name goes in front of the replace question's words after its placeholder.
  std::string question = LoadTranslatedString(65314);
  if (const size_t blank = question.find(' '); blank != std::string::npos)
    question = question.substr(blank);
  AddMessageTexts(common_dlg_mode::kReplaceQuestion, LoadTranslatedString(kInfoTitle),
                  kProfileName + question, "string 65314", family, texts);
  // Every SDK error with a message of the window's own, in the error mode.
  for (const SdkErrorRow& row : SdkErrorTable()) {
    if (const auto text = velmora::app::SdkErrorMessageText(row.code, LoadTranslatedString))
      AddMessageTexts(common_dlg_mode::kError, text->title, text->message, row.name, family, texts);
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

TEST_P(TextFitTest, EveryMessageFitsItsBox) {
  for (const char* family : kFamilies) {
    const auto texts = AllMessageTexts(family);
    ASSERT_GT(texts.size(), 80u);
    for (const PlacedText& t : texts) {
      const std::string why = WhyCut(t);
      EXPECT_TRUE(why.empty()) << family << ", " << t.where << ": \"" << t.text << "\": " << why;
    }
  }
}

// The two save failures are string-table texts, so every catalogue translates them; so are the
// program's own words for what is wrong with the file.
TEST_P(TextFitTest, SaveFailuresAndTheirProblemsAreTranslated) {
  for (const int id : {65500, 65501}) {
    const std::string english = velmora::i18n::StringTableText(id);
    ASSERT_FALSE(english.empty()) << id;
    if (GetParam() != "en") {
      EXPECT_NE(LoadTranslatedString(id), english) << id;
    }
  }
  if (GetParam() != "en") {
    for (const char* own : kOwnFileProblems)
      EXPECT_NE(TranslateText(own), own);
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedLanguages, TextFitTest, testing::ValuesIn(ShippedLanguages()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
