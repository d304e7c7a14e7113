/*
 * Finds the user name a login sends, converts text to UTF-8 and reads two flags from the
 * receiver's feature text. The conversion checks for valid UTF-8 first, so the locale and iconv
 * are consulted only for other text. The functions share no state, and failure shows as an empty
 * string, a 0 or flags left false.
 */
#include "app/login/login_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/core/utf.h"

namespace velmora::app {

namespace {

std::string PasswordDatabaseName() {
  // sysconf gives -1 when it knows no limit, and 16384 bytes are used then.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, leaving `found` null, so both are
  // tested. The name points into `buffer` and is copied out on return.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_name)
    return "";
  return found->pw_name;
}

bool IsValidUtf8(std::string_view text) {
  // DecodeUtf8 moves `i` past each character, so the loop has no step of its own. Empty text is
  // valid.
  for (size_t i = 0; i < text.size();) {
    char32_t ignored;
    if (!platform::DecodeUtf8(text, i, ignored))
      return false;
  }
  return true;
}

// The character set of the environment's locale ("" when it cannot be told).
std::string EnvironmentCharset() {
  // Reads the locale from the environment variables without changing the process's current one.
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0))
    return "";
  // The string belongs to the locale object, so it is copied before freelocale.
  std::string charset = ::nl_langinfo_l(CODESET, locale);
  ::freelocale(locale);
  return charset;
}

bool ConvertToUtf8(std::string_view text, const std::string& charset, std::string* out) {
  iconv_t cd = ::iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    return false;
  // Four bytes for each input byte plus four; if the output still does not fit, iconv fails and
  // the text is refused.
  std::string result(text.size() * 4 + 4, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = result.data();
  size_t out_left = result.size();
  const size_t r = ::iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  ::iconv_close(cd);
  if (r == static_cast<size_t>(-1) || in_left != 0)
    return false;
  // Three ISO-8859-1 bytes, E9 74 E9, get a 16-byte buffer; 5 bytes are written, 11 are left, and
  // the result shrinks to 5.
  result.resize(result.size() - out_left);
  *out = std::move(result);
  return true;
}

}  // namespace

std::string LoginUserName() {
  return LoginUserName([](const char* name) { return std::getenv(name); }, PasswordDatabaseName);
}

std::string LoginUserName(const std::function<const char*(const char*)>& getenv,
                          const std::function<std::string()>& password_name) {
  if (const char* user = getenv("USER"); user && *user)
    return user;
  return password_name();
}

int AnsiToUtf8(std::string_view text, std::string* out) {
  std::string converted;
  if (IsValidUtf8(text)) {
    converted.assign(text);
  } else {
    const std::string charset = EnvironmentCharset();
    if (charset.empty() || !ConvertToUtf8(text, charset, &converted))
      return 0;
    // A locale that calls itself UTF-8 cannot have produced invalid UTF-8.
    if (!IsValidUtf8(converted))
      return 0;
  }
  *out = std::move(converted);
  // The extra one keeps 0 for failure alone: empty text converts successfully and returns 1.
  return static_cast<int>(out->size()) + 1;
}

// In "A 01000011" the blank is at 1, so positions 3 and 8 are read and both flags are true.
// Without a blank the positions are 1 and 6.
DeviceFeatures ReadDeviceFeatures(std::string_view text) {
  const size_t blank = text.find(' ');
  const long base = blank == std::string_view::npos ? -1 : static_cast<long>(blank);
  auto is_one = [&](long offset) {
    const long at = base + offset;
    return at >= 0 && at < static_cast<long>(text.size()) && text[static_cast<size_t>(at)] == '1';
  };
  return {is_one(2), is_one(7)};
}

}  // namespace velmora::app
