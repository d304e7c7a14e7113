/*
 * Checks INI reading and writing on real files, and on an in-memory document for one test. A test
 * puts raw bytes on disk, calls the read or write functions on the same path, then compares the
 * answer or the whole file, so damage to lines that should have been kept shows too. Refused and
 * failing writes, a symbolic link and simultaneous writers are covered as well.
 */
#include "platform/system/ini_file.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/atomic_file.h"
#include "platform/system/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void WriteRaw(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string ReadRaw() {
    std::string s;
    ReadWholeFile(path_, &s);
    return s;
  }
  testing::TempDir dir_;
  std::string path_ = (dir_.path() / "jxs.ini").string();
};

TEST_F(IniFileTest, ReadingRules) {
  WriteRaw(
      "top=outside\n"
      "[JXS]\n"
      "AutoWifi = true  \n"
      "Quoted=\"  spaced  \"\n"
      "Single='x'\n"
      "OnlyOne=\"\"a\"\"\n"
      "Empty=\n"
      "Inline=value ; not a comment\n"
      ";Commented=yes\n"
      "dup=first\n"
      "DUP=second\n"
      "NoEquals\n"
      "[jxs]\n"
      "Later=hidden by the first section\n"
      "[Other]\r\n"
      "AutoWifi=other\r\n");
  // Names match without regard to case and the first match wins, for keys (dup, DUP) as for
  // sections ([JXS], [jxs]), so Later is not found. One outer pair of quotes is taken off: ""a""
  // gives "a". A key above the first section, a comment and a line without an equals sign yield
  // the default.
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"JXS", "AutoWifi", "true"},
      {"jxs", "autowifi", "true"},
      {"JXS", "Quoted", "  spaced  "},
      {"JXS", "Single", "x"},
      {"JXS", "OnlyOne", "\"a\""},
      {"JXS", "Empty", ""},
      {"JXS", "Inline", "value ; not a comment"},
      {"JXS", ";Commented", "default"},
      {"JXS", "Dup", "first"},
      {"JXS", "NoEquals", "default"},
      {"JXS", "Later", "default"},
      {"JXS", "top", "default"},
      {"Other", "AutoWifi", "other"},
      {"Missing", "AutoWifi", "default"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadIniString(path_, c.section, c.key, "default"), c.expected)
        << c.section << "/" << c.key;
  EXPECT_EQ(ReadIniString(path_ + ".none", "JXS", "AutoWifi", "default"), "default");
  // The last argument limits the result: 6 leaves the five characters "value".
  EXPECT_EQ(ReadIniString(path_, "JXS", "Inline", "", 6), "value");
}

TEST_F(IniFileTest, WriteCreatesFileSectionAndKeyAndKeepsOtherLines) {
  ASSERT_EQ(WriteIniString(path_, "JXS", "AutoWifi", "true"), 0);
  EXPECT_EQ(ReadRaw(), "[JXS]\nAutoWifi=true\n");

  WriteRaw("; settings\n[JXS]\nAutoWifi=true\n\n; wifi restore\n[Other]\nx=1\n");
  // The changed line takes the key's spelling from the call, while the section header keeps its
  // own.
  ASSERT_EQ(WriteIniString(path_, "jxs", "autowifi", "false"), 0);
  // A new key goes behind the section's last entry, before the blank line and the comment that
  // lead to [Other].
  ASSERT_EQ(WriteIniString(path_, "JXS", "SIZE", "4"), 0);
  ASSERT_EQ(WriteIniString(path_, "New", "k", "v"), 0);
  EXPECT_EQ(ReadRaw(),
            "; settings\n[JXS]\nautowifi=false\nSIZE=4\n\n; wifi restore\n[Other]\nx=1\n"
            "[New]\nk=v\n");
}

