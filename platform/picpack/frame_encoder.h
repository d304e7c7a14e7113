// What one PicPack handle holds: a TurboJPEG compressor for images coded in one piece and, made
// on the first large image, threads that code horizontal strips side by side, joined into one
// baseline stream.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/worker_group.h"
#include "platform/picpack/strip_stitcher.h"

namespace velmora::platform {

// Pixels B, G, R, unused, rows top-down without padding, and how to code them.
struct FrameImage {
  const unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  int sampling = 0;  // a TurboJPEG TJSAMP_ value
  int quality = 0;   // 1 to 100
};

class FrameEncoder {
 public:
  // Images at least this tall and this large are coded in strips: below, starting the helper
  // threads costs about what they save.
  static constexpr int kStripMinRows = 256;
  static constexpr long kStripMinPixels = 256L * 1024;
  static constexpr int kMaxStrips = 4;

  // Nothing when the library cannot make a compressor.
  static std::unique_ptr<FrameEncoder> Create();
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // Codes `image` into `output`; `length` receives the stream's length. 0 or a PicPackResult;
  // nothing is written past `output`.
  int Encode(const FrameImage& image, std::span<std::uint8_t> output, int& length);

 private:
  struct LibraryHandle {
    void operator()(void* handle) const;
  };
  using Compressor = std::unique_ptr<void, LibraryHandle>;

  explicit FrameEncoder(Compressor compressor);

  bool WantsStrips(const FrameImage& image) const;
  bool StartStripWorkers();
  int EncodeWhole(const FrameImage& image, std::span<std::uint8_t> output, int& length);
  // Nothing when the strips cannot be joined (the library was told by its environment to code
  // differently): the caller codes the image in one piece instead.
  std::optional<int> EncodeStrips(const FrameImage& image, const StripPlan& plan,
                                  std::span<std::uint8_t> output, int& length);

  Compressor compressor_;
  // For callers whose buffer is smaller than the library's worst case.
  std::vector<unsigned char> spill_;

  bool strips_usable_ = true;
  std::vector<Compressor> strip_compressors_;              // one per worker
  std::vector<std::vector<unsigned char>> strip_buffers_;  // one per strip
  // Declared last, so its threads stop before the tools they use go.
  std::unique_ptr<WorkerGroup> workers_;
};

}  // namespace velmora::platform
