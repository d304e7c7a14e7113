// The SDK's error codes and their message formats. A format holds zero, one or two "%s": the first
// takes the error record's detail text, the second its extra text.
#pragma once

#include <span>

struct SdkErrorRow {
  int code;
  const char* name;
  const char* message;
};

// Generic
constexpr int SDK_E_CREATE_OBJECT = -6527001;
constexpr int SDK_E_REENTRY = -6527002;
constexpr int SDK_E_OUT_OF_MEMORY = -6527003;
constexpr int SDK_E_INIT_OBJECT = -6527004;
constexpr int SDK_E_RECEIVER_TOO_OLD = -6527005;
constexpr int SDK_E_SYSTEM_BUSY = -6527007;
// TCP connection
constexpr int SDK_E_TCP_CONNECT = -6528001;
constexpr int SDK_E_CONNECTION_CLOSED = -6528002;
constexpr int SDK_E_EMPTY_PORT_LIST = -6528004;
constexpr int SDK_E_NETWORK_THREAD_BUSY = -6528005;
constexpr int SDK_E_HANDSHAKE_FAILED = -6528006;
// Commands, keep-alive, video position, discovery
constexpr int SDK_E_COMMAND_TIMEOUT = -6528101;
constexpr int SDK_E_ROLL_TIMEOUT = -6528102;
constexpr int SDK_E_VIDEO_POSITION = -6528103;
constexpr int SDK_E_VIDEO_DURATION = -6528105;
constexpr int SDK_E_UDP_PORT_RANGE = -6528104;
// Capture and encoders
constexpr int SDK_E_CAPTURE_OPEN = -6528201;
constexpr int SDK_E_CAPTURE_START = -6528202;
constexpr int SDK_E_IMAGE_BLOCK_SEND = -6528203;
constexpr int SDK_E_JPEG_LIBRARY = -6528205;
constexpr int SDK_E_JPEG_FILE_ENGINE = -6528206;
constexpr int SDK_E_H264_LIBRARY = -6528207;
// Login, play and video
constexpr int SDK_E_LOGIN_REJECTED = -6528301;
constexpr int SDK_E_DEVICE_OCCUPIED = -6528302;
constexpr int SDK_E_STOP_PLAY_IMAGE = -6528303;
constexpr int SDK_E_PLAY_VIDEO = -6528304;
constexpr int SDK_E_NO_INBOUND_PORT = -6528305;
constexpr int SDK_E_DISCONNECTED = -6528306;
constexpr int SDK_E_STOP_VIDEO = -6528307;
constexpr int SDK_E_PAUSE_VIDEO = -6528308;
constexpr int SDK_E_SET_VIDEO_VOL = -6528309;
constexpr int SDK_E_SEEK_VIDEO = -6528310;
constexpr int SDK_E_OPEN_VIDEO_FILE = -6528313;
constexpr int SDK_E_VIDEO_FORMAT = -6528314;
constexpr int SDK_E_VIDEO_OFFSET = -6528315;
constexpr int SDK_E_CONFERENCE_MODE = -6528316;
constexpr int SDK_E_ALREADY_LOGGED_IN = -6528317;
constexpr int SDK_E_HIDE_SCREEN = -6528318;
constexpr int SDK_E_BACKUP_ACCEL = -6528319;
constexpr int SDK_E_DISPLAY_SETTING = -6528320;
constexpr int SDK_E_CHANGE_VALUE = -6528321;
constexpr int SDK_E_LOG_FILE = -6528322;
constexpr int SDK_E_VIDEO_BUSY = -6528323;
constexpr int SDK_E_NO_JPEG_ENCODER = -6528324;
constexpr int SDK_E_FILE_NOT_FOUND = -6528325;
constexpr int SDK_E_PREBUF_QUALITY = -6528326;
// Screen-video encoder program
constexpr int SDK_E_R5MX_NOT_INSTALLED = -6528401;
constexpr int SDK_E_R5MX_NO_START = -6528402;
constexpr int SDK_E_R5MX_NO_STOP = -6528403;
constexpr int SDK_E_R5MX_TOO_OLD = -6528405;
constexpr int SDK_E_R5MX_START = -6528406;
// Local HTTP media server
constexpr int SDK_E_WBL_INIT = -6528501;
constexpr int SDK_E_WBL_SHUTDOWN = -6528502;
constexpr int SDK_E_WBL_REGISTER = -6528503;
constexpr int SDK_E_WBL_DEREGISTER = -6528504;
constexpr int SDK_E_WBL_NOT_RUNNING = -6528505;
constexpr int SDK_E_WBL_MULTIPLE = -6528506;
constexpr int SDK_E_WBL_LOAD = -6528507;
constexpr int SDK_E_WBLT_REGISTER = -6528601;
constexpr int SDK_E_WBLT_DEREGISTER = -6528602;
constexpr int SDK_E_WBLT_DISABLED = -6528603;
constexpr int SDK_E_WBLT_LOAD = -6528604;
// Results of receiver actions
constexpr int SDK_E_ACTION_FAILED = -6528901;
constexpr int SDK_E_ACTION_TIMEOUT = -6528902;
constexpr int SDK_E_DEVICE_NOT_FOUND = -6528903;
constexpr int SDK_E_ACTION_NOT_SUPPORTED = -6528904;
constexpr int SDK_E_DEVICE_BUSY = -6528905;
constexpr int SDK_E_CODEC = -6528906;
constexpr int SDK_E_SEEK_RANGE = -6528907;
constexpr int SDK_E_MULTI_STREAMING = -6528908;
// Server sockets, sender address
constexpr int SDK_E_SERVER_SOCKET = -6528701;
constexpr int SDK_E_SENDER_ADDRESS = -6528801;

// Every row, in lookup order.
std::span<const SdkErrorRow> SdkErrorTable();

// The row of a code, or nullptr when the table has none.
const SdkErrorRow* FindSdkError(int code);
