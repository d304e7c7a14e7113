// Decoders that turn a block's encoded data into B, G, R, unused pixels of the block's size.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/worker_group.h"
#include "tools/receiver-image/jpeg_restart_segments.h"
#include "tools/receiver-image/jpeg_rows_decoder.h"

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

// Baseline JPEG. A stream whose restart interval covers whole MCU rows is decoded band by band
// on a few threads of the decoder's own ("rx-jpeg-bands", counted as the receiver's), to the same
// pixels; any other in one piece.
class JpegBlockDecoder {
 public:
  static constexpr int kDefaultThreads = 4;

  // `threads` 1: every stream in one piece.
  explicit JpegBlockDecoder(int threads = kDefaultThreads);
  ~JpegBlockDecoder();
  JpegBlockDecoder(const JpegBlockDecoder&) = delete;
  JpegBlockDecoder& operator=(const JpegBlockDecoder&) = delete;

  // The JPEG image must be exactly width x height.
  bool Decode(std::span<const std::uint8_t> data, int width, int height,
              std::vector<std::uint8_t>& bgrx, std::string& error);

 private:
  struct LibraryHandle {
    void operator()(void* handle) const;
  };
  using Decompressor = std::unique_ptr<void, LibraryHandle>;

  bool DecodeWhole(std::span<const std::uint8_t> data, int width, int height,
                   std::vector<std::uint8_t>& bgrx, std::string& error);
  bool DecodeSegments(std::span<const std::uint8_t> data, const RestartSegments& segments,
                      int width, std::vector<std::uint8_t>& bgrx, std::string& error);
  bool StartWorkers();

  Decompressor decompressor_;
  int threads_;
  bool workers_usable_ = true;
  // One of each per worker.
  std::vector<JpegRowsDecoder> band_decoders_;
  std::vector<std::vector<std::uint8_t>> band_jpegs_;
  // Declared last, so its threads stop before the tools they use go.
  std::unique_ptr<platform::WorkerGroup> workers_;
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
