// The frame-source interface of the capture library: a source captures frames (of the screen, a
// window or a still picture) and hands them to one callback as blocks, each a changed rectangle of
// the source's frame buffer.
#pragma once

#include <cstdint>

// An X window id (the window to capture); 0 means none.
using CaptureWindow = unsigned long;

// A cursor position in source pixels.
struct CapturePoint {
  long x = 0;
  long y = 0;
};

// Pixel layout of a frame or of a copied block.
enum COLOR_FORMAT : int {
  COLOR_FORMAT_RGB555 = 1,
  COLOR_FORMAT_RGB565 = 2,
  COLOR_FORMAT_RGB32 = 3,
  COLOR_FORMAT_ARGB32 = 4,  // 32-bit with its alpha byte kept
  COLOR_FORMAT_RGB24 = 5,   // accepted as a 32-bit request
  COLOR_FORMAT_JPEG = 7,    // 32-bit pixels that go to the JPEG encoder
};

enum STATUS : int {
  STATUS_STOPPED = 0,
  STATUS_RUNNING = 1,
  STATUS_PAUSED = 2,
};

// One captured block. The pixel pointer is the start of the frame the block belongs to; frame rows
// are padded to whole 32-bit words. A negative y1 marks a block without pixels (a marker that ends
// a frame while nothing changes).
struct IMAGE_BLOCK {
  uint8_t* pFrame = nullptr;
  int et = 0;  // capture time in ms since the source's first capture
  int size = 0;
  int frameWidth = 0;
  int frameHeight = 0;
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  uint8_t refresh = 0;
  uint8_t fullQuality = 0;
  uint8_t bottomUp = 0;
  uint8_t reserved1[4] = {};
  uint16_t fsn = 0;
  uint16_t ftot = 0;
  int outputFormat = 0;
  uint8_t reserved2[4] = {};
};

// Called on the source's thread once per block.
using CaptureCallback = unsigned long (*)(IMAGE_BLOCK* block, void* user_data);

// SRCCOPY | CAPTUREBLT, what a caller passes to ask for layered windows to be included.
constexpr unsigned long kCaptureBltRop = 0x40CC0020;

class CFrameBufferBase {
 public:
  virtual ~CFrameBufferBase() = default;

  virtual void SetCursorMode(bool draw_cursor) {}
  virtual void SetScreenCapture(int screen) {}
  virtual void SetWindowCapture(CaptureWindow window, bool own_content) {}
  virtual void SetBitBltFlag(unsigned long rop) {}
  virtual void SetRotation(int rotation) {}
  // Size of what would be captured (screen or window), after rotation.
  virtual void GetWindowSize(int& width, int& height) {
    width = 0;
    height = 0;
  }
  virtual void GetWindowBitCount(unsigned short& bits) { bits = 32; }
  virtual void SetMaxFPS(int fps) {}
  virtual void SetMaxMouseFPS(int fps) {}
  virtual void SetColorFormat(COLOR_FORMAT format) {}
  virtual void SetRectDist(int distance) {}
  virtual void SetMaxFrameTime(int ms) {}
  // Negative result: failure.
  virtual int Open(CaptureCallback callback, void* user_data, int width, int height) { return -1; }
  // Pixels per frame-buffer row and rows.
  virtual void GetFrameBufSize(int& row_pixels, int& rows) {
    row_pixels = 0;
    rows = 0;
  }
  virtual long GetFirstCapTime() { return 0; }
  virtual bool Start() { return false; }
  // The next blocks delivered carry the refresh flag (also while paused).
  virtual void RefreshScreen() {}
  virtual void Pause() {}
  virtual void Resume() {}
  virtual STATUS GetStatus() { return STATUS_STOPPED; }
  virtual void SetCursorScale(double scale) {}
  virtual void SetCursorPosition(CapturePoint* point) {}
  virtual void Stop() {}
  virtual void Close() {}
  virtual void SetBitCount(unsigned short bits) {}
  virtual void Set16BitRGB(bool rgb565) {}
};

// Bytes of one frame row: width pixels of the given size, padded to whole 32-bit words.
inline int FrameRowBytes(int width, int bits_per_pixel) {
  return (width * (bits_per_pixel / 8) + 3) / 4 * 4;
}

// Bits per pixel that a block's output-format field stands for.
inline int BitsOfColorFormat(int format) {
  return format == COLOR_FORMAT_RGB555 || format == COLOR_FORMAT_RGB565 ? 16 : 32;
}

// Copies the block's rectangle out of its frame to dest, rows packed without padding, in the
// pixel size of the block's output-format field. Returns the bytes written (0 for a marker).
int IBMask(uint8_t* dest, const IMAGE_BLOCK* block);
