// What the program's arguments ask for before any start: the list of switches, the version, or a
// refusal of arguments that no start could carry out (an unknown switch, a value the command
// file cannot hold). Only these answers are given here; the switches themselves go to the
// running copy through the command file.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::app {

enum class ArgumentsAnswer { kStart, kHelp, kVersion, kRefused };

struct ArgumentsCheck {
  ArgumentsAnswer answer = ArgumentsAnswer::kStart;
  // kRefused: why, in one line naming the switch.
  std::string message;
};

// "--help" or "--version" anywhere answers that (the first of them wins). A word that starts with
// '-' and is neither a switch nor a value a switch takes is refused, as is a value holding a
// double quote or a line break. Other words stay as the start's command line has them.
ArgumentsCheck CheckArguments(const std::vector<std::string>& args);

// The switches, one per line, for --help.
std::string UsageText();
// "Velmora3 <version>".
std::string VersionText();

// Exit codes of a start that ends at once.
inline constexpr int kExitRefused = 2;

// Gives the answer of CheckArguments: help or version on `out` (exit code 0), a refusal as one
// line on `err` (kExitRefused); nullopt when the program is to start.
std::optional<int> AnswerWithoutStarting(const std::vector<std::string>& args, std::ostream& out,
                                         std::ostream& err);

}  // namespace velmora::app
