// Stand-ins for the encoder plug-ins, each built as its own shared library.
#include <cstdint>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#if VELMORA_FAKEPICPACKNOENCODE || VELMORA_FAKEAVCPACKNOCLOSE
namespace {
int g_dummy_handle = 0;
}  // namespace
#endif

#if VELMORA_FAKEPICPACKNOENCODE
// PicPack_Encode is missing.
FAKE_EXPORT void* PicPack_Init(void) {
  return &g_dummy_handle;
}
FAKE_EXPORT void PicPack_Close(void*) {}
#endif

#if VELMORA_FAKEAVCPACKNOCLOSE
// H264_Encode_Close is missing.
FAKE_EXPORT int H264_Encode_Init(void** handle, std::uint16_t, std::uint16_t, int) {
  *handle = &g_dummy_handle;
  return 0;
}
FAKE_EXPORT int H264_Encode(void*, const unsigned char*, unsigned char*, int* length) {
  *length = 0;
  return 0;
}
#endif

#if VELMORA_FAKEAVCPACKCOUNTING
// Counts opens and closes, refuses a close of a handle that is not open, and fails the encode
// when asked to.
namespace {
int g_opens = 0;
int g_closes = 0;
int g_bad_closes = 0;
int g_open_handles = 0;
int g_fail_next_encode = 0;
}  // namespace

FAKE_EXPORT int H264_Encode_Init(void** handle, std::uint16_t width, std::uint16_t height, int) {
  if (width == 0 || height == 0) {
    return -1;
  }
  ++g_opens;
  ++g_open_handles;
  *handle = new int(g_opens);
  return 0;
}
FAKE_EXPORT int H264_Encode(void*, const unsigned char*, unsigned char* output, int* length) {
  if (g_fail_next_encode) {
    g_fail_next_encode = 0;
    return -3;
  }
  output[0] = 0x65;
  *length = 1;
  return 0;
}
FAKE_EXPORT void H264_Encode_Close(void* handle) {
  if (!handle || g_open_handles == 0) {
    ++g_bad_closes;
    return;
  }
  ++g_closes;
  --g_open_handles;
  delete static_cast<int*>(handle);
}
FAKE_EXPORT void FakeAvcPack_Counts(int* opens, int* closes, int* bad_closes) {
  *opens = g_opens;
  *closes = g_closes;
  *bad_closes = g_bad_closes;
}
FAKE_EXPORT void FakeAvcPack_FailNextEncode(void) {
  g_fail_next_encode = 1;
}
#endif
