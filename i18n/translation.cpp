#include "i18n/translation.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <clocale>
#include <filesystem>

#include "i18n/string_table.h"
#include "platform/core/utf.h"

namespace velmora::i18n {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;
namespace {

using GettextFn = char* (*)(const char*);
using TextDomainFn = char* (*)(const char*);
using BindTextDomainFn = char* (*)(const char*, const char*);
using BindCodesetFn = char* (*)(const char*, const char*);

constexpr const char* kDomain = "JXS";
constexpr const char* kCodeset = "utf-8";

// Program-wide, as the dialogs share one binding; only tests ever close the handle.
std::atomic<void*> g_library{nullptr};
std::atomic<GettextFn> g_gettext{nullptr};

// An entry point of the library itself; dlsym alone would also find it in the libraries this one
// depends on, and every library depends on the C library.
template <typename Fn>
Fn Lookup(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  link_map* own = nullptr;
  link_map* holder = nullptr;
  Dl_info info;
  if (symbol == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 ||
      dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 ||
      own != holder) {
    return nullptr;
  }
  return reinterpret_cast<Fn>(symbol);
}

std::string Translate(GettextFn gettext_fn, const std::string& text) {
  // gettext answers the empty key with the catalogue header: the empty text is never looked up.
  if (gettext_fn == nullptr || text.empty()) {
    return text;
  }
  const char* answer = gettext_fn(text.c_str());
  if (answer == nullptr) {
    return text;
  }
  // A catalogue answer that is not valid UTF-8 is not shown; the English text is.
  std::string translated(answer);
  return Utf8ToUtf16(translated) ? translated : text;
}

}  // namespace

bool LoadGettextLibrary(const char* library_name) {
  if (g_library.load() != nullptr) {
    return true;
  }
  void* handle = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    return false;
  }
  void* expected = nullptr;
  if (!g_library.compare_exchange_strong(expected, handle)) {
    dlclose(handle);  // another caller won; keep its handle
  }
  return true;
}

int InitGettext(const std::string& program_folder) {
  void* library = g_library.load();
  if (library == nullptr) {
    return 0;
  }
  const auto gettext_fn = Lookup<GettextFn>(library, "gettext");
  g_gettext.store(gettext_fn);
  const auto textdomain_fn = Lookup<TextDomainFn>(library, "textdomain");
  const auto bindtextdomain_fn = Lookup<BindTextDomainFn>(library, "bindtextdomain");
  const auto codeset_fn = Lookup<BindCodesetFn>(library, "bind_textdomain_codeset");
  if (gettext_fn == nullptr || textdomain_fn == nullptr || bindtextdomain_fn == nullptr ||
      codeset_fn == nullptr) {
    return 0;
  }
  // Catalogues are chosen by the message locale; a program left in the "C" locale would never
  // see its translations.
  std::setlocale(LC_MESSAGES, "");
  const std::string folder =
      (std::filesystem::path(program_folder) / "Language" / "locale").string();
  bindtextdomain_fn(kDomain, folder.c_str());
  textdomain_fn(kDomain);
  codeset_fn(kDomain, kCodeset);
  return 1;
}

bool IsGettextBound() {
  return g_gettext.load() != nullptr;
}

std::string LoadTranslatedString(int id) {
  return Translate(g_gettext.load(), StringTableText(id));
}

std::string TranslateText(std::string_view text) {
  return Translate(g_gettext.load(), std::string(text));
}

std::optional<std::u16string> Utf8ToWide(std::string_view text) {
  auto wide = Utf8ToUtf16(text);
  if (!wide || wide->empty()) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> WideToAnsi(std::u16string_view text) {
  return Utf16ToUtf8(text);
}

void ResetGettextForTesting() {
  g_gettext.store(nullptr);
  if (void* library = g_library.exchange(nullptr)) {
    dlclose(library);
  }
}

}  // namespace velmora::i18n
