// Capability predicates: what a receiver supports, from its protocol version and the feature
// bytes fbf, fbf2 and fbf3 of its DeviceCap answer.
#include "JXSClientSDK/JXPClient/CmdClient.h"

namespace {
// From this version on the feature bits decide. Below it, the predicates that use this constant
// ignore the bits and answer from the version number or with false.
constexpr uint16_t kFeatureBitsFrom = 279;
}

// The comparison is strict: 272 itself gives false and 273 is the first version to pass, as with
// the other version thresholds here.
bool CmdClient::IsProtocolAbove272() {
  return version_ > 272;
}
bool CmdClient::IsProtocolAbove273() {
  return version_ > 273;
}
bool CmdClient::IsProtocolAbove274() {
  return version_ > 274;
}

// Versions 277 and 278 pass by number alone, whatever fbf_ holds, and lower versions fail. From
// 279 the bit decides: fbf_ 0x02 gives false here but true in HasFbfBit1.
bool CmdClient::HasFbfBit0() {
  return version_ == 277 || version_ == 278 || (version_ >= kFeatureBitsFrom && (fbf_ & 0x01));
}

bool CmdClient::HasFbfBit1() {
  return version_ == 277 || version_ == 278 || (version_ >= kFeatureBitsFrom && (fbf_ & 0x02));
}

// Unlike the two predicates above, this one fails for 277; 278 still passes without a look at the
// bit.
bool CmdClient::SupportsVideoDuration() {
  return version_ == 278 || (version_ >= kFeatureBitsFrom && (fbf_ & 0x04));
}

bool CmdClient::SupportsSetFrameBuffer() {
  return version_ >= kFeatureBitsFrom && (fbf_ & 0x08);
}
bool CmdClient::HasFbfBit4() {
  return version_ >= kFeatureBitsFrom && (fbf_ & 0x10);
}
bool CmdClient::HasFbfBit5() {
  return version_ >= kFeatureBitsFrom && (fbf_ & 0x20);
}
bool CmdClient::HasFbfBit6() {
  return version_ >= kFeatureBitsFrom && (fbf_ & 0x40);
}
bool CmdClient::Supports3MBBuffer() {
  return version_ >= kFeatureBitsFrom && (fbf_ & 0x80);
}
bool CmdClient::Supports5MBBuffer() {
  return version_ >= kFeatureBitsFrom && (fbf2_ & 0x04);
}
bool CmdClient::HasFbf2Bit3() {
  return version_ >= kFeatureBitsFrom && (fbf2_ & 0x08);
}
bool CmdClient::IsProtocolAbove280() {
  return version_ > 280;
}

bool CmdClient::IsSetFrameBufferAllowed() {
  if (version_ < 281)
    return SupportsSetFrameBuffer();
  // From 281 a set 0x02 in fbf2_ withdraws the permission. With fbf_ 0x08 and fbf2_ 0x02, version
  // 280 is allowed and 281 is not.
  return SupportsSetFrameBuffer() && !(fbf2_ & 0x02);
}

bool CmdClient::IsProtocolAbove281() {
  return version_ > 281;
}
bool CmdClient::SupportsPreBuf() {
  return version_ > 282;
}
bool CmdClient::SupportsGetKey() {
  return version_ > 283;
}
bool CmdClient::SupportsLockKeyLeds() {
  return version_ > 284;
}
bool CmdClient::SupportsPreBufChange() {
  return version_ > 285;
}
bool CmdClient::SupportsForwardMessage() {
  return version_ > 286;
}
bool CmdClient::IsProtocolAbove287() {
  return version_ > 287;
}
bool CmdClient::SupportsNetworkQuality() {
  return version_ > 288;
}
bool CmdClient::SupportsZeroPreBuf() {
  return version_ > 289;
}

int CmdClient::GetPreBufDepth() {
  const int time = GetPreBufTime();
  if (time == 0)
    return 0;
  // Integer division drops the remainder: a time of 700 gives 10 from version 289 and 70 before
  // it, and a time of 65 gives 0 from version 289.
  return SupportsNetworkQuality() ? time / 70 : time / 10;
}

bool CmdClient::SupportsLoginEx() {
  return version_ > 290;
}
bool CmdClient::SupportsH264() {
  return version_ >= kFeatureBitsFrom && (fbf2_ & 0x10);
}
bool CmdClient::SupportsPausePlayImage() {
  return version_ > 291;
}
bool CmdClient::IsProtocolAbove292() {
  return version_ > 292;
}
bool CmdClient::HasFbf2Bit5() {
  return version_ >= kFeatureBitsFrom && (fbf2_ & 0x20);
}
bool CmdClient::SupportsCursorMode() {
  return version_ >= kFeatureBitsFrom && (fbf2_ & 0x40);
}
bool CmdClient::SupportsRotation() {
  return version_ >= kFeatureBitsFrom && (fbf2_ & 0x80);
}
bool CmdClient::IsProtocolAbove293() {
  return version_ > 293;
}
bool CmdClient::SupportsPointInputType30() {
  return version_ > 294;
}
bool CmdClient::SupportsTouchEvent() {
  return version_ > 297;
}
bool CmdClient::SupportsSenderCount() {
  return version_ > 295;
}
// Needs version 298 as well as the bit, so fbf3_ is ignored below that.
bool CmdClient::HasFbf3Bit0() {
  return SupportsTouchEvent() && (fbf3_ & 0x01);
}
bool CmdClient::IsProtocolAbove298() {
  return version_ > 298;
}
