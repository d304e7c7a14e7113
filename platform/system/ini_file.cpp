/*
 * Keeps a profile file as a list of lines, each with its text and what the parser recognised in
 * it, plus an index from section names to line positions. Bytes pass through Parse, which notes
 * encoding and line ends, to Get for a lookup, or to Set and then Serialize for a change.
 * WriteIniString holds the folder lock from before its read until after the replacement, so two
 * writers that take the lock cannot both start from the same old content. Because the index stores
 * positions, it has to be rebuilt whenever lines are inserted.
 */
#include "platform/system/ini_file.h"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/system/atomic_file.h"
#include "platform/system/text_encoding.h"

namespace velmora::platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Only A to Z change. Bytes of multi-byte UTF-8 characters pass through untouched, so names with
// other letters match only when those letters have the same case.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

std::string LowerAsciiText(std::string_view s) {
  std::string lower(s);
  for (char& c : lower)
    c = LowerAscii(c);
  return lower;
}

// Both ends must hold the same kind of quote, and the length check keeps a value that is a single
// quote mark from counting as its own pair.
std::string_view StripOneQuotePair(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The text after '=' that reads back as `value`: one pair of double quotes is added when the
// reader would otherwise trim blanks off its ends or strip quotes that belong to it.
std::string StoredValue(std::string_view value) {
  // The value "a" with its quotes is stored as ""a"", from which Get strips just the outer pair. A
  // value with blanks or quotes only in its middle needs no wrapping and is stored as it is.
  if (Trim(value) != value || StripOneQuotePair(value) != value)
    return "\"" + std::string(value) + "\"";
  return std::string(value);
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  std::string text;
  // The mark is cut off before the lines are split, otherwise a '[' at the start of the file would
  // not be the first character of its line. Everything after this works on UTF-8; encoding_
  // remembers what Serialize has to restore.
  if (bytes.starts_with(kUtf16LeBom)) {
    doc.encoding_ = Encoding::kUtf16LeBom;
    text = Utf16LeToUtf8(bytes.substr(kUtf16LeBom.size()));
  } else if (bytes.starts_with(kUtf8Bom)) {
    doc.encoding_ = Encoding::kUtf8Bom;
    text = bytes.substr(kUtf8Bom.size());
  } else {
    text = bytes;
  }
  // One CRLF anywhere selects CRLF for the whole document, because the lines are stored without
  // their ends.
  if (text.find("\r\n") != std::string::npos)
    doc.newline_ = "\r\n";
  // The loop below yields no empty line after a final line end: "a\nb\n" and "a\nb" both give two
  // lines. This flag is what tells them apart when the text is written again.
  doc.ends_with_newline_ = text.empty() || text.back() == '\n';

  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string_view raw(text.data() + start, end - start);
    if (raw.ends_with('\r'))
      raw.remove_suffix(1);
    Line line;
    line.text = std::string(raw);
    const std::string_view trimmed = Trim(raw);
    if (trimmed.starts_with('[')) {
      line.is_section = true;
      std::string_view name = trimmed.substr(1);
      // Text after ']' is ignored. Without a ']' find gives npos, and substr then takes the rest
      // of the line as the name.
      name = name.substr(0, name.find(']'));
      line.name = Trim(name);
    } else if (!trimmed.starts_with(';')) {
      // The first '=' splits key from value, so a value may itself contain '='. A line without one
      // is kept as plain text that lookups skip.
      const size_t eq = trimmed.find('=');
      if (eq != std::string_view::npos) {
        line.is_key = true;
        line.name = Trim(trimmed.substr(0, eq));
      }
    }
    doc.lines_.push_back(std::move(line));
    start = end + 1;
  }
  doc.IndexSections();
  return doc;
}

// Both indexes are cleared and filled from scratch, since an inserted line shifts the position of
// each section after it.
void IniDocument::IndexSections() {
  section_starts_.clear();
  first_section_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!lines_[i].is_section)
      continue;
    section_starts_.push_back(i);
    first_section_.emplace(LowerAsciiText(lines_[i].name), i);  // the first of a name wins
  }
}

std::string IniDocument::Serialize() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    text += lines_[i].text;
    // The last line gets a line end only if the file had one or Set asked for it, so an unchanged
    // file keeps its ending.
    if (i + 1 < lines_.size() || ends_with_newline_)
      text += newline_;
  }
  switch (encoding_) {
    case Encoding::kUtf16LeBom:
      return std::string(kUtf16LeBom) + Utf8ToUtf16Le(text);
    case Encoding::kUtf8Bom:
      return std::string(kUtf8Bom) + text;
    case Encoding::kUtf8:
      break;
  }
  return text;
}

