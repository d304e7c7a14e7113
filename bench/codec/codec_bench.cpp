// Encode cost of one 1920 x 1080 screen in each image coding, through the same plug-ins and
// layer the image stream uses, and the test receiver's JPEG decode. "bytes_per_frame" is the
// encoded size. The JPEG rows measure wall time and the CPU time of the whole process, since the
// plug-in and the decoder share a picture out over threads of their own.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include "platform/codec/avcpack_encoder.h"
#include "platform/codec/picpack_encoder.h"
#include "platform/lzo/lzo1x.h"
#include "tests/codec/jpeg_helpers.h"
#include "tests/codec/test_images.h"
#include "tools/receiver-image/block_decoders.h"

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

// A JPEG run at `width` x `height`: through the plug-in (in strips from its threshold on) or, for
// comparison, in one piece straight through TurboJPEG with the plug-in's settings.
void RunJpegEncode(benchmark::State& state, const std::vector<std::vector<std::uint8_t>>& frames,
                   int width, int height, int quality, bool one_piece) {
  velmora::platform::PicPackEncoder encoder;
  if (encoder.Open() != velmora::platform::PluginStatus::kOk) {
    state.SkipWithError(encoder.detail().c_str());
    return;
  }
  tjhandle compressor = tjInitCompress();
  std::vector<std::uint8_t> output(tjBufSize(width, height, TJSAMP_420));
  double total = 0;
  int frame = 0;
  for (auto _ : state) {
    const auto& image = frames[frame++ % kDistinctFrames];
    int length = 0;
    int result = 0;
    if (one_piece) {
      unsigned char* destination = output.data();
      unsigned long size = output.size();
      result =
          tjCompress2(compressor, image.data(), width, width * 4, height, TJPF_BGRX, &destination,
                      &size, TJSAMP_420, quality, TJFLAG_NOREALLOC | TJFLAG_FASTDCT);
      length = static_cast<int>(size);
    } else {
      result = encoder.Encode(image, width, height, quality, output, length);
    }
    if (result != 0) {
      state.SkipWithError("encode failed");
      break;
    }
    total += length;
  }
  tjDestroy(compressor);
  ReportBytes(state, total);
}

void BM_Jpeg1080p(benchmark::State& state) {
  RunJpegEncode(state, Frames(), kWidth, kHeight, static_cast<int>(state.range(0)), false);
}
BENCHMARK(BM_Jpeg1080p)
    ->Arg(85)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_Jpeg1080pOnePiece(benchmark::State& state) {
  RunJpegEncode(state, Frames(), kWidth, kHeight, static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_Jpeg1080pOnePiece)
    ->Arg(85)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Around the plug-in's threshold for strips: width, height.
void BM_JpegSize(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<std::vector<std::uint8_t>> frames;
  for (int i = 0; i < kDistinctFrames; ++i) {
    frames.push_back(velmora::testing::MakeDesktopImage(width, height, i));
  }
  RunJpegEncode(state, frames, width, height, 85, state.range(2) != 0);
}
BENCHMARK(BM_JpegSize)
    ->ArgNames({"width", "height", "one_piece"})
    ->ArgsProduct({{512, 1024}, {256, 512}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The test receiver's decode of one quality-85 frame. Arg 0: the decode before bands (one piece,
// blended chroma, straight through TurboJPEG); arg 1: the receiver's decoder on one thread; arg 4:
// on four, the plug-in's stream cut at its restart markers.
void BM_JpegDecode1080p(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  velmora::platform::PicPackEncoder encoder;
  if (encoder.Open() != velmora::platform::PluginStatus::kOk) {
    state.SkipWithError(encoder.detail().c_str());
    return;
  }
  std::vector<std::vector<std::uint8_t>> streams;
  for (const auto& image : Frames()) {
    if (threads == 0) {
      streams.push_back(velmora::testing::CompressBgrx(image.data(), kWidth, kHeight, TJSAMP_420));
      continue;
    }
    std::vector<std::uint8_t> output(image.size());
    int length = 0;
    if (encoder.Encode(image, kWidth, kHeight, 85, output, length) != 0) {
      state.SkipWithError("encode failed");
      return;
    }
    output.resize(static_cast<std::size_t>(length));
    streams.push_back(std::move(output));
  }
  velmora::receiver::JpegBlockDecoder decoder(std::max(threads, 1));
  tjhandle decompressor = tjInitDecompress();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
  std::string error;
  int frame = 0;
  for (auto _ : state) {
    const auto& stream = streams[static_cast<std::size_t>(frame++ % kDistinctFrames)];
    const bool ok = threads == 0
                        ? tjDecompress2(decompressor, stream.data(), stream.size(), pixels.data(),
                                        kWidth, kWidth * 4, kHeight, TJPF_BGRX, 0) == 0
                        : decoder.Decode(stream, kWidth, kHeight, pixels, error);
    if (!ok) {
      state.SkipWithError("decode failed");
      break;
    }
  }
  tjDestroy(decompressor);
}
BENCHMARK(BM_JpegDecode1080p)
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Arg 1: the screen changes every frame; arg 0: the same screen again (an idle desktop).
void BM_H264_1080p(benchmark::State& state) {
  const bool changing = state.range(0) != 0;
  velmora::platform::AvcPackEncoder encoder;
  if (encoder.Open(kWidth, kHeight, 85) != velmora::platform::PluginStatus::kOk) {
    state.SkipWithError(encoder.detail().c_str());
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
  if (encoder.Open(kWidth, kHeight, 85) != velmora::platform::PluginStatus::kOk) {
    state.SkipWithError(encoder.detail().c_str());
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
