// Encode cost of one 1920 x 1080 screen in each image coding, through the same plug-ins and
// layer the image stream uses. "bytes_per_frame" is the encoded size.
#include <benchmark/benchmark.h>

#include "platform/codec/avcpack_encoder.h"
#include "platform/codec/picpack_encoder.h"
#include "platform/lzo/lzo1x.h"
#include "tests/codec/test_images.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kDistinctFrames = 8;

// Successive screens that differ like a desktop in use (windows moving).
const std::vector<std::vector<std::uint8_t>>& Frames() {
  static const auto frames = [] {
    std::vector<std::vector<std::uint8_t>> all;
    for (int i = 0; i < kDistinctFrames; ++i) {
      all.push_back(velmora::testing::MakeDesktopImage(kWidth, kHeight, i));
    }
    return all;
  }();
  return frames;
}

void ReportBytes(benchmark::State& state, double total_bytes) {
  state.counters["bytes_per_frame"] =
      benchmark::Counter(total_bytes / static_cast<double>(state.iterations()));
}

void BM_Jpeg1080p(benchmark::State& state) {
  const int quality = static_cast<int>(state.range(0));
  velmora::platform::PicPackEncoder encoder;
  if (encoder.Open() != 0) {
    state.SkipWithError(encoder.GetErrorText().c_str());
    return;
  }
  std::vector<std::uint8_t> output(static_cast<std::size_t>(kWidth) * kHeight * 4);
  double total = 0;
  int frame = 0;
  for (auto _ : state) {
    int length = 0;
    const auto& image = Frames()[frame++ % kDistinctFrames];
    if (encoder.Encode(image, kWidth, kHeight, quality, output, length) != 0) {
      state.SkipWithError("encode failed");
      return;
    }
    total += length;
  }
  ReportBytes(state, total);
}
BENCHMARK(BM_Jpeg1080p)->Arg(85)->Arg(100)->Unit(benchmark::kMillisecond);

// Arg 1: the screen changes every frame; arg 0: the same screen again (an idle desktop).
void BM_H264_1080p(benchmark::State& state) {
  const bool changing = state.range(0) != 0;
  velmora::platform::AvcPackEncoder encoder;
  if (encoder.Open(kWidth, kHeight, 85) != 0) {
    state.SkipWithError(encoder.GetErrorText().c_str());
    return;
  }
  std::vector<std::uint8_t> output(static_cast<std::size_t>(kWidth) * kHeight * 4);
  int length = 0;
  encoder.Encode(Frames()[0], output, length);  // the IDR is not what is measured
  double total = 0;
  int frame = 1;
  for (auto _ : state) {
    const auto& image = Frames()[changing ? frame++ % kDistinctFrames : 0];
    if (encoder.Encode(image, output, length) != 0) {
      state.SkipWithError("encode failed");
      return;
    }
    total += length;
  }
  ReportBytes(state, total);
}
BENCHMARK(BM_H264_1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_H264_1080p_Idr(benchmark::State& state) {
  velmora::platform::AvcPackEncoder encoder;
  if (encoder.Open(kWidth, kHeight, 85) != 0) {
    state.SkipWithError(encoder.GetErrorText().c_str());
    return;
  }
  std::vector<std::uint8_t> output(static_cast<std::size_t>(kWidth) * kHeight * 4);
  double total = 0;
  int frame = 0;
  for (auto _ : state) {
    int length = 0;
    encoder.RequestKeyFrame();
    if (encoder.Encode(Frames()[frame++ % kDistinctFrames], output, length) != 0) {
      state.SkipWithError("encode failed");
      return;
    }
    total += length;
  }
  ReportBytes(state, total);
}
BENCHMARK(BM_H264_1080p_Idr)->Unit(benchmark::kMillisecond);

void BM_Lzo1080p(benchmark::State& state) {
  velmora::platform::Lzo1xCompressor compressor;
  std::vector<std::uint8_t> output(
      velmora::platform::Lzo1xBound(static_cast<std::size_t>(kWidth) * kHeight * 4));
  double total = 0;
  int frame = 0;
  for (auto _ : state) {
    const auto size = compressor.Compress(Frames()[frame++ % kDistinctFrames], output);
    if (!size) {
      state.SkipWithError("compress failed");
      return;
    }
    total += static_cast<double>(*size);
  }
  ReportBytes(state, total);
}
BENCHMARK(BM_Lzo1080p)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
