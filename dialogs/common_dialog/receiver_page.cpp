/*
 * Turns a locale name, a receiver address and a page token into the page's URL, and starts
 * xdg-open on it. The locale is cut down to a language tag, the address is parsed and written out
 * again, and the token is checked before the three are joined. The launcher keeps the process ids
 * it started under a mutex and collects the ended ones at the next Open and in its destructor.
 */
#include "dialogs/common_dialog/receiver_page.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/net/ipv4.h"
#include "platform/system/process.h"
#include "platform/system/special_folders.h"

namespace velmora::dialogs {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Empty text counts as not letters, so an empty language falls back to "en" and "zh_" gives plain
// "zh".
bool AllLetters(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
  });
}

constexpr const char* kXdgOpenPaths[] = {"/usr/bin/xdg-open", "/usr/local/bin/xdg-open"};

}  // namespace

std::string LanguageTagFromLocale(const std::string& locale_name) {
  // Drops the codeset and modifier: "zh_TW.UTF-8" becomes "zh_TW", and "C.UTF-8" becomes "C",
  // which the test below turns into "en". A name with neither is kept whole.
  const std::string name = locale_name.substr(0, locale_name.find_first_of(".@"));
  const size_t underscore = name.find('_');
  const std::string language = Lower(name.substr(0, underscore));
  if (language == "c" || language == "posix" || !AllLetters(language))
    return "en";
  if (language == "zh" && underscore != std::string::npos) {
    const std::string country = Lower(name.substr(underscore + 1));
    if (AllLetters(country))
      return language + "-" + country;
  }
  return language;
}

std::string EnvironmentMessageLocale() {
  // The first variable that is set and not empty wins, so the order is the precedence; an empty
  // LC_ALL does not hide LANG.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0')
      return value;
  }
  return "C";
}

// Checking twice does no harm: a token that passed, and the default itself, both pass again.
std::string CheckedPageToken(const std::string& token) {
  const bool ok = token.size() == 16 && std::all_of(token.begin(), token.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) != 0;
                  });
  return ok ? token : std::string(kDefaultReceiverPageToken);
}

std::optional<std::string> ReceiverPageUrl(const std::string& address,
                                           const std::string& language_tag,
                                           const std::string& token) {
  const auto parsed = velmora::platform::ParseIpv4(address);
  if (!parsed || *parsed == 0 || *parsed == 0xFFFFFFFFu)
    return std::nullopt;
  // The address is written back from its value, so only the four numbers reach the page address.
  return "http://" + velmora::platform::FormatIpv4(*parsed) +
         "/cgi-bin/operating.cgi?lang=" + language_tag + "&src=ap_client_win&" +
         CheckedPageToken(token);
}

std::string WithoutPageToken(const std::string& url, const std::string& token) {
  // The search runs from the end because the token closes the URL; everything from there on is
  // replaced. An empty token is ruled out first, since rfind would match it at the end and "xxxx"
  // would be appended to an unchanged address.
  const size_t at = token.empty() ? std::string::npos : url.rfind(token);
  return at == std::string::npos ? url : url.substr(0, at) + "xxxx";
}

XdgOpenLauncher::~XdgOpenLauncher() {
  std::lock_guard lock(mutex_);
  ReapEnded();
}

void XdgOpenLauncher::ReapEnded() {
  std::erase_if(running_, [](pid_t pid) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 for a child still running, which stays in the list. An ended
    // child gives its pid and an error gives -1; both are dropped, so no id is waited for again
    // after it was collected.
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

int XdgOpenLauncher::Open(const std::string& url) {
  std::lock_guard lock(mutex_);
  ReapEnded();
  for (const char* path : kXdgOpenPaths) {
    if (!velmora::platform::FileExists(path))
      continue;
    pid_t pid = 0;
    // The first path that exists decides the result: if its start fails, that code is returned and
    // the second path is not tried.
    const int rc = velmora::platform::SpawnProcess(path, {url}, &pid);
    if (rc == 0)
      running_.push_back(pid);
    return rc;
  }
  return -ENOENT;
}

}  // namespace velmora::dialogs
