/*
 * Judges the values of a block by their text alone, and words the refusal when one does not pass.
 * CommandFileBlockRefusal looks at line length first, then the address, the code and a
 * presentation's position, and the first failure gives the message. The public checks are shared
 * with the command-file reader, so a change to one of them changes what both sides accept.
 */
#include "app/command_file/command_file_values.h"

#include "app/command_file/command_file_writer.h"

namespace velmora::app {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A group of digits closed by a dot or by the end of the text.
bool IsValidGroup(std::string_view digits) {
  // Three digits at most keep the sum below 1000, so it cannot overflow. "0" passes, "01" and
  // "256" do not.
  if (digits.empty() || digits.size() > 3)
    return false;
  if (digits.size() > 1 && digits.front() == '0')
    return false;
  int value = 0;
  for (const char c : digits)
    value = value * 10 + (c - '0');
  return value < 256;
}

// The block's value for `key` ("IP=") in its line; empty when the block has no such line.
std::string ValueOf(const std::vector<std::string>& lines, std::string_view key) {
  // The key must begin the line here, while GetValue finds it anywhere in the line.
  for (const std::string& line : lines) {
    if (line.starts_with(key))
      return line.substr(key.size());
  }
  return std::string();
}

// The switch that gave the block's address.
const char* AddressSwitch(std::string_view action) {
  if (action == "Login")
    return "-C";
  if (action == "Presentation")
    return "-P";
  if (action == "Video")
    return "-V";
  if (action == "Stop")
    return "-X";
  return "-F";
}

// The switch that gave a line's value, for the message about a value too long.
std::string SwitchOfLine(std::string_view action, std::string_view line) {
  if (line.starts_with("ID="))
    return "-o";
  if (line.starts_with("Name="))
    return "-u";
  // A login gives its code as the second value of -C, so it has no switch of its own there.
  if (line.starts_with("LoginCode="))
    return action == "Login" ? "-C" : "-c";
  return AddressSwitch(action);
}

std::string Quoted(const std::string& value) {
  return "\"" + value + "\"";
}

}  // namespace

bool IsValidIPv4Text(std::string_view text) {
  int dots = 0;
  size_t group_start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && IsDigit(text[i]))
      continue;
    if (i < text.size() && text[i] != '.')
      return false;
    if (!IsValidGroup(text.substr(group_start, i - group_start)))
      return false;
    if (i < text.size())
      ++dots;
    group_start = i + 1;
  }
  return dots == 3;
}

bool IsFourDigitCode(std::string_view code) {
  if (code.size() != 4)
    return false;
  for (const char c : code) {
    if (!IsDigit(c))
      return false;
  }
  return true;
}

bool IsValidLoginCodeText(std::string_view text) {
  return text.empty() || IsFourDigitCode(text);
}

bool IsTakenPresentationCode(std::string_view code, std::string_view position) {
  if (position.empty())
    position = "0";
  // With a four-digit code the position is not looked at: "9" passes, and the reader then plays
  // full screen.
  return IsFourDigitCode(code) ||
         (code.empty() && position.size() == 1 && position[0] >= '0' && position[0] <= '4');
}

std::string CommandFileBlockRefusal(const std::vector<std::string>& lines) {
  const std::string action = ValueOf(lines, "Action=");
  for (const std::string& line : lines) {
    // The key counts towards the limit, as it does in GetValue: after "Name=" 1018 characters
    // still fit.
    if (line.size() > CommandFileStream::kMaxLineChars)
      return SwitchOfLine(action, line) + ": the value is too long";
  }
  // These blocks have no IP= line, so the address check below would refuse them.
  if (action == "StopAll" || action == "Exit")
    return std::string();
  const std::string address = ValueOf(lines, "IP=");
  if (!IsValidIPv4Text(address)) {
    return std::string(AddressSwitch(action)) + ": " + Quoted(address) +
           " is not a receiver address of the form A.B.C.D";
  }
  const std::string code = ValueOf(lines, "LoginCode=");
  const char* code_switch = action == "Login" ? "-C" : "-c";
  if (action != "Stop" && action != "Pause" && !IsValidLoginCodeText(code))
    return std::string(code_switch) + ": " + Quoted(code) + " is not a login code of four digits";
  // The code is already known to be empty or four digits here, so a failure means no code and a
  // position outside 0 to 4, such as "7".
  if (action == "Presentation" && !IsTakenPresentationCode(code, ValueOf(lines, "ID="))) {
    return "-o: the position " + Quoted(ValueOf(lines, "ID=")) +
           " is taken only with a login code (-c)";
  }
  return std::string();
}

}  // namespace velmora::app
