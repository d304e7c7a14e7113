// The command file written by a second start: each switch's block, the value rules (a blank or a
// line break ends a value, a quoted path keeps its blanks), the file's line ends, and the stream.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/command_file/command_file_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using velmora::app::CommandFileLines;
using velmora::app::CommandFileStream;
using velmora::app::CommandFileText;
using velmora::app::WriteCommandFile;
using Lines = std::vector<std::string>;

// Covers the command file from both ends: CommandFileLines turns a command line into the lines of
// one switch, CommandFileText joins them, and CommandFileStream writes the text or reads it back
// value by value. The table of cases feeds one parameterised test and supplies its test names, so
// each name must be distinct and free of blanks. A case with nullopt means that no switch was
// found, which is different from a block whose values are empty. The reading tests go through
// ValuesOf, where the order of the keys matters.
struct Case {
  const char* name;
  const char* command_line;
  std::optional<Lines> lines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then show the case's name instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class CommandFileLinesTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandFileLinesTest, GivesTheBlockOfTheFirstMatchingSwitch) {
  EXPECT_EQ(CommandFileLines(GetParam().command_line), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CommandFileLinesTest,
    ::testing::Values(
        Case{"Login", "-C 10.0.0.5 1234", Lines{"Action=Login", "IP=10.0.0.5", "LoginCode=1234"}},
        Case{"LoginWithoutCode", "-C 10.0.0.5", Lines{"Action=Login", "IP=10.0.0.5", "LoginCode="}},
        Case{"SwitchAtTheEnd", "-C", Lines{"Action=Login", "IP=", "LoginCode="}},
        Case{"Presentation", "-P 10.0.0.5 -o 3 -u anna -c 0042",
             Lines{"Action=Presentation", "IP=10.0.0.5", "ID=3", "Name=anna", "LoginCode=0042"}},
        Case{"PresentationBare", "-P 10.0.0.5",
             Lines{"Action=Presentation", "IP=10.0.0.5", "ID=", "Name=", "LoginCode="}},
        Case{"PositionCutOff", "-P 10.0.0.5 -o",
             Lines{"Action=Presentation", "IP=10.0.0.5", "ID=", "Name=", "LoginCode="}},
        Case{"QuotedPath", "-V 10.0.0.5 \"/home/a b/clip.mp4\" -u anna",
             Lines{"Action=Video", "IP=10.0.0.5", "Path=/home/a b/clip.mp4", "Name=anna",
                   "LoginCode="}},
        Case{"PlainPath", "-V 10.0.0.5 /v/clip.mp4 -c 1111",
             Lines{"Action=Video", "IP=10.0.0.5", "Path=/v/clip.mp4", "Name=", "LoginCode=1111"}},
        Case{"Stop", "-X 10.0.0.5", Lines{"Action=Stop", "IP=10.0.0.5"}},
        Case{"Pause", "-F 10.0.0.5", Lines{"Action=Pause", "IP=10.0.0.5"}},
        Case{"StopAll", "-A", Lines{"Action=StopAll"}}, Case{"Exit", "-K", Lines{"Action=Exit"}},
        // -C comes first whatever the order on the line.
        Case{"FirstCaseWins", "-K -C 1.2.3.4 9999",
             Lines{"Action=Login", "IP=1.2.3.4", "LoginCode=9999"}},
        Case{"ValueStartingWithABlank", "-X  1.2.3.4", Lines{"Action=Stop", "IP="}},
        // A line break in a value must not add a line of its own to the file.
        Case{"LineBreakEndsAValue", "-X 1.2.3.4\nAction=Exit", Lines{"Action=Stop", "IP=1.2.3.4"}},
        // A switch begins a word outside quotes: the "-C" of a name or the "-P" of a quoted path
        // is a part of the value.
        Case{"SwitchInsideAName", "-P 10.0.0.5 -o 2 -u Jean-Claude",
             Lines{"Action=Presentation", "IP=10.0.0.5", "ID=2", "Name=Jean-Claude", "LoginCode="}},
        Case{"SwitchInsideAQuotedPath", "-V 10.0.0.5 \"/m/a -P b.mp4\" -c 1234",
             Lines{"Action=Video", "IP=10.0.0.5", "Path=/m/a -P b.mp4", "Name=", "LoginCode=1234"}},
        // A name with a blank, quoted when the arguments were joined, keeps its blank.
        Case{"QuotedName", "-P 10.0.0.5 -u \"Jean Claude\" -c 1234",
             Lines{"Action=Presentation", "IP=10.0.0.5", "ID=", "Name=Jean Claude",
                   "LoginCode=1234"}},
        Case{"QuotedAddressBeforeTheCode", "-C \"10.0.0.5\" 1234",
             Lines{"Action=Login", "IP=10.0.0.5", "LoginCode=1234"}},
        Case{"StopWithoutAddress", "-X", Lines{"Action=Stop", "IP="}},
        Case{"CodeStartsPastTheEnd", "-C 10.0.0.5",
             Lines{"Action=Login", "IP=10.0.0.5", "LoginCode="}},
        Case{"TwoBlanksBeforeTheCode", "-C 10.0.0.5  1234",
             Lines{"Action=Login", "IP=10.0.0.5", "LoginCode="}},
        Case{"StopAllBeforeExit", "-K -A", Lines{"Action=StopAll"}},
        Case{"NoSwitch", "hello world", std::nullopt},
        Case{"LowerCaseIsNoSwitch", "-k", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandFileLines, RelativeVideoPathIsMadeAbsoluteAgainstTheStartingFolder) {
  // Index 2 is the Path line of a video block, after Action and IP, so this works only for command
  // lines with -V.
  const auto path_of = [](const char* command_line, const std::string& folder) {
    return (*CommandFileLines(command_line, folder))[2];
  };
  EXPECT_EQ(path_of("-V 10.0.0.5 clips/a.mp4", "/home/anna"), "Path=/home/anna/clips/a.mp4");
  // The slash at the end of the folder must not be doubled; the case above has none and gets one.
  EXPECT_EQ(path_of("-V 10.0.0.5 \"my clip.mp4\"", "/home/anna/"), "Path=/home/anna/my clip.mp4");
  EXPECT_EQ(path_of("-V 10.0.0.5 /v/a.mp4", "/home/anna"), "Path=/v/a.mp4");
  EXPECT_EQ(path_of("-V 10.0.0.5", "/home/anna"), "Path=") << "no path stays no path";
}

TEST(CommandFileText, JoinsLinesWithCrLfAndNoEndAfterTheLast) {
  EXPECT_EQ(CommandFileText({"Action=Stop", "IP=1.2.3.4"}), "Action=Stop\r\nIP=1.2.3.4");
  EXPECT_EQ(CommandFileText({}), "");
}

TEST(CommandFileStream, WriteTruncatesAndReportsEachOutcome) {
  velmora::testing::TempDir dir;
  const std::string path = (dir.path() / "commandline.txt").string();
  // The old text is longer than "Action=StopAll", so without truncation its tail would remain and
  // fail the comparison below.
  std::ofstream(path) << "an older and much longer command file";
  CommandFileStream stream;
  ASSERT_TRUE(stream.Open(path, CommandFileStream::kWrite));
  // The results tell three outcomes apart: 1 for a block written, -1 for a command line without a
  // switch, which adds nothing to the file, and 0 for a stream that cannot be written.
  EXPECT_EQ(WriteCommandFile(stream, "-A"), 1);
  EXPECT_EQ(WriteCommandFile(stream, "nothing"), -1);
  // Closing first makes sure that the text has reached the file before it is read back.
  stream.Close();
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_EQ(text.str(), "Action=StopAll");
  // Closed, or opened for reading: nothing can be written.
  EXPECT_EQ(WriteCommandFile(stream, "-A"), 0);
  ASSERT_TRUE(stream.Open(path, CommandFileStream::kRead));
  EXPECT_FALSE(stream.WriteText("x"));
  // A missing folder is not created, so opening fails for writing too.
  EXPECT_FALSE(stream.Open((dir.path() / "missing" / "f.txt").string(), CommandFileStream::kWrite));
}

}  // namespace

namespace {

// Reads `keys` one line each from a file holding `text`.
std::vector<std::string> ValuesOf(const std::string& text, const std::vector<std::string>& keys) {
  velmora::testing::TempDir dir;
  const std::string path = (dir.path() / "commandline.txt").string();
  // Binary mode hands CR LF and a bare LF to the reader exactly as the case spells them.
  std::ofstream(path, std::ios::binary) << text;
  CommandFileStream stream;
  // GoogleTest allows ASSERT only in functions that return void, so a failed open is reported here
  // and the reading goes on.
  EXPECT_TRUE(stream.Open(path, CommandFileStream::kRead));
  std::vector<std::string> values;
  // Each call uses up one line, so a repeated key asks the next line and not the same one again.
  for (const auto& key : keys)
    values.push_back(stream.GetValue(key));
  return values;
}

TEST(CommandFileStream, GetValueReadsOneLineEachWithoutItsLineEnd) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ValuesOf("Action=Stop\r\nIP=1.2.3.4", {"Action=", "IP=", "IP="}),
            (V{"Stop", "1.2.3.4", ""}))
      << "CR LF ends a line; nothing is left after the last";
  EXPECT_EQ(ValuesOf("Action=Stop\nIP=1.2.3.4\r\n", {"Action=", "IP=", "X="}),
            (V{"Stop", "1.2.3.4", ""}));
  // The key is looked for in its own line only: a missing key uses the line up.
  EXPECT_EQ(ValuesOf("Action=Login\r\nLoginCode=1\r\nIP=2", {"Action=", "IP=", "IP="}),
            (V{"Login", "", "2"}));
  // The key need not begin the line, and the second equals sign stays a part of the value.
  EXPECT_EQ(ValuesOf("xxIP=a=b", {"IP="}), V{"a=b"}) << "the text after the key's first place";
  EXPECT_EQ(ValuesOf("", {"Action="}), V{""});
}

TEST(CommandFileStream, LineOverTheLimitFailsThisAndEveryLaterValue) {
  // The limit counts the key but not the line end: 5 characters of "Name=" and 1018 of the value
  // make 1023, which is still read. One more makes 1024 and fails.
  const std::string fits = "Name=" + std::string(1023 - 5, 'n');
  const std::string too_long = "Name=" + std::string(1024 - 5, 'n');
  EXPECT_EQ(ValuesOf(fits + "\r\nIP=1", {"Name=", "IP="}),
            (std::vector<std::string>{std::string(1018, 'n'), "1"}));
  // "IP=1" is short enough by itself but comes back empty too: the failure lasts for the rest of
  // the stream.
  EXPECT_EQ(ValuesOf(too_long + "\r\nIP=1", {"Name=", "IP="}), (std::vector<std::string>{"", ""}));
}

TEST(CommandFileStream, MissingFileCannotBeOpenedForReading) {
  velmora::testing::TempDir dir;
  CommandFileStream stream;
  EXPECT_FALSE(stream.Open((dir.path() / "none.txt").string(), CommandFileStream::kRead));
  // This is also what a missing key gives, so only the result of Open tells that there was no
  // file.
  EXPECT_EQ(stream.GetValue("Action="), "");
}

}  // namespace
