// The program's string table: English texts by id. These texts are also the keys (msgids) of
// the message catalogues.
#pragma once

#include <string>
#include <vector>

namespace velmora::i18n {

// The English text of an id; empty for an id without a text.
std::string StringTableText(int id);

// Every id that has a text, ascending.
std::vector<int> StringTableIds();

}  // namespace velmora::i18n
