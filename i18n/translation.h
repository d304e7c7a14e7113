// Run-time translation of the program's texts through GNU gettext message catalogues.
//
// The gettext functions are looked up at run time in the already loaded C library (on Linux they
// live in glibc); without them every text stays English. Catalogues: text domain "JXS" under
// <program folder>/Language/locale/<language>/LC_MESSAGES/JXS.mo, answers in UTF-8. Every
// result is returned by value, so two calls in one expression never overwrite each other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::i18n {

// Name of the library that carries the gettext functions.
inline constexpr const char* kGettextLibrary = "libc.so.6";

// Loads the library holding gettext into the program-wide handle (kept for the rest of the
// process). Returns whether a library is loaded. A second call keeps the handle it has.
bool LoadGettextLibrary(const char* library_name = kGettextLibrary);

// Looks up "gettext" (stored program-wide), "textdomain", "bindtextdomain" and
// "bind_textdomain_codeset" in the loaded library; when all four exist, lets the user's
// environment choose the message language and binds domain "JXS" to
// <program_folder>/Language/locale with codeset "utf-8", and returns 1. Returns 0 when no library
// is loaded or an entry point is missing (a found "gettext" then stays bound without a domain).
int InitGettext(const std::string& program_folder);

// True while the gettext entry is bound.
bool IsGettextBound();

// The string-table text of the id, translated when the entry is bound. An id without a text
// gives the empty text (never the catalogue header).
std::string LoadTranslatedString(int id);

// The text translated when the entry is bound, else unchanged. The empty text stays empty.
std::string TranslateText(std::string_view text);

// UTF-8 to UTF-16; nullopt when the input is malformed or the result is empty.
std::optional<std::u16string> Utf8ToWide(std::string_view text);

// UTF-16 to the system's 8-bit text (UTF-8 here); nullopt when the input is malformed.
std::optional<std::string> WideToAnsi(std::u16string_view text);

// Forgets the binding and the library handle, so a test can start from "no gettext".
void ResetGettextForTesting();

}  // namespace velmora::i18n
