// The vocabulary of the receiver control connection: frame prefixes, request, answer and event
// codes, the discovery words and the play state of a connection.
#pragma once

#include <cstdint>

// "jxpcmd" and two zero bytes: every command frame of the control connection begins with it.
inline constexpr uint8_t JXP_CMD_PREFIX[8] = {'j', 'x', 'p', 'c', 'm', 'd', 0, 0};
// Keep-alive frames: "jxpalive" followed by "ROCK" (sender) or "ROLL" (receiver).
inline constexpr uint8_t JXP_ALIVE_PREFIX[8] = {'j', 'x', 'p', 'a', 'l', 'i', 'v', 'e'};
inline constexpr char JXP_ALIVE_ROCK[] = "jxpaliveROCK";
inline constexpr char JXP_ALIVE_ROLL[] = "jxpaliveROLL";
inline constexpr int JXP_ALIVE_FRAME_SIZE = 12;
// Discovery probe and the magic of a receiver's answer.
inline constexpr char JXP_DISCOVER_PROBE[] = "JXPS";
inline constexpr char QZPP_MAGIC[] = "QZPP";

// Requests; each answer code is the request code + 1.
enum CmdCode : uint8_t {
  REQ_GET_DEVICE_CAP = 0x80,
  ANS_GET_DEVICE_CAP = 0x81,
  REQ_GET_DEVICE_STATUS = 0x82,
  ANS_GET_DEVICE_STATUS = 0x83,
  REQ_LOGIN = 0x84,
  ANS_LOGIN = 0x85,
  REQ_START_PLAY_IMAGE = 0x86,
  ANS_START_PLAY_IMAGE = 0x87,
  REQ_STOP_PLAY_IMAGE = 0x88,
  ANS_STOP_PLAY_IMAGE = 0x89,
  REQ_CHECK_NCC = 0x8A,
  ANS_CHECK_NCC = 0x8B,
  REQ_START_PLAY_ACK_IMAGE = 0x8C,
  ANS_START_PLAY_ACK_IMAGE = 0x8D,
  REQ_SET_PRE_BUF_TIME = 0x8E,
  ANS_SET_PRE_BUF_TIME = 0x8F,
  REQ_CONNECT_TO_DEVICE = 0x90,
  ANS_CONNECT_TO_DEVICE = 0x91,
  REQ_LOGIN_EX = 0x92,
  ANS_LOGIN_EX = 0x93,
  REQ_PAUSE_PLAY_IMAGE = 0x94,
  ANS_PAUSE_PLAY_IMAGE = 0x95,
  REQ_CHANGE_VALUE = 0x96,
  ANS_CHANGE_VALUE = 0x97,
  REQ_GET_VALUE = 0x98,
  ANS_GET_VALUE = 0x99,
  REQ_HIDE_SCREEN = 0x9C,
  ANS_HIDE_SCREEN = 0x9D,
  REQ_TEST_PORT = 0x9E,
  ANS_TEST_PORT = 0x9F,
  REQ_PLAY_VIDEO = 0xA0,
  ANS_PLAY_VIDEO = 0xA1,
  REQ_STOP_VIDEO = 0xA2,
  ANS_STOP_VIDEO = 0xA3,
  REQ_PAUSE_VIDEO = 0xA4,
  ANS_PAUSE_VIDEO = 0xA5,
  REQ_SET_VIDEO_VOL = 0xA8,
  ANS_SET_VIDEO_VOL = 0xA9,
  REQ_SEEK_VIDEO = 0xAA,
  ANS_SEEK_VIDEO = 0xAB,
  REQ_GET_VIDEO_POS = 0xAC,
  ANS_GET_VIDEO_POS = 0xAD,
  REQ_PLAY_AUDIO = 0xAE,
  ANS_PLAY_AUDIO = 0xAF,
  REQ_SUPERVISOR_LOGIN = 0xB0,
  ANS_SUPERVISOR_LOGIN = 0xB1,
  REQ_GET_KEY = 0xB2,
  ANS_GET_KEY = 0xB3,
  REQ_CLEAR_SCREEN = 0xB6,
  ANS_CLEAR_SCREEN = 0xB7,
  REQ_GET_VIDEO_DURATION = 0xB8,
  ANS_GET_VIDEO_DURATION = 0xB9,
  REQ_SET_FRAME_BUFFER = 0xBA,
  ANS_SET_FRAME_BUFFER = 0xBB,
  REQ_GET_SENDER_COUNT = 0xBC,
  ANS_GET_SENDER_COUNT = 0xBD,
  REQ_SET_PEN_ATTRIBUTE = 0xBE,
  ANS_SET_PEN_ATTRIBUTE = 0xBF,
  REQ_FORWARD_MESSAGE = 0xC0,
  ANS_FORWARD_MESSAGE = 0xC1,
};

// Events from the receiver (acknowledged with code + 1), and the input frames that also travel
// from the sender to the receiver.
enum CmdEvent : uint8_t {
  EVT_REFRESH_SCREEN = 0x70,
  EVT_START_PLAY_IMAGE = 0x86,
  EVT_STOP_PLAY_IMAGE = 0x88,
  EVT_PAUSE_PLAY_IMAGE = 0x94,
  EVT_CHANGE_VALUE = 0x96,
  EVT_DEVICE_NOTICE = 0x9A,
  EVT_STOP_VIDEO = 0xA2,
  EVT_FORWARD_MESSAGE = 0xC0,
  EVT_SIDEBAR = 0xC3,
  EVT_RELAY_COMMAND = 0xF0,
  EVT_KEYBOARD_COMMAND = 0xF1,
  EVT_MOUSE_COMMAND = 0xF2,
  EVT_TOUCH_EVENT = 0xF3,
  EVT_LOCK_KEY_STATE = 0xF4,
  EVT_STRING_INPUT = 0xF5,
  EVT_INPUT_EVENT = 0xF6,
};

// The device notice that ends the pre-buffer wait.
inline constexpr uint8_t NOTICE_PRE_BUF_DONE = 0xB6;

enum PlayState : int {
  PLAY_IDLE = 0,
  PLAY_IMAGE = 1,
  PLAY_IMAGE_PAUSED = 2,
  PLAY_MEDIA = 3,
  PLAY_MEDIA_PAUSED = 4,
};
