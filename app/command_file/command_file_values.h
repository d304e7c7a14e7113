// The values of a command-file block as the running copy takes them: the checks its reader makes,
// and the same checks made by the starting copy, so that a start with switches the running copy
// would drop can say so instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::app {

// Four decimal groups joined by exactly three dots, each 0-255 without leading zeros.
bool IsValidIPv4Text(std::string_view text);
// Empty, or exactly four digits.
bool IsValidLoginCodeText(std::string_view text);
// Exactly four digits.
bool IsFourDigitCode(std::string_view code);
// The check of a presentation's code and position: a code of four digits, or no code and a
// position of one character '0' to '4' (an empty position counts as "0").
bool IsTakenPresentationCode(std::string_view code, std::string_view position);

// Why the running copy would drop the block (CommandFileLines' output), naming the switch and its
// value in one line; empty when it would carry it out as far as the values go.
std::string CommandFileBlockRefusal(const std::vector<std::string>& lines);

}  // namespace velmora::app
