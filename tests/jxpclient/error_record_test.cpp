/*
 * Checks how an error record turns a code, up to two texts and a call site into a message and a
 * source. A small subclass makes the protected setters callable. One test covers the SDK's table
 * of codes, a parameterised one compares whole messages, and the others follow a record through
 * later calls, backup, restore and copying.
 */
#include <gtest/gtest.h>

#include <set>

#include "JXSClientSDK/JXPClient/QZErrorHandler.h"

namespace {

// Exposes the protected exit helpers the way an SDK class uses them.
class Record : public QZErrorHandler {
 public:
  // The default argument is evaluated where Fail is called, so the record names the test's line.
  // Handing it on keeps SetError from recording this wrapper instead.
  int Fail(int code, std::string_view detail = {}, std::string_view extra = {},
           std::source_location where = std::source_location::current()) {
    return SetError(code, detail, extra, where);
  }
  int Pass(const QZErrorHandler& member) { return PassError(member); }
};

TEST(SdkErrorTableTest, HasAllRowsWithUniqueCodes) {
  std::set<int> codes;
  for (const SdkErrorRow& row : SdkErrorTable())
    codes.insert(row.code);
  EXPECT_EQ(SdkErrorTable().size(), 72u);
  // The set drops repeated codes, so it reaches 72 only if no two rows share one.
  EXPECT_EQ(codes.size(), 72u);
  EXPECT_EQ(FindSdkError(-6528003), nullptr);
  ASSERT_NE(FindSdkError(SDK_E_SENDER_ADDRESS), nullptr);
  EXPECT_STREQ(FindSdkError(SDK_E_SENDER_ADDRESS)->name, "SDK_E_SENDER_ADDRESS");
}

TEST(ErrorRecordTest, FreshRecordIsOkWithEmptySource) {
  Record r;
  EXPECT_EQ(r.GetErrorCode(), 0);
  EXPECT_EQ(r.GetErrorText(), "OK [:0]");
}

struct TextCase {
  const char* name;
  int code;
  const char* detail;
  const char* extra;
  const char* expected_prefix;  // the text before " [file:line]"
};

// Found by argument-dependent lookup, so it must stay in the namespace of TextCase. Without it the
// test library would print the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name << " (" << c.code << ")";
}

class ErrorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorTextTest, BuildsMessageAndSource) {
  const TextCase& c = GetParam();
  Record r;
  // Names the line of the Fail call, which must stay directly below.
  const int line = __LINE__ + 1;
  EXPECT_EQ(r.Fail(c.code, c.detail, c.extra), c.code);
  // Only a negative code stores the file name. With 0 or 0x87 a fresh record keeps an empty file,
  // and its source is a colon and the line.
  const std::string source =
      c.code < 0 ? "error_record_test.cpp:" + std::to_string(line) : ":" + std::to_string(line);
  EXPECT_EQ(r.GetErrorText(), std::string(c.expected_prefix) + " [" + source + "]");
  EXPECT_EQ(r.GetErrorSource(), source);
}

// The first column becomes part of the test name, so it must be unique and made of letters, digits
// or underscores. The TcpConnect text ends in a space, so its full message has two before the
// bracket.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorTextTest,
    ::testing::Values(
        TextCase{"Ok", 0, "", "", "OK"},
        TextCase{"PositiveAnswerByte", 0x87, "", "",
                 "OK"},  // a positive answer byte is a success text
        TextCase{"Reentry", SDK_E_REENTRY, "ProtocolBase::RequestCommand", "",
                 "Function reentry is not allowed: ProtocolBase::RequestCommand"},
        TextCase{"TcpConnect", SDK_E_TCP_CONNECT, "127.0.0.1", "389 3268 ",
                 "No TCP connection could be built to IP:127.0.0.1 Port:389 3268 "},
        TextCase{"SystemBusyIgnoresDetail", SDK_E_SYSTEM_BUSY, "ignored", "",
                 "System is busy now. Please retry later!"},
        // A '%' in a value never acts as a conversion.
        TextCase{"PercentInDetailIsLiteral", SDK_E_FILE_NOT_FOUND, "/tmp/100%s.avi", "",
                 "File does not exist: /tmp/100%s.avi"},
        // Unknown negative codes: the system's text, then the detail with no separator.
        TextCase{"UnknownSystemCode", -111, "(peer)", "", "Connection refused(peer)"},
        TextCase{"UnknownSdkCode", -6528003, "x", "", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

// A code that is not a failure updates the line but leaves the file, so the source mixes the old
// file with the new line.
TEST(ErrorRecordTest, PositiveCodeKeepsFileOfLastFailure) {
  Record r;
  r.Fail(SDK_E_DISCONNECTED);
  const std::string failed_file = r.GetErrorSource().substr(0, r.GetErrorSource().find(':'));
  const int line = __LINE__ + 1;
  r.Fail(5);
  EXPECT_EQ(r.GetErrorSource(), failed_file + ":" + std::to_string(line));
}

TEST(ErrorRecordTest, BackupRestoreAndCopy) {
  Record owner, member;
  owner.Fail(SDK_E_CONNECTION_CLOSED);
  owner.BackupError();
  member.Fail(SDK_E_CAPTURE_OPEN, "no display");
  EXPECT_EQ(owner.Pass(member), SDK_E_CAPTURE_OPEN);
  // The text includes the source, so equality also shows that the member's own file and line were
  // copied, not the place of the Pass call.
  EXPECT_EQ(owner.GetErrorText(), member.GetErrorText());
  owner.RestoreError();
  EXPECT_EQ(owner.GetErrorCode(), SDK_E_CONNECTION_CLOSED);
}

}  // namespace