TEST_F(IniFileTest, LookupsStayRightAfterWritesMoveTheSections) {
  // [a] repeats [A]: its x=hidden must stay out of reach, and a key set in "a" has to land in the
  // first section. That insertion moves [B] from the third line to the fourth.
  IniDocument doc = IniDocument::Parse("[A]\nx=1\n[B]\ny=2\n[a]\nx=hidden\n[C]\nz=3\n");
  doc.Set("a", "new", "n");  // a line inserted into the first section moves every later one
  doc.Set("D", "w", "4");    // a section added at the end
  doc.Set("c", "z", "5");
  const struct {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {{"A", "x", "1"},         {"A", "NEW", "n"}, {"b", "y", "2"},
               {"C", "z", "5"},         {"d", "W", "4"},   {"B", "new", std::nullopt},
               {"E", "x", std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(doc.Get(c.section, c.key), c.value) << c.section << "/" << c.key;
  EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"A", "B", "a", "C", "D"}));
  // Sections count from zero in file order, the repeated [a] included, so 1 is [B] and 4 is the
  // added [D].
  EXPECT_EQ(doc.SectionLines(1), (std::vector<std::string>{"[B]", "y=2"}));
  EXPECT_EQ(doc.SectionLines(4), (std::vector<std::string>{"[D]", "w=4"}));
}

TEST_F(IniFileTest, WriteKeepsCrLfAndAMissingLastLineEnd) {
  // A=1 has no line end and has to get one before B is added, or the two would join as A=1B=2.
  // Both take the CR LF of the first line.
  WriteRaw("[JXS]\r\nA=1");
  ASSERT_EQ(WriteIniString(path_, "JXS", "B", "2"), 0);
  EXPECT_EQ(ReadRaw(), "[JXS]\r\nA=1\r\nB=2\r\n");
}

TEST_F(IniFileTest, Utf16FileIsReadAndStaysUtf16) {
  // The bytes start with the little-endian byte order mark. The last character of the value lies
  // beyond the 16-bit range, so it takes a surrogate pair in UTF-16.
  WriteRaw("\xFF\xFE" + Utf8ToUtf16Le("[JXS]\r\nSelectAPName=Caf\xC3\xA9 \xF0\x9F\x93\xB6\r\n"));
  EXPECT_EQ(ReadIniString(path_, "JXS", "SelectAPName", ""), "Caf\xC3\xA9 \xF0\x9F\x93\xB6");
  ASSERT_EQ(WriteIniString(path_, "JXS", "isRestore", "1"), 0);
  EXPECT_EQ(ReadRaw(),
            "\xFF\xFE" + Utf8ToUtf16Le("[JXS]\r\nSelectAPName=Caf\xC3\xA9 \xF0\x9F\x93\xB6"
                                       "\r\nisRestore=1\r\n"));
}

TEST_F(IniFileTest, LineBreaksAndBrokenNamesAreRefused) {
  WriteRaw("[JXS]\nA=1\n");
  // Written as they stand, such names and values would read back as something else: "1\n[Evil]"
  // would open a new section, the key "A=B" would become A with the value "B=1", and ";A" would be
  // a comment.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } refused[] = {{"JXS", "A", "1\n[Evil]"}, {"JXS", "A", "x\ry"}, {"JXS", "A\nB", "1"},
                 {"J\nXS", "A", "1"},       {"JXS", "A=B", "1"},  {"JXS", "", "1"},
                 {"JX]S", "A", "1"},        {"", "A", "1"},       {"JXS", "[Evil]", "1"},
                 {"JXS", "[Evil", "1"},     {"JXS", ";A", "1"},   {"JXS", " A", "1"},
                 {"JXS", "A\t", "1"},       {" JXS", "A", "1"}};
  for (const auto& r : refused)
    EXPECT_EQ(WriteIniString(path_, r.section, r.key, r.value), -EINVAL) << r.key << r.value;
  EXPECT_EQ(ReadRaw(), "[JXS]\nA=1\n");
}