size_t IniDocument::FindSection(std::string_view section) const {
  const auto found = first_section_.find(LowerAsciiText(section));
  return found == first_section_.end() ? lines_.size() : found->second;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  const size_t header = FindSection(section);
  // For an unknown section header is lines_.size(), so the loop does not run and the result is
  // nullopt. The scan stops at the next header, which means that a later section with the same
  // name is not searched.
  for (size_t i = header + 1; i < lines_.size() && !lines_[i].is_section; ++i) {
    const Line& line = lines_[i];
    if (!line.is_key || !EqualsNoCase(line.name, key))
      continue;
    const std::string_view text = line.text;
    // The value is cut from the stored text at each lookup. Blanks go first and quotes second, so
    // blanks inside the quotes survive.
    return std::string(StripOneQuotePair(Trim(text.substr(text.find('=') + 1))));
  }
  return std::nullopt;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string entry = std::string(key) + "=" + StoredValue(value);
  const size_t index = FindSection(section);
  if (index == lines_.size()) {
    // A file without a final line end gets one before the new section.
    ends_with_newline_ = true;
    // The name is stored beside the text, as Parse would have done, so that the new section and
    // key can be found without parsing again.
    lines_.push_back(Line{"[" + std::string(section) + "]", true, std::string(section)});
    lines_.push_back(Line{std::move(entry), false, std::string(key), true});
    IndexSections();
    return;
  }
  // A new key goes right after the last key of the section, or after the header if it has none.
  // With the header at 0, keys at 1 and 2, a blank line at 3 and the next header at 4, it goes in
  // at 3, so the blank line still separates the sections.
  size_t insert_at = index + 1;
  for (size_t i = index + 1; i < lines_.size() && !lines_[i].is_section; ++i) {
    if (lines_[i].is_key && EqualsNoCase(lines_[i].name, key)) {
      // Only the text changes and no line moves, so the index stays valid and is not rebuilt.
      lines_[i].text = std::move(entry);
      return;
    }
    if (lines_[i].is_key)
      insert_at = i + 1;
  }
  // The entry becomes the last line of the file, which then ends with a line end.
  if (insert_at == lines_.size())
    ends_with_newline_ = true;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at),
                Line{std::move(entry), false, std::string(key), true});
  IndexSections();
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(section_starts_.size());
  for (const size_t i : section_starts_)
    names.push_back(lines_[i].name);
  return names;
}

std::vector<std::string> IniDocument::SectionLines(size_t index) const {
  const std::vector<size_t>& starts = section_starts_;
  std::vector<std::string> out;
  if (index >= starts.size())
    return out;
  // A section runs up to the next header of any name, or to the end of the file for the last one.
  // An index out of range has already returned an empty list.
  const size_t end = index + 1 < starts.size() ? starts[index + 1] : lines_.size();
  for (size_t i = starts[index]; i < end; ++i)
    out.push_back(lines_[i].text);
  return out;
}

std::vector<std::string> IniDocument::Preamble() const {
  std::vector<std::string> out;
  for (const Line& l : lines_) {
    if (l.is_section)
      break;
    out.push_back(l.text);
  }
  return out;
}

bool IsValidIniEntry(std::string_view section, std::string_view key, std::string_view value) {
  const auto has_break = [](std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
  };
  if (has_break(section) || has_break(key) || has_break(value))
    return false;
  // The reader trims names, takes a line starting with '[' for a section and one starting with
  // ';' for a comment: such names would not read back.
  if (key.empty() || Trim(key) != key || key.find('=') != std::string_view::npos ||
      key.front() == '[' || key.front() == ';')
    return false;
  if (section.empty() || Trim(section) != section || section.find(']') != std::string_view::npos)
    return false;
  return true;
}

std::string IniValue(const IniDocument& doc, std::string_view section, std::string_view key,
                     std::string_view default_value, size_t buffer_chars) {
  std::string value = doc.Get(section, key).value_or(std::string(default_value));
  // One place is kept back as for a terminator: a size of 5 leaves at most 4 code points, and a
  // size of 1 gives an empty value. The limit applies to the default as well.
  if (buffer_chars > 0)
    value = std::string(TruncateCodePoints(value, buffer_chars - 1));
  return value;
}

std::string ReadIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view default_value, size_t buffer_chars) {
  std::string bytes;
  ReadWholeFile(path, &bytes);  // on an error `bytes` stays empty: every key has its default
  return IniValue(IniDocument::Parse(bytes), section, key, default_value, buffer_chars);
}

int WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value, unsigned new_file_mode) {
  if (!IsValidIniEntry(section, key, value))
    return -EINVAL;
  // The lock must come before the read. If it were taken only for the write, another writer's
  // change made in between would be overwritten with the older content.
  FolderWriteLock lock(ParentFolder(path));
  if (lock.status() != 0)
    return lock.status();
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    return -ELOOP;
  std::string bytes;
  mode_t mode = static_cast<mode_t>(new_file_mode);
  const int read = ReadWholeFile(path, &bytes);
  if (read == 0) {
    // The replacement is a new file, so the permission bits of the old one are carried over here;
    // new_file_mode counts only when no file existed.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
      mode = st.st_mode & 07777;
  } else if (read != -ENOENT) {
    return read;  // an unreadable file must not be replaced by one holding only this key
  }
  IniDocument doc = IniDocument::Parse(bytes);
  doc.Set(section, key, value);
  return ReplaceFileAtomically(path, doc.Serialize(), mode);
}

}  // namespace velmora::platform
