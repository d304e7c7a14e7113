// What a start asks of the receiver: the image coding, the capture size and the frame buffer.
#include <algorithm>
#include <cstring>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "platform/capture/grabbr.h"
#include "platform/codec/avcpack_encoder.h"
#include "platform/codec/picpack_encoder.h"

namespace {

// Below this JPEG quality H.264 pays off only for larger pictures.
constexpr int kH264HighQuality = 80;
constexpr int kH264PixelsHighQuality = 480000;
constexpr int kH264PixelsOtherwise = 737280;

}  // namespace

// Binds a temporary encoder on each call and keeps nothing, so the answer holds for the moment of
// the call. A configured path goes before the default plug-in path.
bool JXSClient::JpegEncoderLoaded() {
  velmora::platform::PicPackEncoder encoder(
      picpack_path_.empty() ? velmora::platform::PluginPath("PicPack") : picpack_path_);
  return encoder.Bind() == velmora::platform::PluginStatus::kOk;
}

bool JXSClient::H264EncoderLoaded() {
  velmora::platform::AvcPackEncoder encoder(
      avcpack_path_.empty() ? velmora::platform::PluginPath("AvcPack") : avcpack_path_);
  return encoder.Bind() == velmora::platform::PluginStatus::kOk;
}

// Measures with a capture object of its own, so a running stream is not touched. Both sizes are 0
// when the factory yields no capture, and callers must cope with that.
void JXSClient::GetCaptureSize(int* width, int* height) {
  std::unique_ptr<CFrameBufferBase> capture =
      capture_factory_ ? capture_factory_() : std::make_unique<CGrabbr>();
  *width = 0;
  *height = 0;
  if (!capture)
    return;
  capture->SetScreenCapture(m_nCaptureScreen);
  capture->SetWindowCapture(m_hCaptureWnd, false);
  // A receiver that rotates by itself gets the picture unrotated.
  if (!m_pCmdClient->SupportsRotation())
    capture->SetRotation(m_nRotation);
  capture->GetWindowSize(*width, *height);
}

// An explicit coding decides at once. In automatic mode the receiver's own H.264 support comes
// next, then the pre-buffer time, and the picture size decides last because measuring it needs a
// capture object.
bool JXSClient::ShouldUseH264() {
  if (m_nImageCoding == IMAGE_CODING_H264)
    return true;
  if (m_nImageCoding != IMAGE_CODING_AUTO)
    return false;
  if (m_pCmdClient->SupportsH264())
    return true;
  if (m_nPreBufTime == 0)
    return false;
  if (m_DeviceRecord.ProtocolVersion() <= 291 && m_DeviceRecord.second_text[0] == 0 &&
      std::memcmp(m_DeviceRecord.feature, "QZELM", 6) == 0)
    return false;
  int capture_w = 0, capture_h = 0;
  GetCaptureSize(&capture_w, &capture_h);
  // The smaller extent counts on each axis: a 1920x1080 capture for a 1280x720 buffer gives 921600
  // pixels. The limits differ at their edge: 800x600 is exactly 480000 and qualifies at quality
  // 81, while at quality 80 a picture of exactly 737280 pixels does not.
  const long pixels = static_cast<long>(std::min<int>(m_DeviceCap.head.iw, capture_w)) *
                      std::min<int>(m_DeviceCap.head.ih, capture_h);
  if (m_nJpegQuality > kH264HighQuality)
    return pixels >= kH264PixelsHighQuality;
  return pixels > kH264PixelsOtherwise;
}

// LZO is the fallback when neither encoder can be used, even if the receiver does not list it.
ImageCoding JXSClient::ChooseCoding(PlayPosition position) {
  ImageCoding coding = IMAGE_CODING_LZO;
  // H.264 is kept for full screen without an image file. The tests run from left to right, so the
  // capture is measured only after the others have passed.
  if (SupportsImageCoding(IMAGE_CODING_H264) && H264EncoderLoaded() &&
      position >= PLAY_POSITION_FULL && m_strImageFile.empty() && ShouldUseH264())
    coding = IMAGE_CODING_H264;
  else if (SupportsImageCoding(IMAGE_CODING_JPEG) && JpegEncoderLoaded())
    coding = IMAGE_CODING_JPEG;
  // Comes last because it overrides a JPEG choice made above. If the receiver does not take LZO,
  // the earlier choice stands.
  if ((position < PLAY_POSITION_FULL || m_nImageCoding == IMAGE_CODING_LZO) &&
      SupportsImageCoding(IMAGE_CODING_LZO))
    coding = IMAGE_CODING_LZO;
  return coding;
}

