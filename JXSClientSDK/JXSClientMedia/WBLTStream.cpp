/*
 * Each operation only sets and returns SDK_E_WBLT_DISABLED, so a transcoding VideoFileStream
 * already fails in Initialize.
 */
#include "JXSClientSDK/JXSClientMedia/WBLTStream.h"

int WBLTStream::Shutdown() {
  return SetError(SDK_E_WBLT_DISABLED);
}

int WBLTStream::Init(uint16_t) {
  return SetError(SDK_E_WBLT_DISABLED);
}

int WBLTStream::Register(const std::string&, std::string&) {
  return SetError(SDK_E_WBLT_DISABLED);
}

int WBLTStream::Deregister() {
  return SetError(SDK_E_WBLT_DISABLED);
}
