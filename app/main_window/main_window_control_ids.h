// Control ids of the main window's elements, as its layout tables give them: one list for the
// layout, the button dispatcher and the event reactions.
#pragma once

namespace velmora::app::main_window_ids {

enum : int {
  kTopBackground = 10001,
  kSearchImage = 10004,
  kConnectImage = 10005,
  kConnectingText = 10006,
  kReconnectButton = 10007,
  kSeparator = 10008,
  kMenuButton = 10009,
  kMinimizeButton = 10010,
  kCloseButton = 10011,
  kConnectStatusImage = 10013,
  kPresentationModeButton = 10029,
  kVideoModeButton = 10030,
  kPresentationModeImage = 10031,
  kVideoModeImage = 10032,
  kConnectionImage = 10033,
  kPlayFullButton = 10034,
  kPlay1Button = 10035,
  kPlay4Button = 10038,
  kPauseButton = 10039,
  kStopButton = 10040,
  kVideoPlayButton = 10042,
  kVideoPauseButton = 10043,
  kVideoOpenButton = 10044,
  kVideoStopButton = 10045,
  kVolumeButton = 10046,
  kTimerBall = 10052,
  kPresentationBackground = 10153,
  kVideoBackground = 10154,
  kCode1Image = 10219,
  kCode4Image = 10222,
  kRefreshButton = 10282,
  kPowerButton = 10284,
  kConnectionVideoImage = 2065,
};

}  // namespace velmora::app::main_window_ids
