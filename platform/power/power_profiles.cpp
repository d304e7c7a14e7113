/*
 * Drives the power-profiles-daemon client and parses its text output. List, Active and Activate
 * each run the client once through RunClient, which turns a failed start or a non-zero exit into
 * nullopt. Names pass IsProfileName in both directions, when read from the output and before being
 * sent as an argument.
 */
#include "platform/power/power_profiles.h"

#include <sstream>

#include "platform/system/process.h"

namespace velmora::platform {
namespace {

// A profile heading of the client's list: "  name:" or "* name:" (the active one).
std::optional<std::string> ProfileHeading(const std::string& line) {
  // The test of line[2] rejects the deeper-indented detail lines under a heading.
  if (line.size() < 4 || (line[0] != ' ' && line[0] != '*') || line[1] != ' ' ||
      line.back() != ':' || line[2] == ' ')
    return std::nullopt;
  // Drops the two-character marker and the colon: "* balanced:" has 11 characters, so 8 are taken
  // from position 2.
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

// The client's standard output when it ran and succeeded.
std::optional<std::string> RunClient(const std::string& client_path,
                                     const std::vector<std::string>& args) {
  std::string output;
  int exit_code = -1;
  if (RunAndCapture(client_path, args, &output, &exit_code) != 0 || exit_code != 0)
    return std::nullopt;
  return output;
}

}  // namespace

std::optional<std::vector<std::string>> PowerProfiles::List() const {
  const auto text = RunClient(client_path_, {"list"});
  if (!text)
    return std::nullopt;
  std::vector<std::string> profiles;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    // Output without a valid heading gives an empty list, not nullopt.
    if (auto name = ProfileHeading(line); name && IsProfileName(*name))
      profiles.push_back(*name);
  }
  return profiles;
}

std::optional<std::string> PowerProfiles::Active() const {
  auto text = RunClient(client_path_, {"get"});
  if (!text)
    return std::nullopt;
  // The trailing newline has to go first, since IsProfileName accepts only a to z and the hyphen.
  while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
    text->pop_back();
  if (!IsProfileName(*text))
    return std::nullopt;
  return text;
}

bool PowerProfiles::Activate(const std::string& profile) const {
  return IsProfileName(profile) && RunClient(client_path_, {"set", profile}).has_value();
}

}  // namespace velmora::platform
