#include "platform/power/power_profiles.h"

#include <sstream>

#include "platform/power/program_output.h"

namespace velmora::platform {
namespace {

// A profile heading of the client's list: "  name:" or "* name:" (the active one).
std::optional<std::string> ProfileHeading(const std::string& line) {
  if (line.size() < 4 || (line[0] != ' ' && line[0] != '*') || line[1] != ' ' ||
      line.back() != ':' || line[2] == ' ')
    return std::nullopt;
  return line.substr(2, line.size() - 3);
}

bool IsProfileName(const std::string& text) {
  if (text.empty())
    return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || c == '-'))
      return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> PowerProfiles::List() const {
  const auto text = RunProgramForOutput({client_path_, "list"});
  if (!text)
    return std::nullopt;
  std::vector<std::string> profiles;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    if (auto name = ProfileHeading(line); name && IsProfileName(*name))
      profiles.push_back(*name);
  }
  return profiles;
}

std::optional<std::string> PowerProfiles::Active() const {
  auto text = RunProgramForOutput({client_path_, "get"});
  if (!text)
    return std::nullopt;
  while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
    text->pop_back();
  if (!IsProfileName(*text))
    return std::nullopt;
  return text;
}

bool PowerProfiles::Activate(const std::string& profile) const {
  return IsProfileName(profile) && RunProgramForOutput({client_path_, "set", profile}).has_value();
}

}  // namespace velmora::platform