// Works in enlarged pixels and divides by the factor at the end, so the result is the size to
// request before enlargement. The margins dx and dy count on both sides.
void JXSClient::ComputeImageSize(int dx, int dy, int* width, int* height) {
  int capture_w = 0, capture_h = 0;
  GetCaptureSize(&capture_w, &capture_h);
  const int enlarge = std::max(m_nEnlargeFactor, 1);
  const long w = static_cast<long>(enlarge) * (capture_w + 2 * dx);
  const long h = static_cast<long>(enlarge) * (capture_h + 2 * dy);
  const long iw = m_DeviceCap.head.iw;
  const long ih = m_DeviceCap.head.ih;
  long result_w = w, result_h = h;
  // A picture that fits asks for the whole image buffer: 800x500 enlarged by 2 is 1600x1000, fits
  // into 1920x1080 and yields a request of 960x540.
  if (w <= iw && h <= ih) {
    result_w = iw;
    result_h = ih;
  } else {
    int mode = m_nAspectRatio == SDK_TRISTATE_FALSE  ? 1
               : m_nAspectRatio == SDK_TRISTATE_TRUE ? 0
                                                     : 2;
    // Margins switch off the aspect correction, so the enlarged size with its margins is requested
    // as it is. Modes 0 and 2 act alike below.
    if (dx > 0 || dy > 0)
      mode = 1;
    // A receiver without an image size gives no aspect to keep (and nothing to divide by).
    if (mode != 1 && iw > 0 && ih > 0 && w > 0 && h > 0) {
      // One axis grows until the request has the receiver's aspect. For a 2560x1600 capture and a
      // 1920x1080 buffer, 0.675 is not above 0.75, so the height stays 1600 and the width becomes
      // 1920 * 1600 / 1080 = 2844.
      if (static_cast<double>(ih) / h > static_cast<double>(iw) / w) {
        result_w = w;
        result_h = ih * w / iw;
      } else {
        result_w = iw * h / ih;
        result_h = h;
      }
    }
  }
  *width = static_cast<int>(result_w / enlarge);
  *height = static_cast<int>(result_h / enlarge);
}

// One request to the receiver: a negative answer is the client's error, a positive one means the
// device is occupied, and 0 is success.
int JXSClient::SetFrameBufferOnce(int width, int height, uint8_t color_space, int capture_w,
                                  int capture_h) {
  uint16_t w = static_cast<uint16_t>(width);
  uint16_t h = static_cast<uint16_t>(height);
  const int answer = m_pCmdClient->SetFrameBuffer(
      &w, &h, &m_nFrameBufferBits, &color_space, m_bDemandScaler, &m_CodingInUse,
      static_cast<uint16_t>(capture_w), static_cast<uint16_t>(capture_h),
      static_cast<uint8_t>(m_nRotation));
  if (answer < 0)
    return PassError(*m_pCmdClient);
  if (answer != 0)
    return SetError(SDK_E_DEVICE_OCCUPIED);
  // The capabilities are read again after the request because NegotiateScaled compares the size in
  // them with the one it asked for.
  if (m_pCmdClient->GetDeviceCap(&m_DeviceCap) < 0)
    return PassError(*m_pCmdClient);
  if (m_pCmdClient->IsProtocolAbove280())
    m_nFrameBufferBits = m_DeviceCap.head.iabpp;
  return SetError(0);
}

