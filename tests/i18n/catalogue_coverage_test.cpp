// The German catalogue covers every text the program shows through it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "dialogs/layout/layout_tables.h"
#include "i18n/string_table.h"

using velmora::dialogs::AllSkinLayoutTables;

namespace {

// Strips the surrounding quotes by running from the second character to the one before last. \n
// and \t become control characters; any other escaped character stands for itself, so \" gives a
// quote.
std::string Unescape(const std::string& quoted) {
  std::string out;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    // The bound keeps the closing quote from being taken as an escaped character.
    if (quoted[i] == '\\' && i + 2 < quoted.size()) {
      const char c = quoted[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += quoted[i];
    }
  }
  return out;
}

// The msgids of a .po file with a translation.
std::set<std::string> TranslatedIds(const std::string& path) {
  std::ifstream in(path);
  std::set<std::string> ids;
  std::string line, id, text;
  enum { kNone, kId, kText } part = kNone;
  // Stores the entry read so far. An entry is complete only when the next msgid or the end of the
  // file is reached, hence the extra call after the loop. The header, whose msgid is empty, and
  // untranslated entries are dropped.
  const auto finish = [&] {
    if (!id.empty() && !text.empty())
      ids.insert(id);
    id.clear();
    text.clear();
  };
  while (std::getline(in, line)) {
    if (line.starts_with("msgid ")) {
      finish();
      id = Unescape(line.substr(6));
      part = kId;
    } else if (line.starts_with("msgstr ")) {
      text = Unescape(line.substr(7));
      part = kText;
    } else if (line.starts_with("\"")) {
      (part == kId ? id : text) += Unescape(line);
    }
  }
  finish();
  return ids;
}

TEST(GermanCatalogue, TranslatesEveryStringTableTextAndCaption) {
  const auto ids = TranslatedIds(VELMORA_PO_DIR "/de.po");
  ASSERT_FALSE(ids.empty());
  for (const int id : velmora::i18n::StringTableIds()) {
    EXPECT_TRUE(ids.contains(velmora::i18n::StringTableText(id))) << id;
  }
  // The product name stays as it is.
  for (const auto& [label, table] : AllSkinLayoutTables()) {
    for (const auto& r : table) {
      if (r.m_szCaption.empty() || r.m_szName == "INFO_PRODUCT_TEXT") {
        continue;
      }
      EXPECT_TRUE(ids.contains(r.m_szCaption)) << label << " " << r.m_szName;
    }
  }
}

}  // namespace
