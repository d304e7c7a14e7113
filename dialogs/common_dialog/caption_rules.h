// How the common dialog's texts look and what they say: the style of a text element by its
// control id, and its caption by mode and element name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::dialogs {

struct CommonDlgTextStyle {
  std::array<uint8_t, 3> rgb;
  int size;
  int format;  // CQZText format flags
  bool operator==(const CommonDlgTextStyle&) const = default;
};

// The style of a text element by its control id.
CommonDlgTextStyle CommonDlgTextStyleFor(int ctrl_id);

// The receiver fields the captions show; absent when the dialog has no receiver.
struct CaptionDevice {
  std::string device_name;
  std::string login_code;
  uint32_t receiver_ip = 0;  // network order, first octet in the lowest byte
  bool needs_no_login_code = false;
};

struct CaptionContext {
  std::optional<CaptionDevice> device;
  std::string builtin_login_code;
  std::string message_title;
  std::string message_text;
  std::string ap_name;
  int security = 0;  // 1 WEP, 2 WPA, 3 WPA2
  std::string version_text;
};

// The caption of a text element. `base` is the record caption as translated; string-table texts
// are taken translated too.
std::string CommonDlgTextCaption(int mode, const std::string& name, const std::string& base,
                                 const CaptionContext& context);

// "WEP", "WPA", "WPA2" for security 1, 2, 3; "" for anything else.
std::string KeyTypeText(int security);
// Dotted address text, "" for 0.0.0.0, 255.255.255.255 and a missing receiver.
std::string ReceiverAddressText(const std::optional<CaptionDevice>& device);
// "****" when the receiver's code is the built-in one, else the code; "" without a receiver.
std::string ShownLoginCode(const std::optional<CaptionDevice>& device,
                           const std::string& builtin_login_code);
// Dotted text of a network-order address.
std::string DottedAddress(uint32_t network_order);
// The four numbers of a network-order address, first octet first.
std::array<uint8_t, 4> AddressOctets(uint32_t network_order);

// Fills each "%s" of a catalogue text, in order, with the arguments by plain replacement (the
// text is never a format: other '%' sequences stay as they are).
std::string FillPlaceholders(const std::string& text, const std::vector<std::string>& args);

}  // namespace velmora::dialogs