int JXSClient::NegotiateScaled(uint8_t color_space, int capture_w, int capture_h, bool* changed) {
  int w = 0, h = 0;
  ComputeImageSize(m_nDeOverscanX, m_nDeOverscanY, &w, &h);
  if (SetFrameBufferOnce(w, h, color_space, capture_w, capture_h) < 0)
    return GetErrorCode();
  int got_w = w, got_h = h;
  // Up to protocol 280 the requested size is taken as granted, so the scale becomes 1 and changed
  // stays false.
  if (m_pCmdClient->IsProtocolAbove280()) {
    got_w = m_DeviceCap.head.w;
    got_h = m_DeviceCap.head.h;
  }
  if (got_w == w && got_h == h) {
    m_fScale = 1.0f;
    return SetError(0);
  }
  m_fScale = static_cast<float>(m_nEnlargeFactor);
  *changed = true;
  // The first request had the margins built into its size. Since that size was not granted, the
  // second one leaves them out, and the caller places them as offsets when changed is true.
  if (m_nDeOverscanX > 0 || m_nDeOverscanY > 0) {
    ComputeImageSize(0, 0, &w, &h);
    if (SetFrameBufferOnce(w, h, color_space, capture_w, capture_h) < 0)
      return GetErrorCode();
  }
  return SetError(0);
}

// Returns 0 with changed false when the client is busy or the receiver cannot set a frame buffer,
// so a result of 0 alone does not prove that a request was sent.
int JXSClient::ChangeFrameBuffer(PlayPosition position, bool* changed) {
  *changed = false;
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  m_nFrameBufferBits = 0;
  if (!m_pCmdClient->SupportsSetFrameBuffer())
    return SetError(0);
  // Every size below is divided by or compared with the receiver's: none may be zero.
  if (m_DeviceCap.head.iw == 0 || m_DeviceCap.head.ih == 0)
    return SetError(SDK_E_INIT_OBJECT, "the receiver reports an image buffer of size 0");
  // A format set by the caller wins. Otherwise a 16-bit receiver gives 16 for "565" and 15 for
  // other layouts, a 32-bit one gives 32 with alpha and 24 without, and other depths pass
  // unchanged.
  uint8_t bits = static_cast<uint8_t>(m_n16BitFormat);
  if (bits == 0) {
    bits = m_DeviceCap.head.bpp;
    if (bits == 16)
      bits = std::memcmp(m_DeviceCap.head.color_format, "565", 3) == 0 ? 16 : 15;
    else if (bits == 32)
      bits = m_b32BppAlpha ? 32 : 24;
  }
  m_nFrameBufferBits = bits;
  int capture_w = 0, capture_h = 0;
  GetCaptureSize(&capture_w, &capture_h);
  QZ_LOG(Log(), LOG_DEBUG, "ChangeFrameBuffer iw:%d ih:%d abpp:%d aw:%d ah:%d", m_DeviceCap.head.iw,
         m_DeviceCap.head.ih, m_nFrameBufferBits, capture_w, capture_h);
  const uint8_t color_space =
      m_CodingInUse == IMAGE_CODING_JPEG || m_CodingInUse == IMAGE_CODING_H264 ? 2 : 1;
  if (m_strImageFile.empty() && position >= PLAY_POSITION_FULL && m_bImageScaler)
    return NegotiateScaled(color_space, capture_w, capture_h, changed);

  // Image files, positions below full screen and a switched-off scaler ask for the receiver's own
  // image size instead of one computed from the capture.
  uint16_t w = m_DeviceCap.head.iw;
  uint16_t h = m_DeviceCap.head.ih;
  uint8_t cs = color_space;
  const int answer = m_pCmdClient->SetFrameBuffer(&w, &h, &m_nFrameBufferBits, &cs, m_bDemandScaler,
                                                  &m_CodingInUse, static_cast<uint16_t>(capture_w),
                                                  static_cast<uint16_t>(capture_h),
                                                  static_cast<uint8_t>(m_nRotation));
  if (answer < 0)
    return PassError(*m_pCmdClient);
  if (answer != 0)
    return SetError(SDK_E_DEVICE_OCCUPIED);
  m_fScale = static_cast<float>(m_nEnlargeFactor);
  m_pCmdClient->GetDeviceCap(&m_DeviceCap);
  if (m_pCmdClient->IsProtocolAbove280())
    m_nFrameBufferBits = m_DeviceCap.head.iabpp;
  *changed = true;
  return PassError(*m_pCmdClient);
}
