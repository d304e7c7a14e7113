/*
 * Decides how the dialog's text elements look and what they say, using only the arguments passed
 * in, fixed tables and translated strings. Style and wording are separate lookups: style depends
 * on the control id alone, wording on the mode and then the element name. CommonDlgTextCaption is
 * the centre of the wording half and builds its results from the small formatters above it. No
 * dialog state is held here, so a caption reflects the context as it was when the caller filled
 * it.
 */
#include "dialogs/common_dialog/caption_rules.h"

#include <cstring>
#include <map>

#include "i18n/translation.h"
#include "platform/net/ipv4.h"

namespace velmora::dialogs {

using velmora::i18n::LoadTranslatedString;

namespace {

constexpr std::array<uint8_t, 3> kWhite = {255, 255, 255};
constexpr std::array<uint8_t, 3> kGrey = {62, 58, 57};
constexpr std::array<uint8_t, 3> kDark = {35, 24, 21};

// The table is built on the first call and shared afterwards. An id listed in two groups would
// silently take the style assigned last, so keep the groups disjoint.
const std::map<int, CommonDlgTextStyle>& StyledTexts() {
  static const std::map<int, CommonDlgTextStyle> styles = [] {
    std::map<int, CommonDlgTextStyle> m;
    // Titles.
    for (int id : {10014, 10181, 10197, 10214, 10237, 10256, 10288, 10294, 10305})
      m[id] = {kWhite, 15, 0x30};
    m[10276] = {kWhite, 18, 0x30};  // RECONNECT_TITLE_TEXT
    // Message body and key labels.
    for (int id : {10215, 10263, 10264, 10251, 10252})
      m[id] = {kGrey, 11, 0x14};
    // Field labels.
    for (int id : {10227, 10199, 10200, 10238, 10246, 10239, 10240, 10241})
      m[id] = {kGrey, 12, 0x14};
    // Subtitles.
    for (int id : {10257, 10015, 10183, 10184, 10249})
      m[id] = {kGrey, 12, 0x10};
    return m;
  }();
  return styles;
}

constexpr int kEnterKeyText = 65259;   // "Please enter the %s Key"
constexpr int kKeyLabelText = 65260;   // "%s Key:"
constexpr int kAudioOnText = 65336;    // route audio, restart
constexpr int kAudioOffText = 65337;   // restart to complete
constexpr int kDetectVacText = 65346;  // install the audio cable driver
constexpr const char* kProductName = "Velmora3";

// An empty value still leaves the colon and the trailing space, so "IP" with no address becomes
// "IP: ".
std::string WithColon(const std::string& base, const std::string& value) {
  return base + ": " + value;
}

}  // namespace

// An id missing from the table is not an error: it gets dark text of size 12 with no format flags.
CommonDlgTextStyle CommonDlgTextStyleFor(int ctrl_id) {
  const auto found = StyledTexts().find(ctrl_id);
  return found == StyledTexts().end() ? CommonDlgTextStyle{kDark, 12, 0} : found->second;
}

std::string KeyTypeText(int security) {
  switch (security) {
    case 1:
      return "WEP";
    case 2:
      return "WPA";
    case 3:
      return "WPA2";
    default:
      return "";
  }
}

std::string DottedAddress(uint32_t network_order) {
  return velmora::platform::FormatIpv4(network_order);
}

std::array<uint8_t, 4> AddressOctets(uint32_t network_order) {
  std::array<uint8_t, 4> octets{};
  std::memcpy(octets.data(), &network_order, octets.size());
  return octets;
}

std::string ReceiverAddressText(const std::optional<CaptionDevice>& device) {
  if (!device || device->receiver_ip == 0 || device->receiver_ip == 0xFFFFFFFFu)
    return "";
  return DottedAddress(device->receiver_ip);
}

std::string ShownLoginCode(const std::optional<CaptionDevice>& device,
                           const std::string& builtin_login_code) {
  if (!device)
    return "";
  return device->login_code == builtin_login_code ? "****" : device->login_code;
}

std::string FillPlaceholders(const std::string& text, const std::vector<std::string>& args) {
  std::string out;
  size_t next_arg = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t hit = text.find("%s", at);
    // Surplus placeholders stay in the text as "%s", and surplus arguments are dropped.
    if (hit == std::string::npos || next_arg >= args.size()) {
      out.append(text, at, std::string::npos);
      break;
    }
    out.append(text, at, hit - at);
    out += args[next_arg++];
    // The search goes on in the source text, past the two characters of "%s", so a "%s" inside an
    // argument is not expanded. With "Please enter the %s Key" and "WPA2", hit is 17, the scan
    // resumes at 19 and " Key" is appended by the next pass.
    at = hit + 2;
  }
  return out;
}

std::string CommonDlgTextCaption(int mode, const std::string& name, const std::string& base,
                                 const CaptionContext& context) {
  switch (mode) {
    case 6:
      if (name == "LOGIN_TITLE_TEXT")
        return WithColon(base, context.device ? context.device->device_name : "");
      return base;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      // These modes ignore the record's caption; every name except the title's receives the
      // message body.
      return name == "MESSAGE_TITLE_TEXT" ? context.message_title : context.message_text;
    case 4:
      if (name == "AP_TITLE_TEXT")
        return WithColon(base, context.ap_name);
      if (name == "AP_SUBTITLE_TEXT")
        return FillPlaceholders(LoadTranslatedString(kEnterKeyText),
                                {KeyTypeText(context.security)});
      if (name == "AP_KEY_TEXT")
        return FillPlaceholders(LoadTranslatedString(kKeyLabelText),
                                {KeyTypeText(context.security)});
      return base;
    case 18:
      if (name == "AUDIO_TITLE_TEXT")
        return base;
      if (name == "AUDIO_SELECT_TEXT")
        return FillPlaceholders(LoadTranslatedString(kAudioOnText), {kProductName, kProductName});
      // Modes 18, 19 and 22 blank an element they don't name, whereas modes 4, 5 and 6 fall back
      // to its own caption.
      return "";
    case 19:
      if (name == "AUDIO_TITLE_TEXT2")
        return base;
      if (name == "AUDIO_SELECT_TEXT2")
        return FillPlaceholders(LoadTranslatedString(kAudioOffText), {kProductName});
      return "";
    case 22:
      if (name == "DETECT_VAC_TITLE_TEXT")
        return base;
      if (name == "DETECT_VAC_EXPLAIN_TEXT")
        return LoadTranslatedString(kDetectVacText);
      return "";
    case 5:
      if (name == "INFO_PRODUCT_TEXT")
        return base + context.version_text;
      if (name == "INFO_IP_TEXT")
        return WithColon(base, ReceiverAddressText(context.device));
      if (name == "INFO_LOGINCODE_TEXT") {
        // Tested before the code is looked up, so such a receiver shows the label with nothing
        // after it, not even the mask.
        if (context.device && context.device->needs_no_login_code)
          return WithColon(base, "");
        return WithColon(base, ShownLoginCode(context.device, context.builtin_login_code));
      }
      return base;
    default:
      return base;
  }
}

}  // namespace velmora::dialogs
