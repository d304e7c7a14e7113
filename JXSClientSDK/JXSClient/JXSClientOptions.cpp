// The facade's option setters: each logs its name and value, stores it, and the forwarded ones
// apply it to the image connection at once. None takes the API lock or reports an error.
#include "JXSClientSDK/JXSClient/JXSClient.h"

#include <algorithm>
#include <cstring>

namespace {

// Values other than the two named ones read as indeterminate.
const char* TriStateText(int mode) {
  return mode == SDK_TRISTATE_FALSE  ? "false"
         : mode == SDK_TRISTATE_TRUE ? "true"
                                     : "indeterminate";
}

}  // namespace

// Sent as one byte by LoginEx, so a value set during a session counts from the next login.
void JXSClient::SetAppType(int type) {
  QZ_LOG(Log(), LOG_INFO, "SetAppType %d", type);
  m_nAppType = type;
}

void JXSClient::SetOSType(int type) {
  QZ_LOG(Log(), LOG_INFO, "SetOSType %d", type);
  m_nOSType = type;
}

// Read at login, where 30 becomes 10 for receivers that do not support it.
void JXSClient::SetPointInputType(int type) {
  QZ_LOG(Log(), LOG_INFO, "SetPointInputType %d", type);
  m_nPointInputType = type;
}

void JXSClient::SetSidebar(uint8_t sidebar) {
  QZ_LOG(Log(), LOG_INFO, "SetSidebar %d", sidebar);
  m_nSidebar = sidebar;
}

// Reads exactly eight bytes, so the caller's array must not be shorter.
void JXSClient::SetProductID(const uint8_t product_id[8]) {
  std::memcpy(m_ProductId, product_id, sizeof m_ProductId);
  // The ninth byte stays zero and ends the text for the log. An ID with a zero byte inside is
  // logged shortened but stored whole.
  char text[9] = {};
  std::memcpy(text, m_ProductId, 8);
  QZ_LOG(Log(), LOG_INFO, "SetProductID %s", text);
}

// Passes each value through its own setter, so the limits and log lines are the same as for single
// calls. Integers meant as switches count as on when nonzero.
int JXSClient::SetCaptureOptions(CaptureWindow window, int alpha, int cursor_mode,
                                 int enlarge_factor, int aspect_ratio, int window_flag,
                                 int cap_layer, int format_16bit, int image_scaler,
                                 int max_frame_time, int max_fps, int jpeg_quality, int screen,
                                 int image_coding, int overscan_x, int overscan_y, int prebuf_time,
                                 double cursor_scale, int demand_scaler, int rotation) {
  SetWindowCapture(window, window_flag != 0);
  Set32BppAlpha(alpha != 0);
  SetCursorMode(cursor_mode);
  SetEnlargeFactor(enlarge_factor);
  SetAspectRatio(aspect_ratio);
  SetCapLayer(cap_layer != 0);
  Set16BitFormat(format_16bit);
  SetImageScaler(image_scaler != 0);
  SetMaxFrameTime(max_frame_time);
  SetMaxFPS(max_fps);
  SetJpegQuality(jpeg_quality);
  SetScreenCapture(screen);
  SetImageCoding(image_coding);
  SetDeOverscanOffset(overscan_x, overscan_y);
  // The cast keeps the low 16 bits: 70000 would arrive as 4464.
  SetPreBufTime(static_cast<uint16_t>(prebuf_time));
  SetCursorScale(cursor_scale);
  SetDemandScaler(demand_scaler != 0);
  return SetRotation(rotation);
}

// Stored for the next size measurement or start; a stream already running is not redirected from
// here.
int JXSClient::SetWindowCapture(CaptureWindow window, bool own_content) {
  QZ_LOG(Log(), LOG_INFO, "SetWindowCapture %d %d", static_cast<int>(window), own_content);
  m_hCaptureWnd = window;
  m_bCaptureWndFlag = own_content;
  return 0;
}

// Also decides whether ChangeFrameBuffer asks a 32-bit receiver for 32 or 24 bits.
int JXSClient::Set32BppAlpha(bool on) {
  QZ_LOG(Log(), LOG_INFO, "Set32BppAlpha %d", on);
  m_b32BppAlpha = on;
  return 0;
}

int JXSClient::SetCursorMode(int mode) {
  QZ_LOG(Log(), LOG_INFO, "SetCursorMode %s", TriStateText(mode));
  m_nCursorMode = mode;
  // The image connection is told at once only while an image is shown; in other states the mode is
  // just stored. Indeterminate becomes true when the receiver has no cursor mode of its own.
  if (GetState() == SDK_STATE_IMAGE)
    m_pIBClient->SetCursorMode(mode == SDK_TRISTATE_INDETERMINATE
                                   ? !m_pCmdClient->SupportsCursorMode()
                                   : mode == SDK_TRISTATE_TRUE);
  return 0;
}

