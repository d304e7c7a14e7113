/*
 * Keeps keys and their text values in one escaped text file. An operation parses the whole file
 * into a Hive and works on that copy, so nothing is cached between calls. The two writers take the
 * folder lock before loading and hold it until the serialized copy has replaced the file. Readers
 * take no lock and rely on the replacement being atomic to see one complete state.
 */
#include "platform/system/registry.h"

#include <errno.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/byte_order.h"
#include "platform/system/atomic_file.h"
#include "platform/system/special_folders.h"
#include "platform/system/text_encoding.h"

namespace velmora::platform {
namespace {

// The file: a line "[<escaped key>]" opens a key, then one line "<escaped name>=<escaped value>"
// per value. Escaping (%XX) covers '%', '=', '[', ']' and control bytes, so every text survives a
// round trip exactly, spaces and quotes included.
std::string Escape(std::string_view s) {
  std::string out;
  for (const char c : s) {
    // As a signed char, bytes from 0x80 up would be negative, compare below 0x20 and be escaped.
    // The cast lets UTF-8 text through unchanged. Escaping '%' itself keeps the form unambiguous:
    // "50%" is stored as "50%25".
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '%' || c == '=' || c == '[' || c == ']') {
      out += '%';
      AppendHexByte(out, b);
    } else {
      out += c;
    }
  }
  return out;
}

// Gives false for a '%' without two hex digits after it; `out` may then hold the part decoded so
// far.
bool Unescape(std::string_view s, std::string* out) {
  out->clear();
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      *out += s[i];
      continue;
    }
    // In "a%4" the '%' is at 1 and the size is 3, so 1 + 2 >= 3 refuses the cut escape before s[i
    // + 2] is read.
    if (i + 2 >= s.size())
      return false;
    const int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
    if (hi < 0 || lo < 0)
      return false;
    *out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Only A to Z are folded, whatever the locale; other letters must match exactly.
std::string Fold(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return out;
}

struct Key {
  std::string name;                                         // as first created
  std::vector<std::pair<std::string, std::string>> values;  // in insertion order
};

// Keys in file order; lookups fold the case.
struct Hive {
  std::vector<Key> keys;

  // The pointer goes into `keys`, so adding a key may invalidate it. With duplicate names the
  // first one in file order is found.
  Key* Find(std::string_view key) {
    const std::string folded = Fold(key);
    for (Key& k : keys)
      if (Fold(k.name) == folded)
        return &k;
    return nullptr;
  }
};

// A missing file counts as an empty store, which lets the first CreateKey write it. One malformed
// line fails the whole load, so the writers give up instead of replacing a file they could not
// fully read.
int LoadHive(const std::string& path, Hive* hive) {
  std::string bytes;
  const int rc = ReadWholeFile(path, &bytes);
  if (rc == -ENOENT)
    return 0;
  if (rc != 0)
    return rc;
  size_t start = 0;
  while (start < bytes.size()) {
    // A last line without a newline is accepted: `end` becomes the size, and `start` then passes
    // it and ends the loop.
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos)
      end = bytes.size();
    const std::string_view line(bytes.data() + start, end - start);
    start = end + 1;
    if (line.empty())
      continue;
    std::string a, b;
    if (line.front() == '[' && line.back() == ']') {
      if (!Unescape(line.substr(1, line.size() - 2), &a))
        return -EINVAL;
      hive->keys.push_back(Key{std::move(a), {}});
      continue;
    }
    // Escape leaves no '=' in a name, so the first one on the line is the separator. A value line
    // before any key has no owner and is refused.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || hive->keys.empty())
      return -EINVAL;
    if (!Unescape(line.substr(0, eq), &a) || !Unescape(line.substr(eq + 1), &b))
      return -EINVAL;
    hive->keys.back().values.emplace_back(std::move(a), std::move(b));
  }
  return 0;
}

std::string SerializeHive(const Hive& hive) {
  std::string out;
  for (const Key& k : hive.keys) {
    out += "[" + Escape(k.name) + "]\n";
    for (const auto& [name, value] : k.values)
      out += Escape(name) + "=" + Escape(value) + "\n";
  }
  return out;
}

bool ValidKeyPath(std::string_view key) {
  return !key.empty();
}

}  // namespace

FileRegistry::FileRegistry(std::string file_path) : path_(std::move(file_path)) {}

// The path is worked out at the first call and kept; a later change of the environment does not
// move the store.
FileRegistry& FileRegistry::User() {
  static FileRegistry registry(ProgramConfigFolder() + "/registry");
  return registry;
}

RegistryStatus FileRegistry::OpenKey(std::string_view key) const {
  Hive hive;
  if (LoadHive(path_, &hive) != 0)
    return RegistryStatus::kIoError;
  return hive.Find(key) ? RegistryStatus::kOk : RegistryStatus::kNotFound;
}

RegistryStatus FileRegistry::CreateKey(std::string_view key) {
  if (!ValidKeyPath(key))
    return RegistryStatus::kInvalid;
  FolderWriteLock lock(ParentFolder(path_));
  if (lock.status() != 0)
    return RegistryStatus::kIoError;
  Hive hive;
  if (LoadHive(path_, &hive) != 0)
    return RegistryStatus::kIoError;
  // An existing key is left as it is, with its first spelling, and the file is not rewritten.
  if (hive.Find(key))
    return RegistryStatus::kOk;
  hive.keys.push_back(Key{std::string(key), {}});
  return ReplaceFileAtomically(path_, SerializeHive(hive), 0600) == 0 ? RegistryStatus::kOk
                                                                      : RegistryStatus::kIoError;
}

RegistryStatus FileRegistry::QueryString(std::string_view key, std::string_view name,
                                         size_t buffer_chars, std::string* out) const {
  out->clear();
  Hive hive;
  if (LoadHive(path_, &hive) != 0)
    return RegistryStatus::kIoError;
  Key* k = hive.Find(key);
  if (!k)
    return RegistryStatus::kNotFound;
  const std::string folded = Fold(name);
  for (const auto& [n, value] : k->values) {
    if (Fold(n) != folded)
      continue;
    // With buffer_chars 4, "abc" (3) fits and "abcd" (4) is too long. With 0 even an empty value
    // is too long.
    if (CountCodePoints(value) >= buffer_chars)
      return RegistryStatus::kTooLong;
    *out = value;
    return RegistryStatus::kOk;
  }
  return RegistryStatus::kNotFound;
}

RegistryStatus FileRegistry::SetString(std::string_view key, std::string_view name,
                                       std::string_view value) {
  FolderWriteLock lock(ParentFolder(path_));
  if (lock.status() != 0)
    return RegistryStatus::kIoError;
  Hive hive;
  if (LoadHive(path_, &hive) != 0)
    return RegistryStatus::kIoError;
  Key* k = hive.Find(key);
  if (!k)
    return RegistryStatus::kNotFound;
  const std::string folded = Fold(name);
  auto it = std::find_if(k->values.begin(), k->values.end(),
                         [&](const auto& v) { return Fold(v.first) == folded; });
  // A replaced value keeps its place and the spelling of its name; a new one goes to the end of
  // the key.
  if (it != k->values.end())
    it->second = value;
  else
    k->values.emplace_back(std::string(name), std::string(value));
  return ReplaceFileAtomically(path_, SerializeHive(hive), 0600) == 0 ? RegistryStatus::kOk
                                                                      : RegistryStatus::kIoError;
}

}  // namespace velmora::platform
