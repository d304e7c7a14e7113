/*
 * Compresses pixels to JPEG, either in one call into TurboJPEG or as horizontal strips coded in
 * parallel and stitched into one stream. Encode picks the way: small images go whole, large ones
 * go to strips, and strips that cannot be planned, started or joined fall back to the whole-image
 * path. Scratch buffers, compressors and threads are kept between calls, so one encoder must not
 * run two Encode calls at once. A failed strip set-up, or strips found not joinable, turn strips
 * off for the rest of the encoder's life.
 */
#include "platform/picpack/frame_encoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <system_error>

#include "platform/picpack/picpack.h"

namespace velmora::platform {
namespace {

// The fast integer DCT saves about a tenth of the encode time of a screen; below quality 90 its
// error is lost in the quantisation.
constexpr int kFlags = TJFLAG_NOREALLOC | TJFLAG_FASTDCT;
constexpr int kBytesPerPixel = 4;

// The library's worst-case stream length, or nothing when it does not fit an int.
std::optional<std::size_t> WorstCase(int width, int height, int sampling) {
  const unsigned long size = tjBufSize(width, height, sampling);
  // tjBufSize reports bad arguments as -1 in an unsigned type. The INT_MAX bound lets EncodeWhole
  // cast the stream's length to int without overflow.
  if (size == static_cast<unsigned long>(-1) || size > INT_MAX) {
    return std::nullopt;
  }
  return size;
}

void GrowTo(std::vector<unsigned char>& buffer, std::size_t size) {
  if (buffer.size() < size) {
    buffer.resize(size);
  }
}

}  // namespace

void FrameEncoder::LibraryHandle::operator()(void* handle) const {
  tjDestroy(handle);
}

std::unique_ptr<FrameEncoder> FrameEncoder::Create() {
  Compressor compressor(tjInitCompress());
  if (!compressor) {
    return nullptr;
  }
  return std::unique_ptr<FrameEncoder>(new FrameEncoder(std::move(compressor)));
}

FrameEncoder::FrameEncoder(Compressor compressor) : compressor_(std::move(compressor)) {}

FrameEncoder::~FrameEncoder() = default;

int FrameEncoder::Encode(const FrameImage& image, std::span<std::uint8_t> output, int& length) {
  if (WantsStrips(image)) {
    const auto plan = PlanStrips(image.width, image.height, tjMCUWidth[image.sampling],
                                 tjMCUHeight[image.sampling], kMaxStrips);
    if (plan && plan->strips > 1 && StartStripWorkers()) {
      // A value is final, even when it is an error such as a full output buffer. Nothing means the
      // strips did not work out, and then later images skip this attempt.
      if (const auto result = EncodeStrips(image, *plan, output, length)) {
        return *result;
      }
      strips_usable_ = false;
    }
  }
  return EncodeWhole(image, output, length);
}

bool FrameEncoder::WantsStrips(const FrameImage& image) const {
  // The product is taken as long and both limits are inclusive: 1024 x 256 is 262144 pixels and
  // qualifies, while 4096 x 255 has more pixels but too few rows.
  return strips_usable_ && image.height >= kStripMinRows &&
         static_cast<long>(image.width) * image.height >= kStripMinPixels;
}

bool FrameEncoder::StartStripWorkers() {
  if (workers_) {
    return true;
  }
  // Compressors are built in a local vector and moved to the member once the threads exist, so a
  // failure half-way leaves workers_ empty and frees what was made.
  std::vector<Compressor> compressors;
  for (int i = 0; i < kMaxStrips; ++i) {
    compressors.emplace_back(tjInitCompress());
    if (!compressors.back()) {
      strips_usable_ = false;
      return false;
    }
  }
  try {
    workers_ = std::make_unique<WorkerGroup>(kMaxStrips - 1, "jpeg-strips");
  } catch (const std::system_error&) {
    strips_usable_ = false;
    return false;
  }
  strip_compressors_ = std::move(compressors);
  return true;
}

int FrameEncoder::EncodeWhole(const FrameImage& image, std::span<std::uint8_t> output,
                              int& length) {
  const auto worst_case = WorstCase(image.width, image.height, image.sampling);
  if (!worst_case) {
    return PICPACK_E_ARGUMENT;
  }
  // Straight into the caller's buffer when even the worst case fits: no copy. Otherwise into
  // the encoder's own worst-case buffer, copied out when the stream fits the caller's.
  unsigned char* destination = output.data();
  if (output.size() < *worst_case) {
    GrowTo(spill_, *worst_case);
    destination = spill_.data();
  }
  // On entry the capacity, on return the stream's length. TJFLAG_NOREALLOC makes the library write
  // into the given memory, which is why that must hold the worst case.
  unsigned long size = *worst_case;
  if (tjCompress2(compressor_.get(), image.pixels, image.width, image.width * kBytesPerPixel,
                  image.height, TJPF_BGRX, &destination, &size, image.sampling, image.quality,
                  kFlags) != 0) {
    return PICPACK_E_ENCODER;
  }
  if (destination != output.data()) {
    if (size > output.size()) {
      return PICPACK_E_OUTPUT_SPACE;
    }
    std::memcpy(output.data(), destination, size);
  }
  length = static_cast<int>(size);
  return 0;
}

std::optional<int> FrameEncoder::EncodeStrips(const FrameImage& image, const StripPlan& plan,
                                              std::span<std::uint8_t> output, int& length) {
  const auto strip_worst_case = WorstCase(image.width, plan.strip_rows, image.sampling);
  if (!strip_worst_case || plan.strips > kMaxStrips) {
    return std::nullopt;
  }
  const auto strips = static_cast<std::size_t>(plan.strips);
  if (strip_buffers_.size() < strips) {
    strip_buffers_.resize(strips);
  }
  // The buffers reach full size before the parts run: each part then writes its own buffer, and no
  // vector is resized under another thread.
  for (std::size_t i = 0; i < strips; ++i) {
    GrowTo(strip_buffers_[i], *strip_worst_case);
  }

  const std::size_t pitch = static_cast<std::size_t>(image.width) * kBytesPerPixel;
  std::array<bool, kMaxStrips> failed{};
  std::array<std::optional<StripStream>, kMaxStrips> streams;
  workers_->Run(plan.strips, [&](int part, int worker) {
    // For 1920 x 1080 at 4:2:0 strip_rows is 272, so the strips start at rows 0, 272, 544 and 816,
    // and the last has 264 rows.
    const int top = part * plan.strip_rows;
    const int rows = std::min(plan.strip_rows, image.height - top);
    auto& buffer = strip_buffers_[static_cast<std::size_t>(part)];
    unsigned char* destination = buffer.data();
    unsigned long size = buffer.size();
    // The buffer goes by part but the compressor by worker, so that two threads do not share a
    // compressor.
    if (tjCompress2(strip_compressors_[static_cast<std::size_t>(worker)].get(),
                    image.pixels + static_cast<std::size_t>(top) * pitch, image.width,
                    static_cast<int>(pitch), rows, TJPF_BGRX, &destination, &size, image.sampling,
                    image.quality, kFlags) != 0) {
      failed[static_cast<std::size_t>(part)] = true;
      return;
    }
    // The parsed stream points into strip_buffers_, which must stay unchanged until StitchStrips
    // has copied from it.
    streams[static_cast<std::size_t>(part)] = ReadStripStream(std::span(buffer).first(size));
  });

  std::array<StripStream, kMaxStrips> joined;
  for (std::size_t index = 0; index < strips; ++index) {
    if (failed[index]) {
      return PICPACK_E_ENCODER;
    }
    if (!streams[index]) {
      return std::nullopt;
    }
    joined[index] = *streams[index];
  }
  std::size_t joined_length = 0;
  switch (StitchStrips(std::span(joined).first(strips), image.height, plan.restart_interval, output,
                       joined_length)) {
    case StitchResult::kJoined:
      length = static_cast<int>(joined_length);
      return 0;
    case StitchResult::kNoRoom:
      return PICPACK_E_OUTPUT_SPACE;
    case StitchResult::kNotJoinable:
      break;
  }
  return std::nullopt;
}

}  // namespace velmora::platform
