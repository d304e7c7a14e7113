/*
 * Turns an SDK error code into a title and message and hands them to a presenter. The code is
 * looked up in a constant table that yields string ids, the loader passed in turns the ids into
 * text, and the presenter is called only when both steps gave something. A missing row or an empty
 * text travels back as nullopt, which the last step takes as nothing to show. The table is
 * constant, so lookups share no changing state.
 */
#include "app/sdk_errors/sdk_error_messages.h"

#include <array>

#include "JXSClientSDK/JXPClient/SdkErrorTable.h"
#include "i18n/translation.h"

namespace velmora::app {
namespace {

struct Entry {
  int code;
  int message_id;
  // Rows that give two values leave this at 0, which SdkErrorMessageText reads as no second line.
  int continuation_id = 0;
};

constexpr int kLoginCodeMessage = 65272;
constexpr int kConnectMessage = 65273;
constexpr int kBusyMessage = 65275;
constexpr int kStopFailedMessage = 65298;
constexpr int kDisconnectedMessage = 65299;
constexpr int kModeratorMessage = 65300;
constexpr int kInboundPortMessage = 65303;
constexpr int kStreamFailedMessage = 65304;
constexpr int kMagnifierMessage = 65306;
// First line of a two-part message: the row for SDK_E_VIDEO_BUSY puts kBusyMessage under it.
constexpr int kVideoText = 65321;
constexpr int kNoStartFunctionMessage = 65330;
constexpr int kNoStopFunctionMessage = 65331;

// The array's length is deduced from the rows, so a new row needs no count. The search stops at
// the first match, which makes a second row for the same code unreachable; different codes may
// share one message.
constexpr std::array kEntries = {
    Entry{SDK_E_LOGIN_REJECTED, kLoginCodeMessage},
    Entry{SDK_E_TCP_CONNECT, kConnectMessage},
    Entry{SDK_E_COMMAND_TIMEOUT, kBusyMessage},
    Entry{SDK_E_DEVICE_OCCUPIED, kBusyMessage},
    Entry{SDK_E_STOP_PLAY_IMAGE, kStopFailedMessage},
    Entry{SDK_E_CONNECTION_CLOSED, kDisconnectedMessage},
    Entry{SDK_E_ROLL_TIMEOUT, kDisconnectedMessage},
    Entry{SDK_E_CAPTURE_OPEN, kDisconnectedMessage},
    Entry{SDK_E_CAPTURE_START, kDisconnectedMessage},
    Entry{SDK_E_IMAGE_BLOCK_SEND, kDisconnectedMessage},
    Entry{SDK_E_DISCONNECTED, kDisconnectedMessage},
    Entry{SDK_E_CONFERENCE_MODE, kModeratorMessage},
    Entry{SDK_E_NO_INBOUND_PORT, kInboundPortMessage},
    Entry{SDK_E_PLAY_VIDEO, kStreamFailedMessage},
    Entry{SDK_E_OPEN_VIDEO_FILE, kStreamFailedMessage},
    Entry{SDK_E_VIDEO_FORMAT, kStreamFailedMessage},
    Entry{SDK_E_WBL_INIT, kStreamFailedMessage},
    Entry{SDK_E_WBL_REGISTER, kStreamFailedMessage},
    Entry{SDK_E_WBL_DEREGISTER, kStreamFailedMessage},
    Entry{SDK_E_WBL_NOT_RUNNING, kStreamFailedMessage},
    // A plug-in the program cannot load is named by the text of the operation it stops, never
    // left unsaid: the media server's, and the encoders' as an entry point that cannot be found.
    Entry{SDK_E_WBL_LOAD, kStreamFailedMessage},
    Entry{SDK_E_NO_JPEG_ENCODER, kNoStartFunctionMessage},
    Entry{SDK_E_JPEG_LIBRARY, kNoStartFunctionMessage},
    Entry{SDK_E_H264_LIBRARY, kNoStartFunctionMessage},
    Entry{SDK_E_R5MX_NOT_INSTALLED, kMagnifierMessage},
    Entry{SDK_E_R5MX_TOO_OLD, kMagnifierMessage},
    Entry{SDK_E_R5MX_NO_START, kNoStartFunctionMessage},
    Entry{SDK_E_R5MX_NO_STOP, kNoStopFunctionMessage},
    Entry{SDK_E_VIDEO_BUSY, kVideoText, kBusyMessage},
};

}  // namespace

std::optional<SdkErrorMessageIds> FindSdkErrorMessage(int code) {
  for (const Entry& e : kEntries) {
    if (e.code == code)
      return SdkErrorMessageIds{kSdkErrorTitleId, e.message_id, e.continuation_id};
  }
  return std::nullopt;
}

std::optional<ErrorMessageText> SdkErrorMessageText(int code, const StringLoader& load) {
  const std::optional<SdkErrorMessageIds> ids = FindSdkErrorMessage(code);
  if (!ids)
    return std::nullopt;
  ErrorMessageText text{load(ids->title_id), load(ids->message_id)};
  // SDK_E_VIDEO_BUSY, for example, gives text 65321, a line break and text 65275; the other rows
  // keep 0 here and show their single text.
  if (ids->continuation_id != 0)
    text.message += "\n" + load(ids->continuation_id);
  if (text.title.empty() || text.message.empty())
    return std::nullopt;
  return text;
}

void ShowSdkError(int code, ErrorMessagePresenter& presenter, const StringLoader& load) {
  if (const std::optional<ErrorMessageText> text = SdkErrorMessageText(code, load))
    presenter.ShowErrorMessage(text->title, text->message);
}

void ShowSdkError(int code, ErrorMessagePresenter& presenter) {
  ShowSdkError(code, presenter, i18n::LoadTranslatedString);
}

}  // namespace velmora::app
