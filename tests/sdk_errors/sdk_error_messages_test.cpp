/*
 * Feeds error codes to ShowSdkError and compares what reaches the presenter with the expected
 * title and text. RecordingPresenter stands in for the dialog and stores each call, so a test can
 * tell silence from one message and from several. Codes without a text are also looked up directly
 * through FindSdkErrorMessage. The last test swaps the text lookup for a lambda, which shows that
 * a blank title or a blank body is enough to keep the message back.
 */
#include "app/sdk_errors/sdk_error_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::app {
namespace {

class RecordingPresenter : public ErrorMessagePresenter {
 public:
  void ShowErrorMessage(const std::string& title, const std::string& message) override {
    shown.push_back({title, message});
  }
  std::vector<ErrorMessageText> shown;
};

const char* const kBusy = "System is busy now. Please retry later!";
const char* const kDisconnected = "Server disconnected.";
// The adjacent literals join into one string, so the line breaks of the source add nothing; only
// the \n escapes do. The comparison is exact, wording and spacing included.
const char* const kStreamFailed =
    "Failed to stream the selected file.\n\nPlease check the following possible problems:\n1. "
    "Poor wireless network performance\n2. Network is busy\n3. File format not support or this "
    "file might be damaged.";
const char* const kMagnifier = "Please install the Magnifier component first and try again later!";

TEST(SdkErrorMessages, EveryListedCodeShowsItsMessageUnderWarning) {
  struct Case {
    int code;
    std::string message;
  };
  // Several codes share one text, so each code has its own row: dropping one from the mapping
  // fails just that row.
  const Case cases[] = {
      {-6528301, "Incorrect or Missing LOGIN CODE - Please re-enter."},
      {-6528001,
       "Cannot establish connection with wireless projection device.\nPlease make your personal "
       "firewall to let this application pass through."},
      {-6528101, kBusy},
      {-6528302, kBusy},
      {-6528303, "Project stop fail."},
      {-6528002, kDisconnected},
      {-6528102, kDisconnected},
      {-6528201, kDisconnected},
      {-6528202, kDisconnected},
      {-6528203, kDisconnected},
      {-6528306, kDisconnected},
      {-6528316,
       "This projector is under the control of a Moderator who is controlling \n which of the "
       "LAN-connected computers display."},
      {-6528305,
       "Due to your firewall setting, the client application cannot establish connection for "
       "video streaming. Please check firewall settings to allow this application to be able to "
       "communicate with the server! (Inbound TCP 1041)"},
      {-6528304, kStreamFailed},
      {-6528313, kStreamFailed},
      {-6528314, kStreamFailed},
      {-6528501, kStreamFailed},
      {-6528503, kStreamFailed},
      {-6528504, kStreamFailed},
      {-6528505, kStreamFailed},
      {-6528401, kMagnifier},
      {-6528405, kMagnifier},
      {-6528402, "Internal error - no start function."},
      // Plug-ins the program cannot load: the media server, the JPEG and H.264 encoders.
      {-6528507, kStreamFailed},
      {-6528324, "Internal error - no start function."},
      {-6528205, "Internal error - no start function."},
      {-6528207, "Internal error - no start function."},
      {-6528403, "Internal error - no stop function."},
      // Two texts joined by exactly one line break.
      {-6528323, std::string("Video\n") + kBusy},
  };
  for (const Case& c : cases) {
    // A new presenter for each code, so a size of 1 counts this code's messages and none from
    // earlier rows.
    RecordingPresenter presenter;
    ShowSdkError(c.code, presenter);
    // Stops the test before shown[0] is read from an empty vector.
    ASSERT_EQ(presenter.shown.size(), 1u) << c.code;
    EXPECT_EQ(presenter.shown[0].title, "Warning") << c.code;
    EXPECT_EQ(presenter.shown[0].message, c.message) << c.code;
  }
}

// Unlisted codes must stay silent even next to listed ones: -6528502 lies between -6528501 and
// -6528503, which both have a text.
TEST(SdkErrorMessages, OtherCodesShowNothing) {
  // Success, positive receiver answers, unlisted neighbours of listed codes, other errors.
  for (const int code : {0, 1, 255, -6528502, -6528406, -6528307, -6528003, -1, -2147483647 - 1}) {
    RecordingPresenter presenter;
    ShowSdkError(code, presenter);
    EXPECT_TRUE(presenter.shown.empty()) << code;
    EXPECT_FALSE(FindSdkErrorMessage(code).has_value()) << code;
  }
}

TEST(SdkErrorMessages, AnEmptyTranslationSuppressesTheMessage) {
  // Builds a lookup that returns an empty string for one text id and "text <id>" for the others.
  // The id is captured by copy because the returned lambda outlives this parameter.
  const auto empty_for = [](int blank) {
    return [blank](int id) { return id == blank ? std::string() : "text " + std::to_string(id); };
  };
  // For -6528002, 65292 is the id of the title and 65299 that of the body, so each is blanked in
  // turn.
  for (const int blank : {65292, 65299}) {
    RecordingPresenter presenter;
    ShowSdkError(-6528002, presenter, empty_for(blank));
    EXPECT_TRUE(presenter.shown.empty()) << blank;
  }
  RecordingPresenter presenter;
  // Id 0 matches neither text. This is the counter-check: with the same kind of lookup and nothing
  // blank, the message does appear.
  ShowSdkError(-6528002, presenter, empty_for(0));
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].title, "text 65292");
  EXPECT_EQ(presenter.shown[0].message, "text 65299");
}

}  // namespace
}  // namespace velmora::app
