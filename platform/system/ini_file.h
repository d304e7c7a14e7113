// Profile (INI) files as the program's settings and profile files use them.
//
// Reading: section and key names match without regard to case, the first matching section and
// the first matching key in it win, values are trimmed and lose one pair of surrounding quotes,
// ';' starts a comment line (there are no inline comments). A missing file, section or key gives
// the caller's default; a key that is present with nothing after '=' gives "". Files may be UTF-8
// (with or without a byte-order mark) or UTF-16LE with a byte-order mark.
//
// Writing: creates the file, the section or the key as needed and otherwise replaces the value in
// place, keeping every other line, comment, the encoding and the line ends. A value with blanks
// or a quote pair at its ends is written inside double quotes, so it reads back exactly. Writers of
// one folder are serialised (threads and processes alike) and the file is replaced atomically.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora::platform {

// A parsed profile file. Lines are kept as they were so that a write changes only its own line.
// The sections are indexed once when the file is parsed, so a lookup does not scan the file.
class IniDocument {
 public:
  static IniDocument Parse(std::string_view file_bytes);
  // The file's bytes in its original encoding and line ends.
  std::string Serialize() const;

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Sets a value (section, key and value must already have passed IsValidIniEntry).
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Section names in file order (a name may appear more than once).
  std::vector<std::string> SectionNames() const;
  // The lines of the section at `index` of SectionNames(), header included, as they were read.
  std::vector<std::string> SectionLines(size_t index) const;
  // Lines before the first section.
  std::vector<std::string> Preamble() const;

 private:
  struct Line {
    std::string text;
    bool is_section = false;
    std::string name;  // section name, or key of a key line
    bool is_key = false;
  };
  // Line index of the first section named `section` (any letter case), or lines_.size().
  size_t FindSection(std::string_view section) const;
  void IndexSections();

  std::vector<Line> lines_;
  std::vector<size_t> section_starts_;                     // line index of every section
  std::unordered_map<std::string, size_t> first_section_;  // lower-case name -> line index
  enum class Encoding { kUtf8, kUtf8Bom, kUtf16LeBom } encoding_ = Encoding::kUtf8;
  std::string newline_ = "\n";
  bool ends_with_newline_ = true;
};

// False when a name or value would break the file's line structure or a name would not read
// back: a line break anywhere; a key that is empty, holds '=', starts with '[' or ';' or has
// blanks at its ends; a section name that is empty, holds ']' or has blanks at its ends.
bool IsValidIniEntry(std::string_view section, std::string_view key, std::string_view value);

// A value of a parsed file, or the default; `buffer_chars` > 0 limits it to buffer_chars - 1
// code points, as a fixed caller buffer would.
std::string IniValue(const IniDocument& doc, std::string_view section, std::string_view key,
                     std::string_view default_value, size_t buffer_chars = 0);

// Reads a value as IniValue does from the file at `path` (a file that cannot be read gives the
// default).
std::string ReadIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view default_value, size_t buffer_chars = 0);

// Writes a value. Returns 0, -EINVAL when IsValidIniEntry refuses it, -ELOOP when `path` is a
// symbolic link (replacing it would silently end the link; writing through it could change any
// file it points at, so link and target stay as they are), or -errno of the failing file
// operation, reading included (the old file is then unchanged). New files get `new_file_mode`.
int WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value, unsigned new_file_mode = 0600);

}  // namespace velmora::platform
