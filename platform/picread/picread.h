// The JPEG decoder plug-in (libPicRead.so), loaded at run time by the still-image source.
// Paths are UTF-8. Every entry returns 0 on success or a negative PICREAD_E_* code.
#pragma once

#include <cstdint>

enum PicReadError : int {
  PICREAD_E_FILE = -1,      // the file cannot be opened or read, or is too large
  PICREAD_E_CORRUPT = -2,   // not a JPEG file, or its data are damaged
  PICREAD_E_ARGUMENT = -3,  // sizes or position do not fit the frame
  PICREAD_E_MEMORY = -4,    // no memory for the decoded picture
};

extern "C" {

// Width and height of a JPEG file.
using GetJpegHeaderFn = int(int* width, int* height, const char* path);
int GetJpegHeader(int* width, int* height, const char* path);

// Decodes the file, scales it to drawn_width x drawn_height and writes it at (x, y) into a frame
// of frame_width x frame_height pixels whose rows are padded to whole 32-bit words; bit_count 32
// writes B, G, R, 0xFF bytes, 16 writes 5-6-5 (rgb565 non-zero) or 5-5-5 pixels.
using LoadJpegFileZFn = int(uint8_t* frame, const char* path, int drawn_width, int drawn_height,
                            int x, int y, int frame_width, int frame_height, int bit_count,
                            int rgb565);
int LoadJpegFileZ(uint8_t* frame, const char* path, int drawn_width, int drawn_height, int x, int y,
                  int frame_width, int frame_height, int bit_count, int rgb565);
}
