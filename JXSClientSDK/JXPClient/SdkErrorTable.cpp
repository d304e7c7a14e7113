/*
 * Maps each SDK error code to its symbolic name and message text, held in one constant table.
 * Callers either take a view of the whole table or look up a single code. The lookup answers with
 * a pointer into the table, or null for a code it does not list, and the error handler uses that
 * null to fall back on the system's own error text. Nothing here is written at run time, so any
 * thread may read the table without a lock, and the pointers and views handed out stay valid as
 * long as the program runs.
 */
#include "JXSClientSDK/JXPClient/SdkErrorTable.h"

#include <array>

namespace {

// Each row holds the code, its name as text and the message. Messages are filled by the error
// handler and not by printf: the first "%s" takes the detail, the second the extra value, and
// other conversions such as "%d" would appear literally. SDK_E_COMMAND_TIMEOUT with detail "Login"
// and extra "5" reads "Login command failed to receive response packet within 5 seconds." A
// message without "%s" shows neither value, and no more than two can be filled. The size must
// follow the rows: too small fails to compile, too large leaves trailing rows with no code or
// message.
constexpr std::array<SdkErrorRow, 72> kRows{{
    {SDK_E_CREATE_OBJECT, "SDK_E_CREATE_OBJECT", "Failed to create object: %s"},
    {SDK_E_REENTRY, "SDK_E_REENTRY", "Function reentry is not allowed: %s"},
    {SDK_E_OUT_OF_MEMORY, "SDK_E_OUT_OF_MEMORY",
     "Out of memory! Failed to allocate %s bytes memory."},
    {SDK_E_INIT_OBJECT, "SDK_E_INIT_OBJECT", "Failed to init object: %s"},
    {SDK_E_RECEIVER_TOO_OLD, "SDK_E_RECEIVER_TOO_OLD",
     "Receiver version is too old to support this operation: %s"},
    {SDK_E_SYSTEM_BUSY, "SDK_E_SYSTEM_BUSY", "System is busy now. Please retry later!"},
    {SDK_E_TCP_CONNECT, "SDK_E_TCP_CONNECT", "No TCP connection could be built to IP:%s Port:%s"},
    {SDK_E_CONNECTION_CLOSED, "SDK_E_CONNECTION_CLOSED",
     "The connection has been gracefully closed."},
    {SDK_E_EMPTY_PORT_LIST, "SDK_E_EMPTY_PORT_LIST",
     "It's invliad to specify empty port number vector (vecPort) to OpenConnect()."},
    {SDK_E_NETWORK_THREAD_BUSY, "SDK_E_NETWORK_THREAD_BUSY",
     "Previous network thread is still busy at closing itself, please wait a moment then retry."},
    {SDK_E_HANDSHAKE_FAILED, "SDK_E_HANDSHAKE_FAILED",
     "It's OK to build connection, but server handshake was failed. This problem is probably "
     "caused by anti-virus or firewall software."},
    {SDK_E_COMMAND_TIMEOUT, "SDK_E_COMMAND_TIMEOUT",
     "%s command failed to receive response packet within %s seconds."},
    {SDK_E_ROLL_TIMEOUT, "SDK_E_ROLL_TIMEOUT", "Device ROLL aliveness message timeout."},
    {SDK_E_VIDEO_POSITION, "SDK_E_VIDEO_POSITION",
     "Device returned fail on getting video position."},
    {SDK_E_VIDEO_DURATION, "SDK_E_VIDEO_DURATION",
     "Device returned fail on getting video duration."},
    {SDK_E_UDP_PORT_RANGE, "SDK_E_UDP_PORT_RANGE",
     "Can't init any UDP broadcast socket between this port range: %s"},
    {SDK_E_CAPTURE_OPEN, "SDK_E_CAPTURE_OPEN", "Failed to open screen capture engine: %s"},
    {SDK_E_CAPTURE_START, "SDK_E_CAPTURE_START", "Failed to start screen capture engine."},
    {SDK_E_IMAGE_BLOCK_SEND, "SDK_E_IMAGE_BLOCK_SEND",
     "Already tried to send image block several times, but still failed."},
    {SDK_E_JPEG_LIBRARY, "SDK_E_JPEG_LIBRARY", "Failed to load JPEG encoder library."},
    {SDK_E_JPEG_FILE_ENGINE, "SDK_E_JPEG_FILE_ENGINE", "Failed to open jpeg file engine: %s"},
    {SDK_E_H264_LIBRARY, "SDK_E_H264_LIBRARY", "Failed to open H264 encoder library: %s"},
    {SDK_E_LOGIN_REJECTED, "SDK_E_LOGIN_REJECTED", "Login rejected. User name = %s, Password = %s"},
    {SDK_E_DEVICE_OCCUPIED, "SDK_E_DEVICE_OCCUPIED",
     "Unable to start play image due to device is occupied."},
    {SDK_E_STOP_PLAY_IMAGE, "SDK_E_STOP_PLAY_IMAGE",
     "Device returned fail on stopping play image."},
    {SDK_E_PLAY_VIDEO, "SDK_E_PLAY_VIDEO", "Device returned fail on playing video stream."},
    {SDK_E_NO_INBOUND_PORT, "SDK_E_NO_INBOUND_PORT",
     "No available inbound port could be found for video. Please check your firewall setting."},
    {SDK_E_DISCONNECTED, "SDK_E_DISCONNECTED", "JXSClient is disconnected."},
    {SDK_E_STOP_VIDEO, "SDK_E_STOP_VIDEO", "Device returned fail on stopping video stream."},
    {SDK_E_PAUSE_VIDEO, "SDK_E_PAUSE_VIDEO", "Device returned fail on pausing video stream."},
    {SDK_E_SET_VIDEO_VOL, "SDK_E_SET_VIDEO_VOL", "Device returned fail on setting video volume."},
    {SDK_E_SEEK_VIDEO, "SDK_E_SEEK_VIDEO", "Device returned fail on seeking video stream."},
    {SDK_E_OPEN_VIDEO_FILE, "SDK_E_OPEN_VIDEO_FILE", "Can't open video file: %s"},
    {SDK_E_VIDEO_FORMAT, "SDK_E_VIDEO_FORMAT", "Unsupported video file format."},
    {SDK_E_VIDEO_OFFSET, "SDK_E_VIDEO_OFFSET",
     "Internal error - Failed to convert video offset: %s"},
    {SDK_E_CONFERENCE_MODE, "SDK_E_CONFERENCE_MODE",
     "The projector is in the conference mode. Only the conference admin can assign someone to "
     "project."},
    {SDK_E_ALREADY_LOGGED_IN, "SDK_E_ALREADY_LOGGED_IN", "There is already a %s logged in."},
    {SDK_E_HIDE_SCREEN, "SDK_E_HIDE_SCREEN", "Device returned fail on hiding screen."},
    {SDK_E_BACKUP_ACCEL, "SDK_E_BACKUP_ACCEL", "Internal error - BackupAccel() failed."},
    {SDK_E_DISPLAY_SETTING, "SDK_E_DISPLAY_SETTING",
     "Failed to change Windows display setting for better projection performance: %s."},
    {SDK_E_CHANGE_VALUE, "SDK_E_CHANGE_VALUE",
     "Device returned fail on changing value -> name:%s, value:%s"},
    {SDK_E_LOG_FILE, "SDK_E_LOG_FILE", "Failed to create log file \"%s\""},
    {SDK_E_VIDEO_BUSY, "SDK_E_VIDEO_BUSY", "Device is busy. Can't play video at this moment."},
    {SDK_E_NO_JPEG_ENCODER, "SDK_E_NO_JPEG_ENCODER",
     "This program does not have JPEG encoder for device JPEG image requirement."},
    {SDK_E_FILE_NOT_FOUND, "SDK_E_FILE_NOT_FOUND", "File does not exist: %s"},
    {SDK_E_PREBUF_QUALITY, "SDK_E_PREBUF_QUALITY",
     "Receiver is too old to support network quality in prebuf mode."},
    {SDK_E_R5MX_NOT_INSTALLED, "SDK_E_R5MX_NOT_INSTALLED",
     "Unable to proceed this operation due to R5MX component is not installed."},
    {SDK_E_R5MX_NO_START, "SDK_E_R5MX_NO_START", "Internal error - no start function."},
    {SDK_E_R5MX_NO_STOP, "SDK_E_R5MX_NO_STOP", "Internal error - no stop function."},
    {SDK_E_R5MX_TOO_OLD, "SDK_E_R5MX_TOO_OLD",
     "Your R5MX version is too old to run this function. Please upgrade it!"},
    {SDK_E_R5MX_START, "SDK_E_R5MX_START", "Internal error - can't start R5MX."},
    {SDK_E_WBL_INIT, "SDK_E_WBL_INIT", "WBLInit() failed at port: %s"},
    {SDK_E_WBL_SHUTDOWN, "SDK_E_WBL_SHUTDOWN", "WBLShutdown() failed."},
    {SDK_E_WBL_REGISTER, "SDK_E_WBL_REGISTER", "WBLRegister() failed to register file: %s"},
    {SDK_E_WBL_DEREGISTER, "SDK_E_WBL_DEREGISTER", "WBLDeregister() failed to unregister file: %s"},
    {SDK_E_WBL_NOT_RUNNING, "SDK_E_WBL_NOT_RUNNING", "Video streaming server is not running."},
    {SDK_E_WBL_MULTIPLE, "SDK_E_WBL_MULTIPLE",
     "Video streaming server can not have multiple instances"},
    {SDK_E_WBL_LOAD, "SDK_E_WBL_LOAD", "WBL dll functions loading failure."},
    {SDK_E_WBLT_REGISTER, "SDK_E_WBLT_REGISTER", "WBLTRegister() failed."},
    {SDK_E_WBLT_DEREGISTER, "SDK_E_WBLT_DEREGISTER", "WBLTDeregister failed."},
    {SDK_E_WBLT_DISABLED, "SDK_E_WBLT_DISABLED", "WBLT not enabled."},
    {SDK_E_WBLT_LOAD, "SDK_E_WBLT_LOAD", "WBLT dll functions loading failure."},
    {SDK_E_ACTION_FAILED, "SDK_E_ACTION_FAILED", "Action is failed."},
    {SDK_E_ACTION_TIMEOUT, "SDK_E_ACTION_TIMEOUT", "Action is time out."},
    {SDK_E_DEVICE_NOT_FOUND, "SDK_E_DEVICE_NOT_FOUND",
     "The target device may not exist or not be found."},
    {SDK_E_ACTION_NOT_SUPPORTED, "SDK_E_ACTION_NOT_SUPPORTED",
     "The target device is not supported this action"},
    {SDK_E_DEVICE_BUSY, "SDK_E_DEVICE_BUSY",
     "Device is busy. Can't execute the command at this moment."},
    {SDK_E_CODEC, "SDK_E_CODEC", "Media format or codec may not support."},
    {SDK_E_SEEK_RANGE, "SDK_E_SEEK_RANGE",
     "Seek mode not supported or desired time is out of range."},
    {SDK_E_MULTI_STREAMING, "SDK_E_MULTI_STREAMING", "Not support multi-streaming."},
    {SDK_E_SERVER_SOCKET, "SDK_E_SERVER_SOCKET", "No server socket can be bound successfully."},
    {SDK_E_SENDER_ADDRESS, "SDK_E_SENDER_ADDRESS",
     "Failed to build connection to the specified Sender address!"},
}};

}  // namespace

// Gives access to all 72 rows in the order written above, for callers that want to walk the table
// instead of asking for one code. The span refers to the table itself, so nothing is copied and
// the caller has nothing to release.
std::span<const SdkErrorRow> SdkErrorTable() {
  // The array converts to a span that takes its length from the array type, so a change in the
  // number of rows reaches callers without an edit here.
  return kRows;
}

// Finds the row by comparing codes one after another, which puts no demand on the order of the
// rows; a new one can go anywhere. At 72 entries the scan is short, and the error handler runs it
// only when it builds the text of a negative code. The caller must test the result before using
// it, because system codes such as a negated errno normally have no row.
const SdkErrorRow* FindSdkError(int code) {
  for (const SdkErrorRow& row : kRows) {
    // The first match wins, so if two rows ever shared a code, the later one's message would never
    // be shown. Codes are compared with their sign, as they are stored in the status.
    if (row.code == code)
      return &row;
  }
  // Null is an ordinary answer and reports no failure: it tells the error handler to negate the
  // code and ask the system for its text.
  return nullptr;
}