int JXSClient::SetEnlargeFactor(int factor) {
  QZ_LOG(Log(), LOG_INFO, "SetEnlargeFactor %d", factor);
  // Sizes are multiplied and divided by the factor: below 1 would give empty or negative sizes
  // and a division by zero.
  m_nEnlargeFactor = std::max(factor, 1);
  // A provisional scale: NegotiateScaled sets it to 1 when the receiver grants the requested size.
  m_fScale = static_cast<float>(m_nEnlargeFactor);
  return 0;
}

// ComputeImageSize treats true and indeterminate alike; only false lets the request depart from
// the receiver's aspect.
int JXSClient::SetAspectRatio(int mode) {
  QZ_LOG(Log(), LOG_INFO, "SetAspectRatio %s", TriStateText(mode));
  m_nAspectRatio = mode;
  return 0;
}

int JXSClient::SetCapLayer(bool on) {
  QZ_LOG(Log(), LOG_INFO, "SetCapLayer %d", on);
  m_pIBClient->SetBitBltFlag(on);
  return 0;
}

// With 0 ChangeFrameBuffer derives the depth from the receiver; other values are sent in its
// place.
int JXSClient::Set16BitFormat(int format) {
  QZ_LOG(Log(), LOG_INFO, "Set16BitFormat %d", format);
  m_n16BitFormat = format;
  return 0;
}

// When on, full screen projection without an image file negotiates a size computed from the
// capture.
int JXSClient::SetImageScaler(bool on) {
  QZ_LOG(Log(), LOG_INFO, "SetImageScaler %d", on);
  m_bImageScaler = on;
  return 0;
}

int JXSClient::SetMaxFrameTime(int ms) {
  QZ_LOG(Log(), LOG_INFO, "SetMaxFrameTime %d", ms);
  m_pIBClient->SetMaxFrameTime(ms);
  return 0;
}

int JXSClient::SetMaxFPS(int fps) {
  QZ_LOG(Log(), LOG_INFO, "SetMaxFPS %d", fps);
  m_pIBClient->SetMaxFPS(fps);
  return 0;
}

// Has two uses: the image connection gets it at once, and ShouldUseH264 picks its pixel limit by
// it.
int JXSClient::SetJpegQuality(int quality) {
  QZ_LOG(Log(), LOG_INFO, "SetJpegQuality %d", quality);
  m_nJpegQuality = quality;
  m_pIBClient->SetJpegQuality(quality);
  return 0;
}

int JXSClient::SetScreenCapture(int screen) {
  QZ_LOG(Log(), LOG_INFO, "SetScreenCapture %d", screen);
  m_nCaptureScreen = screen;
  return 0;
}

// Stored unchecked. It is a wish: ChooseCoding still needs the receiver's support and, for JPEG
// and H.264, a loaded encoder.
int JXSClient::SetImageCoding(int coding) {
  QZ_LOG(Log(), LOG_INFO, "SetImageCoding %d", coding);
  m_nImageCoding = coding;
  return 0;
}

int JXSClient::SetDeOverscanOffset(int x, int y) {
  QZ_LOG(Log(), LOG_INFO, "SetDeOverscanOffset %d %d", x, y);
  // Negative margins become 0. A margin counts on both sides, so x = 20 widens the requested size
  // by 40.
  m_nDeOverscanX = std::max(x, 0);
  m_nDeOverscanY = std::max(y, 0);
  return 0;
}

// In automatic coding, 0 rules out H.264 unless the receiver reports support for it.
int JXSClient::SetPreBufTime(uint16_t ms) {
  QZ_LOG(Log(), LOG_INFO, "SetPreBufTime %d", ms);
  m_nPreBufTime = ms;
  return 0;
}

int JXSClient::SetCursorScale(double scale) {
  QZ_LOG(Log(), LOG_INFO, "SetCursorScale %0.2f", scale);
  m_pIBClient->SetCursorScale(scale);
  return 0;
}

int JXSClient::SetDemandScaler(bool on) {
  QZ_LOG(Log(), LOG_INFO, "SetDemandScaler %d", on);
  m_bDemandScaler = on;
  return 0;
}

// Sent to the receiver with the frame buffer request as one byte. GetCaptureSize applies it
// locally only for receivers that do not rotate by themselves.
int JXSClient::SetRotation(int rotation) {
  QZ_LOG(Log(), LOG_INFO, "SetRotation %d", rotation);
  m_nRotation = rotation;
  return 0;
}

int JXSClient::SetCursorPosition(CapturePoint point) {
  QZ_LOG(Log(), LOG_INFO, "SetCursorPosition (%d,%d)", static_cast<int>(point.x),
         static_cast<int>(point.y));
  // The address is that of this call's own copy and is valid only until the method returns.
  m_pIBClient->SetCursorPosition(&point);
  return 0;
}
