// Captions and styles of the common dialog's texts, and the pictures chosen by the opener.
#include <gtest/gtest.h>

#include "dialogs/common_dialog/caption_rules.h"
#include "skin/CQZImage.h"
#include "skin/CQZText.h"
#include "skin/SkinBitmaps.h"
#include "tests/common_dialog/common_dialog_fixture.h"

using velmora::dialogs::CaptionContext;
using velmora::dialogs::CaptionDevice;
using velmora::dialogs::CommonDlgTextCaption;
using velmora::dialogs::CommonDlgTextStyle;
using velmora::dialogs::CommonDlgTextStyleFor;
using velmora::dialogs::FillPlaceholders;

namespace common_dialog_test {
namespace {

// The base case for the caption tests. The device's login code equals the built-in one, so the
// information page masks it unless a test changes a copy. The context is returned by value, which
// lets each case alter its own.
CaptionContext Context() {
  CaptionContext c;
  c.device = CaptionDevice{"Room 4", "3172", vp::MakeIpv4(10, 0, 0, 5), false};
  c.builtin_login_code = "3172";
  c.message_title = "Exit";
  c.message_text = "Really?";
  c.ap_name = "CorpNet";
  c.security = 2;
  c.version_text = " v3.0.0.0";
  return c;
}

TEST(CaptionRulesTest, CaptionsByModeAndName) {
  CaptionContext no_device = Context();
  // Without a device the title keeps its label and separator and just ends after them.
  no_device.device.reset();
  CaptionContext open_receiver = Context();
  // For a receiver that needs no login code, the caption stays empty after the label, even though
  // the device still has a code.
  open_receiver.device->needs_no_login_code = true;
  CaptionContext other_code = Context();
  // Only a code equal to the built-in one is masked. "3172" is shown as "****", while "9876"
  // differs and is shown in full.
  other_code.device->login_code = "9876";
  CaptionContext zero_address = Context();
  // Address 0 means that there is no address, so the caption ends after the label instead of
  // showing 0.0.0.0.
  zero_address.device->receiver_ip = 0;
  CaptionContext no_security = Context();
  // Security 2 puts "WPA" in front of " Key:". With 0 the inserted name is empty, which leaves the
  // leading space in the expected caption.
  no_security.security = 0;
  const struct {
    int mode;
    const char* name;
    const char* base;
    CaptionContext context;
    const char* caption;
  } cases[] = {
      {6, "LOGIN_TITLE_TEXT", "Current Server", Context(), "Current Server: Room 4"},
      {6, "LOGIN_TITLE_TEXT", "Current Server", no_device, "Current Server: "},
      {6, "LOGIN_IP_TEXT", "Server IP:", Context(), "Server IP:"},
      {9, "MESSAGE_TITLE_TEXT", "Warrning", Context(), "Exit"},
      {9, "MESSAGE_SUBTITLE_TEXT", "Error", Context(), "Really?"},
      {12, "ANY_TEXT", "Caption", Context(), "Really?"},
      {4, "AP_TITLE_TEXT", "Network Security", Context(), "Network Security: CorpNet"},
      {4, "AP_SUBTITLE_TEXT", "Please enter Key", Context(), "Please enter the WPA Key"},
      {4, "AP_KEY_TEXT", "Key:", Context(), "WPA Key:"},
      {4, "AP_KEY_TEXT", "Key:", no_security, " Key:"},
      {4, "AP_KEYCHECK_TEXT", "Confirm:", Context(), "Confirm:"},
      {19, "AUDIO_SELECT_TEXT2", "", Context(),
       "You must restart this Velmora3 application to complete this change."},
      {19, "AUDIO_TITLE_TEXT2", "Audio Display", Context(), "Audio Display"},
      {18, "UNNAMED_TEXT", "Something", Context(), ""},
      {5, "INFO_PRODUCT_TEXT", "Velmora3", Context(), "Velmora3 v3.0.0.0"},
      {5, "INFO_IP_TEXT", "Server IP Address", Context(), "Server IP Address: 10.0.0.5"},
      {5, "INFO_IP_TEXT", "Server IP Address", zero_address, "Server IP Address: "},
      {5, "INFO_LOGINCODE_TEXT", "Login Code", Context(), "Login Code: ****"},
      {5, "INFO_LOGINCODE_TEXT", "Login Code", other_code, "Login Code: 9876"},
      {5, "INFO_LOGINCODE_TEXT", "Login Code", open_receiver, "Login Code: "},
      {5, "INFO_COPYRIGHT_TEXT", "(C)", Context(), "(C)"},
      {2, "SERVER_TITLE_TEXT", "Device Name", Context(), "Device Name"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommonDlgTextCaption(c.mode, c.name, c.base, c.context), c.caption)
        << c.mode << " " << c.name;
  // Both "%s" of the audio text name the program.
  const std::string audio = CommonDlgTextCaption(18, "AUDIO_SELECT_TEXT", "", Context());
  // Two separate searches are needed, because filling only the first placeholder would satisfy one
  // of them and leave "%s" in the other sentence.
  EXPECT_NE(audio.find("to the Velmora3 display device"), std::string::npos);
  EXPECT_NE(audio.find("restart this Velmora3 application"), std::string::npos);
}

// Only "%s" is replaced, from left to right. Other percent sequences stay as text; printf would
// want an argument for each of them, and here just one is passed.
TEST(CaptionRulesTest, CatalogueTextsAreFilledNeverFormatted) {
  EXPECT_EQ(FillPlaceholders("%s Key:", {"WEP"}), "WEP Key:");
  EXPECT_EQ(FillPlaceholders("%n%d %s %x%%", {"A"}), "%n%d A %x%%");
  // With fewer values than placeholders, the remaining "%s" is left standing.
  EXPECT_EQ(FillPlaceholders("%s and %s and %s", {"1", "2"}), "1 and 2 and %s");
  // An inserted value is not searched again, so a name that contains "%s" comes out unchanged.
  EXPECT_EQ(FillPlaceholders("%s", {"%s%n"}), "%s%n");
}

TEST(CaptionRulesTest, TextStylesByControlId) {
  const struct {
    int id;
    CommonDlgTextStyle style;
  } cases[] = {
      {10214, {{255, 255, 255}, 15, 0x30}}, {10276, {{255, 255, 255}, 18, 0x30}},
      {10215, {{62, 58, 57}, 11, 0x14}},    {10238, {{62, 58, 57}, 12, 0x14}},
      {10183, {{62, 58, 57}, 12, 0x10}},    {2060, {{35, 24, 21}, 12, 0}},
      {10224, {{35, 24, 21}, 12, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommonDlgTextStyleFor(c.id), c.style) << c.id;
}

// Icons 1 to 5 add to 5053, so 2 gives 5055 and 5 gives 5058. A number outside that range falls
// back on the mode instead: 7 in mode 8 gives 5057, 0 in mode 9 gives 5055 and 9 in mode 12 gives
// 5054.
TEST_F(CommonDialogTest, MessageIconFollowsTheOpenersChoice) {
  const struct {
    int mode;
    int icon;
    int bitmap;
  } cases[] = {{10, 1, 5054}, {9, 2, 5055}, {8, 4, 5057}, {9, 5, 5058},
               {8, 7, 5057},  {9, 0, 5055}, {12, 9, 5054}};
  for (const auto& c : cases) {
    auto dialog = Make(Setup(c.mode, velmora::dialogs::MessageSetup{"", "", c.icon}));
    ASSERT_TRUE(dialog->Open());
    auto* icon = dynamic_cast<CQZImage*>(dialog->FindElementByName("MESSAGE_ICON_IMAGE"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->m_nBitmapID, c.bitmap) << c.mode << "/" << c.icon;
    EXPECT_FALSE(icon->hwnd());  // pictures are drawn by the dialog
    // Pointers are compared, not pixels, so loading the same bitmap number again must return the
    // very same object.
    EXPECT_EQ(icon->Image(), LoadSkinBitmap(c.bitmap).get());
  }
}

// The font comes from the opener's look settings, while size and format come from the style rules.
// Nothing is pumped after Open, so all of this must be in place when Open returns.
TEST_F(CommonDialogTest, TextsTakeTheirStyleAndTheDialogsFont) {
  velmora::dialogs::CommonDlgSetup setup = Setup(5);
  setup.device = &device_;
  auto dialog = Make(setup);
  ASSERT_TRUE(dialog->Open());
  auto* title = dynamic_cast<CQZText*>(dialog->FindElementByName("INFO_TITLE_TEXT"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->m_strTextFont, "Tahoma");
  EXPECT_EQ(title->m_nTextSize, 15);
  EXPECT_EQ(title->m_nFormat, 0x30);
  EXPECT_EQ(title->m_bVisible, 1);
  EXPECT_EQ(title->m_strRootClass, "CQZCommonDlg");
  // Unlike a picture, a text has a window of its own.
  EXPECT_TRUE(title->hwnd());
}

}  // namespace
}  // namespace common_dialog_test