TEST_F(IniFileTest, EveryAcceptedValueReadsBackExactly) {
  // Reading strips outer blanks and one pair of quotes, so a value that has them needs protection
  // in the file: "Corp" with its quotes, written bare, would come back without them.
  const char* values[] = {
      "plain", " \"Corp\" ", "\"Corp\"", "'x'", "  spaced  ",  "\ttabbed", "trailing ",
      "\"",    "''",         "\"a",      "a\"", "\"a\" \"b\"", "",         "=;[x]",
  };
  for (const char* value : values) {
    ASSERT_EQ(WriteIniString(path_, "Profile1", "SSID", value), 0) << value;
    // The default tells a stored empty value from a key that was not found.
    EXPECT_EQ(ReadIniString(path_, "Profile1", "SSID", "default"), value) << "[" << value << "]";
  }
  // Values that always read back are written as they are.
  ASSERT_EQ(WriteIniString(path_, "Profile1", "SSID", "a \"b\" c"), 0);
  EXPECT_EQ(ReadRaw(), "[Profile1]\nSSID=a \"b\" c\n");
}

TEST_F(IniFileTest, FailingWriteKeepsTheOldFileAndReportsTheError) {
  WriteRaw("[JXS]\nA=1\n");
  EXPECT_LT(WriteIniString((dir_.path() / "missing" / "jxs.ini").string(), "JXS", "A", "2"), 0);
  // A read-only folder; root is made an ordinary user in a child for this.
  ::chmod(path_.c_str(), 0644);
  ::chmod(dir_.path().c_str(), 0555);
  // Folder permissions do not hold root back, so only another user can get EACCES here.
  if (::geteuid() != 0) {
    EXPECT_EQ(WriteIniString(path_, "JXS", "A", "2"), -EACCES);
  } else {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first, because without root's user id the process may no longer change it.
      // Exit code 2 marks a failed switch and 1 a wrong result; _exit keeps the child from running
      // the test's cleanup and the tests that follow.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(2);
      ::_exit(WriteIniString(path_, "JXS", "A", "2") == -EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ::chmod(dir_.path().c_str(), 0700);
  EXPECT_EQ(ReadRaw(), "[JXS]\nA=1\n");
}

TEST_F(IniFileTest, ASymbolicLinkIsNeitherReplacedNorWrittenThrough) {
  const std::string target = (dir_.path() / "elsewhere.txt").string();
  std::ofstream(target) << "not settings\n";
  ASSERT_EQ(::symlink(target.c_str(), path_.c_str()), 0);
  EXPECT_EQ(WriteIniString(path_, "JXS", "A", "1"), -ELOOP);
  struct stat info {};
  // lstat looks at the link itself; stat would follow it and could not show whether the link was
  // replaced.
  ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  std::string text;
  ASSERT_EQ(ReadWholeFile(target, &text), 0);
  EXPECT_EQ(text, "not settings\n");
}

// Each write sets one key and must keep the rest, so a writer working from an old copy of the file
// would drop somebody's key. Six threads and one process write 7 x 15 = 105 different keys, and
// all of them are looked up at the end.
TEST_F(IniFileTest, ConcurrentWritersLoseNoUpdate) {
  constexpr int kThreads = 6, kKeysEach = 15;
  // Forked before the threads start: the child gets only the calling thread, and a mutex held by
  // another one at that moment would stay locked in it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int k = 0; k < kKeysEach; ++k)
      WriteIniString(path_, "JXS", "proc" + std::to_string(k), std::to_string(k));
    ::_exit(0);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int k = 0; k < kKeysEach; ++k)
        WriteIniString(path_, "JXS", "t" + std::to_string(t) + "k" + std::to_string(k), "v");
    });
  for (auto& th : threads)
    th.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kKeysEach; ++k)
      EXPECT_EQ(ReadIniString(path_, "JXS", "t" + std::to_string(t) + "k" + std::to_string(k), "-"),
                "v");
  for (int k = 0; k < kKeysEach; ++k)
    EXPECT_EQ(ReadIniString(path_, "JXS", "proc" + std::to_string(k), "-"), std::to_string(k));
}

}  // namespace
}  // namespace velmora::platform
