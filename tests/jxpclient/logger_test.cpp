/*
 * Checks the logger by what ends up in its files: line layout, level gate, source names, append
 * mode, many threads, and errors reported by an SDK object. Each test writes into its own
 * temporary directory, ends or closes the logger, and only then reads the file, so no buffered
 * text is missed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "JXSClientSDK/JXPClient/QZErrorHandler.h"
#include "tests/support/temp_dir.h"

namespace {

using velmora::testing::TempDir;

// A file that cannot be opened gives an empty list, which the size checks of the callers catch.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(LoggerTest, LineFormatLevelGateAndTags) {
  TempDir dir;
  const auto path = dir.path() / "sdk.log";
  {
    Logger log;
    ASSERT_EQ(log.Open(path.c_str(), LOG_ERROR, false), 0);
    log.Print("C:\\src\\ProtocolBase.cpp", 42, LOG_DEBUG, "hidden %d", 1);
    log.Print("/src/JXPClient/ProtocolBase.cpp", 42, LOG_ERROR, "value %d", 7);
    // 250 has no level name. The line still passes the LOG_ERROR gate, is labelled UNKNOWN, and
    // carries no source.
    log.PrintRaw(250, "raw %s", "text");
    log.Print("dir\\Base.cpp", 9, LOG_FATAL, "fatal");
  }
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 3u);
  const std::regex time(R"(^\d\d:\d\d:\d\d\.\d\d\d )");
  for (const auto& line : lines)
    EXPECT_TRUE(std::regex_search(line, time)) << line;
  // The time takes 12 characters and a space, so the rest starts at 13. Level names are padded to
  // six columns; UNKNOWN has seven and touches the bar.
  EXPECT_EQ(lines[0].substr(13), "ERROR | value 7 [ProtocolBase.cpp:42]");
  EXPECT_EQ(lines[1].substr(13), "UNKNOWN| raw text");
  EXPECT_EQ(lines[2].substr(13), "FATAL | fatal [Base.cpp:9]");
}

TEST(LoggerTest, PercentInSourcePathIsNotAConversion) {
  TempDir dir;
  const auto path = dir.path() / "sdk.log";
  {
    Logger log;
    ASSERT_EQ(log.Open(path.c_str(), LOG_DEBUG, false), 0);
    // If the path became part of the format, its %s and %n would use arguments that were never
    // passed, and the %d in the file name would take the 5.
    log.Print("/home/a%s%n/b%d.cpp", 3, LOG_INFO, "n=%d", 5);
  }
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(13), "INFO  | n=5 [b%d.cpp:3]");
}

TEST(LoggerTest, OpenFailureLeavesLoggerOffAndAppendKeepsLines) {
  TempDir dir;
  Logger log;
  EXPECT_EQ(log.Open((dir.path() / "missing" / "x.log").c_str(), LOG_DEBUG, false),
            Logger::kOpenFailed);
  EXPECT_FALSE(log.IsOn());
  const auto path = dir.path() / "a.log";
  ASSERT_EQ(log.Open(path.c_str(), LOG_DEBUG, false), 0);
  log.PrintRaw(LOG_INFO, "first");
  // Opens again with no Close in between, so "first" must have reached the file by the time both
  // lines are counted.
  ASSERT_EQ(log.Open(path.c_str(), LOG_DEBUG, true), 0);
  log.PrintRaw(LOG_INFO, "second");
  log.Close();
  EXPECT_EQ(ReadLines(path).size(), 2u);
}

TEST(LoggerTest, LinesOfManyThreadsStayWhole) {
  TempDir dir;
  const auto path = dir.path() / "t.log";
  {
    Logger log;
    ASSERT_EQ(log.Open(path.c_str(), LOG_DEBUG, false), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      // t is copied because the loop changes it while the thread runs. The logger is shared by
      // reference, so the joins must come before the block ends.
      threads.emplace_back([&log, t] {
        for (int i = 0; i < 200; ++i)
          log.Print("f.cpp", i, LOG_INFO, "thread %d line %d", t, i);
      });
    }
    for (auto& th : threads)
      th.join();
  }
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 1600u);
  // Must match the whole line, so text of two threads mixed in one line fails. With 8 threads of
  // 200 lines, 1600 lines are due.
  const std::regex whole(R"(^\d\d:\d\d:\d\d\.\d\d\d INFO  \| thread \d line \d+ \[f\.cpp:\d+\]$)");
  for (const auto& line : lines)
    ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

// An SDK object reports its failures to the logger it was given.
class Reporter : public QZErrorHandler {
 public:
  // SetError is called here, so the log line names this file as the source.
  int Fail() { return SetError(SDK_E_REENTRY, "X::Y"); }
};

TEST(LoggerTest, ReportErrorWritesCodeAndText) {
  TempDir dir;
  const auto path = dir.path() / "r.log";
  {
    Logger log;
    ASSERT_EQ(log.Open(path.c_str(), LOG_DEBUG, false), 0);
    // Declared after the logger and so destroyed first, which keeps its logger pointer valid for
    // its whole life.
    Reporter r;
    r.SetLogger(&log);
    r.Fail();
  }
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 1u);
  // The expected text stops before the line number, so moving the code does not break the test.
  EXPECT_NE(lines[0].find("ERROR | ErrorCode=-6527002 -> Function reentry is not allowed: X::Y "
                          "[logger_test.cpp:"),
            std::string::npos)
      << lines[0];
}

}  // namespace
