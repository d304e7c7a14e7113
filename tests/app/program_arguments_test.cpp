// What the arguments alone answer before any start: the switch list, the version, and refusals
// of arguments that no start could carry out.
#include "app/startup/program_arguments.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using velmora::app::AnswerWithoutStarting;
using velmora::app::ArgumentsAnswer;
using velmora::app::CheckArguments;
using Args = std::vector<std::string>;

TEST(ProgramArguments, TableOfAnswers) {
  struct Row {
    Args args;
    ArgumentsAnswer answer;
    const char* message;  // a part of the refusal
  };
  const Row rows[] = {
      {{}, ArgumentsAnswer::kStart, ""},
      {{"CreateFireWall"}, ArgumentsAnswer::kStart, ""},
      {{"-P", "10.0.0.5", "-o", "2", "-u", "Jean Claude", "-c", "1234"},
       ArgumentsAnswer::kStart,
       ""},
      // A value that starts with '-' is the switch's value, not a switch.
      {{"-u", "-x", "-P", "10.0.0.5"}, ArgumentsAnswer::kStart, ""},
      {{"-A", "-K"}, ArgumentsAnswer::kStart, ""},
      // Words that are no switch are left to the start.
      {{"createfirewall"}, ArgumentsAnswer::kStart, ""},
      {{"-P", "10.0.0.5", "--help"}, ArgumentsAnswer::kHelp, ""},
      {{"--version", "--help"}, ArgumentsAnswer::kVersion, ""},
      {{"-Q"}, ArgumentsAnswer::kRefused, "unknown switch -Q"},
      {{"-P", "10.0.0.5", "-z", "1"}, ArgumentsAnswer::kRefused, "unknown switch -z"},
      {{"-p", "10.0.0.5"}, ArgumentsAnswer::kRefused, "unknown switch -p"},
      {{"-V", "10.0.0.5", "/m/a\"b.mp4"}, ArgumentsAnswer::kRefused, "-V: a value cannot hold"},
      {{"-V", "10.0.0.5", "/m/a\nb.mp4"}, ArgumentsAnswer::kRefused, "-V: a value cannot hold"},
      {{"-P", "10.0.0.5", "-u", "ann\r"}, ArgumentsAnswer::kRefused, "-u: a value cannot hold"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const auto check = CheckArguments(row.args);
    EXPECT_EQ(check.answer, row.answer);
    EXPECT_NE(check.message.find(row.message), std::string::npos) << check.message;
  }
}

TEST(ProgramArguments, AnswersGoToTheirStreamWithTheirExitCode) {
  std::ostringstream out, err;
  EXPECT_EQ(AnswerWithoutStarting({"--help"}, out, err), 0);
  EXPECT_NE(out.str().find("-P A.B.C.D"), std::string::npos);
  EXPECT_TRUE(err.str().empty());

  out.str("");
  EXPECT_EQ(AnswerWithoutStarting({"--version"}, out, err), 0);
  EXPECT_EQ(out.str().rfind("Velmora3 ", 0), 0u) << out.str();

  out.str("");
  EXPECT_EQ(AnswerWithoutStarting({"-Q"}, out, err), 2);
  EXPECT_TRUE(out.str().empty());
  EXPECT_EQ(err.str(), "Velmora3: unknown switch -Q (--help lists the switches)\n");

  EXPECT_EQ(AnswerWithoutStarting({"-K"}, out, err), std::nullopt);
}

}  // namespace
