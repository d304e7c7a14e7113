// The receiver's operating page: its address, built only from a checked receiver address, the
// message language and the page token; and the launcher that opens it in the desktop's browser.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmora::dialogs {

// The page token's setting in jxs.ini and its default.
inline constexpr const char* kReceiverPageTokenKey = "ReceiverPageToken";
inline constexpr const char* kDefaultReceiverPageToken = "Zq7Tm2Rk8Vw4Hn6C";

// The language tag of a locale name ("zh_TW.UTF-8" -> "zh-tw", "de_DE" -> "de"): the language
// code, and for Chinese also the country, lower-cased; "en" for C, POSIX and unreadable names.
std::string LanguageTagFromLocale(const std::string& locale_name);
// The locale the user's environment names for messages (LC_ALL, LC_MESSAGES, LANG).
std::string EnvironmentMessageLocale();

// The token when it is 16 letters and digits, else the default (a token is pasted into the
// address as it stands, so nothing else may pass).
std::string CheckedPageToken(const std::string& token);

// The page address for a receiver (language_tag as LanguageTagFromLocale gives it); nullopt unless
// `address` is a dotted IPv4 address of a receiver (not 0.0.0.0 or 255.255.255.255).
std::optional<std::string> ReceiverPageUrl(const std::string& address,
                                           const std::string& language_tag,
                                           const std::string& token);
// The same address with the token left out, for showing.
std::string WithoutPageToken(const std::string& url, const std::string& token);

// Opens an address in the desktop's browser.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // 0, or -errno when the browser could not be started.
  virtual int Open(const std::string& url) = 0;
};

// Runs xdg-open with the address as its one argument (no shell) and reaps it once it has ended
// (at a later Open or when the launcher goes; a browser xdg-open waits for is never waited for).
class XdgOpenLauncher final : public UrlLauncher {
 public:
  ~XdgOpenLauncher() override;
  int Open(const std::string& url) override;

 private:
  void ReapEnded();  // mutex_ held
  std::mutex mutex_;
  std::vector<pid_t> running_;
};

}  // namespace velmora::dialogs
