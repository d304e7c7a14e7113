// Values the sender SDK's facade speaks in: its state, where the receiver shows the picture and
// how the image blocks are coded.
#pragma once

#include <cstdint>

// The result of JXSClient::GetState.
using SdkState = int;
inline constexpr SdkState SDK_STATE_IDLE = 0;
inline constexpr SdkState SDK_STATE_IMAGE = 1;
inline constexpr SdkState SDK_STATE_IMAGE_PAUSED = 2;
inline constexpr SdkState SDK_STATE_MEDIA = 3;
inline constexpr SdkState SDK_STATE_MEDIA_PAUSED = 4;
inline constexpr SdkState SDK_STATE_SCREEN_VIDEO = 5;
inline constexpr SdkState SDK_STATE_DISCONNECTED = 200;

// Where the receiver shows this sender's picture: a quarter of its display or all of it. Values
// from 0x80 up count as full screen.
using PlayPosition = uint8_t;
inline constexpr PlayPosition PLAY_POSITION_TOP_LEFT = 1;
inline constexpr PlayPosition PLAY_POSITION_TOP_RIGHT = 2;
inline constexpr PlayPosition PLAY_POSITION_BOTTOM_LEFT = 3;
inline constexpr PlayPosition PLAY_POSITION_BOTTOM_RIGHT = 4;
inline constexpr PlayPosition PLAY_POSITION_FULL = 0x80;

// Codec of the image blocks; 0 ("automatic") is only a value of the setting.
using ImageCoding = uint8_t;
inline constexpr ImageCoding IMAGE_CODING_AUTO = 0;
inline constexpr ImageCoding IMAGE_CODING_LZO = 2;
inline constexpr ImageCoding IMAGE_CODING_JPEG = 4;
inline constexpr ImageCoding IMAGE_CODING_H264 = 7;

// Tri-state options (cursor mode, aspect ratio).
inline constexpr int SDK_TRISTATE_FALSE = 0;
inline constexpr int SDK_TRISTATE_TRUE = 1;
inline constexpr int SDK_TRISTATE_INDETERMINATE = 2;
