// Decoders that turn a block's encoded data into B, G, R, unused pixels of the block's size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace velmora::receiver {

// LZO1X-compressed raw pixels: 32 bits (B, G, R, unused), 24 bits (B, G, R) or 16 bits (RGB 5-6-5,
// little-endian words).
class LzoBlockDecoder {
 public:
  bool Decode(std::span<const std::uint8_t> data, int bpp, int width, int height,
              std::vector<std::uint8_t>& bgrx, std::string& error);

 private:
  std::vector<std::uint8_t> raw_;
};

class JpegBlockDecoder {
 public:
  JpegBlockDecoder();
  ~JpegBlockDecoder();
  JpegBlockDecoder(const JpegBlockDecoder&) = delete;
  JpegBlockDecoder& operator=(const JpegBlockDecoder&) = delete;

  // The JPEG image must be exactly width x height.
  bool Decode(std::span<const std::uint8_t> data, int width, int height,
              std::vector<std::uint8_t>& bgrx, std::string& error);

 private:
  void* decompressor_;
};

// One H.264 stream: each block is one coded picture (Annex-B), decoded against the pictures
// before it.
class H264BlockDecoder {
 public:
  H264BlockDecoder();
  ~H264BlockDecoder();
  H264BlockDecoder(const H264BlockDecoder&) = delete;
  H264BlockDecoder& operator=(const H264BlockDecoder&) = delete;

  // The picture must be exactly width x height.
  bool Decode(std::span<const std::uint8_t> data, int width, int height,
              std::vector<std::uint8_t>& bgrx, std::string& error);

 private:
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::vector<std::uint8_t> padded_;
};

}  // namespace velmora::receiver
