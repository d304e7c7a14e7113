/*
 * Sorts the words of a command line into start, help, version or refusal without carrying out a
 * switch. AnswerWithoutStarting passes them to CheckArguments, which looks for the two
 * informational words first and then follows each switch and its pending values through one table.
 * The outcome is printed and becomes an exit code, or nullopt to let the start go on. No state is
 * kept between calls.
 */
#include "app/startup/program_arguments.h"

#include <string_view>

namespace velmora::app {
namespace {

struct KnownSwitch {
  std::string_view name;
  int values;  // words after it that are its values
};

// -C takes the address and the code; -V the address and the path.
constexpr KnownSwitch kSwitches[] = {{"-C", 2}, {"-P", 1}, {"-V", 2}, {"-X", 1}, {"-F", 1},
                                     {"-A", 0}, {"-K", 0}, {"-o", 1}, {"-u", 1}, {"-c", 1}};

const KnownSwitch* FindKnownSwitch(std::string_view word) {
  for (const KnownSwitch& s : kSwitches) {
    if (s.name == word)
      return &s;
  }
  return nullptr;
}

// JoinCommandLine wraps words that hold a blank in double quotes without escaping, so a quote
// inside a word could not be told from a wrapping one.
bool HoldsQuoteOrLineBreak(std::string_view word) {
  return word.find_first_of("\"\r\n") != std::string_view::npos;
}

ArgumentsCheck Refused(std::string message) {
  return {ArgumentsAnswer::kRefused, std::move(message)};
}

}  // namespace

ArgumentsCheck CheckArguments(const std::vector<std::string>& args) {
  // A pass of its own, so "-Z --help" still gets the help instead of a refusal of -Z.
  for (const std::string& word : args) {
    if (word == "--help")
      return {ArgumentsAnswer::kHelp, ""};
    if (word == "--version")
      return {ArgumentsAnswer::kVersion, ""};
  }
  std::string_view owner;  // the switch whose values are being read
  int values_left = 0;
  for (const std::string& word : args) {
    const KnownSwitch* known = FindKnownSwitch(word);
    if (values_left > 0 && !known) {
      --values_left;
      if (HoldsQuoteOrLineBreak(word))
        return Refused(std::string(owner) + ": a value cannot hold a double quote or a line break");
      continue;
    }
    values_left = 0;
    if (known) {
      owner = known->name;
      values_left = known->values;
      continue;
    }
    // A lone "-" is let through as an ordinary word.
    if (word.size() > 1 && word[0] == '-')
      return Refused("unknown switch " + word + " (--help lists the switches)");
    if (HoldsQuoteOrLineBreak(word))
      return Refused("a word cannot hold a double quote or a line break");
  }
  return {};
}

std::string UsageText() {
  return "Usage: Velmora3 [switches]\n"
         "Without switches the presentation sender starts, or the running one comes forward.\n"
         "With switches the running copy carries them out (a first start does so once it is up):\n"
         "  -C A.B.C.D CODE                       log in to the receiver\n"
         "  -P A.B.C.D [-o 0-4] [-u NAME] [-c CODE]  present (0: full screen, 1-4: a quarter)\n"
         "  -V A.B.C.D FILE [-u NAME] [-c CODE]   play a video file\n"
         "  -X A.B.C.D                            stop\n"
         "  -F A.B.C.D                            pause or resume\n"
         "  -A                                    stop all\n"
         "  -K                                    end the program\n"
         "  --help, --version                     this list, the version\n";
}

std::string VersionText() {
  return std::string("Velmora3 ") + VELMORA_FILE_VERSION;
}

std::optional<int> AnswerWithoutStarting(const std::vector<std::string>& args, std::ostream& out,
                                         std::ostream& err) {
  const ArgumentsCheck check = CheckArguments(args);
  switch (check.answer) {
    case ArgumentsAnswer::kStart:
      return std::nullopt;
    case ArgumentsAnswer::kHelp:
      out << UsageText() << std::flush;
      return 0;
    case ArgumentsAnswer::kVersion:
      out << VersionText() << "\n" << std::flush;
      return 0;
    case ArgumentsAnswer::kRefused:
      err << "Velmora3: " << check.message << "\n" << std::flush;
      return kExitRefused;
  }
  // Reached only by a value outside the enum, which then counts as a start.
  return std::nullopt;
}

}  // namespace velmora::app
