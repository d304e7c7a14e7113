// One receiver found by a search, as the receiver list shows it.
#pragma once

#include <string>

namespace velmora::dialogs {

struct ServerListEntry {
  std::string name;     // the receiver's name
  std::string second;   // the receiver's second text
  std::string address;  // dotted IPv4 text
  bool operator==(const ServerListEntry&) const = default;
};

}  // namespace velmora::dialogs
