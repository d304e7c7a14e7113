/*
 * Decodes single picture blocks, packed with LZO, JPEG or H.264, into 4-byte B, G, R, unused
 * pixels without row padding. Each Decode checks that the data yields exactly the size the caller
 * states, and returns false with a text in `error` otherwise. JPEG blocks with several restart
 * segments may be split into bands for a worker group, with DecodeWhole as the path for all
 * others. The decoders keep buffers and library state between calls, and the H.264 one also needs
 * its blocks in stream order, since pictures may build on earlier ones.
 */
#include "tools/receiver-image/block_decoders.h"

#include <turbojpeg.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "platform/lzo/lzo1x.h"

namespace velmora::receiver {
namespace {

std::uint8_t Clip(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Takes 32 and 24 bits per pixel as B, G, R bytes; any other depth is read as 16-bit 5-6-5, low
// byte first. `raw` must hold `pixels` whole pixels.
void RawToBgrx(const std::uint8_t* raw, int bpp, std::size_t pixels, std::uint8_t* bgrx) {
  for (std::size_t i = 0; i < pixels; ++i, bgrx += 4) {
    if (bpp == 32) {
      std::memcpy(bgrx, raw + i * 4, 3);
    } else if (bpp == 24) {
      std::memcpy(bgrx, raw + i * 3, 3);
    } else {
      const unsigned word = raw[i * 2] | raw[i * 2 + 1] << 8;
      const unsigned r = word >> 11 & 0x1F, g = word >> 5 & 0x3F, b = word & 0x1F;
      // The top bits are repeated below, so that the full range is reached: 31 becomes 248 | 7 =
      // 255, where a plain shift would stop at 248. 16 becomes 128 | 4 = 132, and 0 stays 0.
      bgrx[0] = static_cast<std::uint8_t>(b << 3 | b >> 2);
      bgrx[1] = static_cast<std::uint8_t>(g << 2 | g >> 4);
      bgrx[2] = static_cast<std::uint8_t>(r << 3 | r >> 2);
    }
    bgrx[3] = 0;
  }
}

// Planar 4:2:0 to B, G, R, unused with BT.601 coefficients, studio or full range.
void I420ToBgrx(const AVFrame& frame, bool full_range, std::uint8_t* bgrx) {
  for (int row = 0; row < frame.height; ++row) {
    // linesize may be larger than the width because of padding, so each row starts from it and not
    // from the width.
    const std::uint8_t* y = frame.data[0] + static_cast<long>(row) * frame.linesize[0];
    // Each chroma sample serves a 2x2 group of pixels: rows 0 and 1 both read chroma row 0,
    // columns 0 and 1 chroma column 0.
    const std::uint8_t* u = frame.data[1] + static_cast<long>(row / 2) * frame.linesize[1];
    const std::uint8_t* v = frame.data[2] + static_cast<long>(row / 2) * frame.linesize[2];
    std::uint8_t* out = bgrx + static_cast<std::size_t>(row) * frame.width * 4;
    for (int column = 0; column < frame.width; ++column, out += 4) {
      const int d = u[column / 2] - 128;
      const int e = v[column / 2] - 128;
      if (full_range) {
        // The factors are scaled by 256; adding 128 before the shift by 8 rounds to nearest. With
        // no chroma, 255 gives (65280 + 128) >> 8 = 255.
        const int c = y[column] * 256;
        out[0] = Clip((c + 454 * d + 128) >> 8);
        out[1] = Clip((c - 88 * d - 183 * e + 128) >> 8);
        out[2] = Clip((c + 359 * e + 128) >> 8);
      } else {
        // Studio range puts black at 16 and white at 235: 298 * 219 = 65262, and (65262 + 128) >>
        // 8 = 255. A value below 16 goes negative and is clipped to 0.
        const int c = 298 * (y[column] - 16);
        out[0] = Clip((c + 516 * d + 128) >> 8);
        out[1] = Clip((c - 100 * d - 208 * e + 128) >> 8);
        out[2] = Clip((c + 409 * e + 128) >> 8);
      }
      out[3] = 0;
    }
  }
}

}  // namespace

bool LzoBlockDecoder::Decode(std::span<const std::uint8_t> data, int bpp, int width, int height,
                             std::vector<std::uint8_t>& bgrx, std::string& error) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  // A block of 64x32 at 24 bits must give 2048 * 24 / 8 = 6144 bytes.
  const std::size_t expected = pixels * static_cast<std::size_t>(bpp) / 8;
  // The buffer has exactly the expected size, so data that unpacks to more makes the decompressor
  // fail.
  raw_.resize(expected);
  const auto written = platform::Lzo1xDecompress(data, raw_);
  if (!written) {
    error =
        "LZO data is corrupt or decompresses to more than " + std::to_string(expected) + " bytes";
    return false;
  }
  // resize keeps old bytes, so after a short result the tail could still show an earlier block.
  if (*written != expected) {
    error = "LZO data decompresses to " + std::to_string(*written) + " bytes, expected " +
            std::to_string(expected);
    return false;
  }
  bgrx.resize(pixels * 4);
  RawToBgrx(raw_.data(), bpp, pixels, bgrx.data());
  return true;
}

void JpegBlockDecoder::LibraryHandle::operator()(void* handle) const {
  tjDestroy(handle);
}

JpegBlockDecoder::JpegBlockDecoder(int threads)
    : decompressor_(tjInitDecompress()), threads_(std::max(threads, 1)) {}

JpegBlockDecoder::~JpegBlockDecoder() = default;

bool JpegBlockDecoder::Decode(std::span<const std::uint8_t> data, int width, int height,
                              std::vector<std::uint8_t>& bgrx, std::string& error) {
  if (!decompressor_) {
    error = "JPEG decoder not available";
    return false;
  }
  int jpeg_width = 0, jpeg_height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(decompressor_.get(), data.data(), data.size(), &jpeg_width, &jpeg_height,
                          &subsampling, &colourspace) != 0) {
    error = std::string("JPEG header unreadable: ") + tjGetErrorStr2(decompressor_.get());
    return false;
  }
  // tjDecompress2 may scale a picture to fit the size it is given, so a mismatch has to be caught
  // here. DecodeSegments relies on this check too, as it places rows in a buffer of the block's
  // size.
  if (jpeg_width != width || jpeg_height != height) {
    error = "JPEG is " + std::to_string(jpeg_width) + "x" + std::to_string(jpeg_height) +
            ", block is " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  bgrx.resize(static_cast<std::size_t>(width) * height * 4);
  if (threads_ > 1) {
    // StartWorkers comes last in the condition, so threads are started only once a picture really
    // has more than one segment. If any part fails, the picture is decoded whole on this thread.
    if (const auto segments = FindRestartSegments(data);
        segments && segments->data.size() > 1 && StartWorkers()) {
      return DecodeSegments(data, *segments, width, bgrx, error);
    }
  }
  return DecodeWhole(data, width, height, bgrx, error);
}

bool JpegBlockDecoder::DecodeWhole(std::span<const std::uint8_t> data, int width, int height,
                                   std::vector<std::uint8_t>& bgrx, std::string& error) {
  if (tjDecompress2(decompressor_.get(), data.data(), data.size(), bgrx.data(), width, width * 4,
                    height, TJPF_BGRX, 0) != 0) {
    error = std::string("JPEG data corrupt: ") + tjGetErrorStr2(decompressor_.get());
    return false;
  }
  return true;
}

bool JpegBlockDecoder::DecodeSegments(std::span<const std::uint8_t> data,
                                      const RestartSegments& segments, int width,
                                      std::vector<std::uint8_t>& bgrx, std::string& error) {
  const std::size_t pitch = static_cast<std::size_t>(width) * 4;
  // One byte per band and not vector<bool>, whose packed bits would let threads writing
  // neighbouring flags disturb each other.
  std::vector<std::uint8_t> failed(segments.data.size());
  std::vector<std::string> errors(segments.data.size());
  workers_->Run(static_cast<int>(segments.data.size()), [&](int part, int worker) {
    const auto index = static_cast<std::size_t>(part);
    const bool first = index == 0, last = index + 1 == segments.data.size();
    // Each band writes its rows but the first, which the band above gives with the right chroma,
    // and the next band's first row.
    JpegRows rows;
    // With three bands of 16 rows, the first keeps 17 and writes rows 0 to 16, the second skips
    // row 16 and writes 17 to 32, the last writes 33 to 47. No row has two writers, so the threads
    // share bgrx without a lock.
    rows.skip = first ? 0 : 1;
    rows.keep = segments.Rows(index) - rows.skip + (last ? 0 : 1);
    rows.destination =
        bgrx.data() + static_cast<std::size_t>(segments.TopRow(index) + rows.skip) * pitch;
    rows.pitch = pitch;
    rows.to_the_end = last;
    try {
      // Decoder and JPEG buffer belong to the worker, not to the band: a worker reuses them for
      // its next band, and no two threads touch the same ones. Worker numbers must stay below
      // threads_.
      auto& jpeg = band_jpegs_[static_cast<std::size_t>(worker)];
      BuildSegmentJpeg(data, segments, index, jpeg);
      failed[index] = !band_decoders_[static_cast<std::size_t>(worker)].Decode(jpeg, width, rows,
                                                                               errors[index]);
    } catch (const std::bad_alloc&) {
      // Running out of memory becomes the failure of this band, and the other bands still finish.
      failed[index] = true;
      errors[index] = "out of memory";
    }
  });
  // Read in band order after Run, so the lowest failing band is reported, whichever thread failed
  // first. Rows of the good bands are already in bgrx by then.
  for (std::size_t i = 0; i < failed.size(); ++i) {
    if (failed[i]) {
      error = "JPEG data corrupt in restart interval " + std::to_string(i) + ": " + errors[i];
      return false;
    }
  }
  return true;
}

bool JpegBlockDecoder::StartWorkers() {
  if (!workers_ && workers_usable_) {
    try {
      // The group is asked for threads_ - 1 threads, while decoders and buffers get threads_
      // slots, one for each worker number from 0 to threads_ - 1.
      workers_ = std::make_unique<platform::WorkerGroup>(threads_ - 1, "rx-jpeg-bands");
      band_decoders_.resize(static_cast<std::size_t>(threads_));
      band_jpegs_.resize(static_cast<std::size_t>(threads_));
    } catch (const std::system_error&) {
      // A failed thread start is remembered: later pictures go straight to DecodeWhole and do not
      // try again.
      workers_usable_ = false;
    }
  }
  return workers_ != nullptr;
}

// The constructor reports no error. Whatever could not be made stays null, and Decode turns that
// into "not available".
H264BlockDecoder::H264BlockDecoder() {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) {
    return;
  }
  context_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!context_ || !frame_ || !packet_) {
    return;
  }
  // One picture in, one picture out: no frame threads holding pictures back.
  context_->thread_count = 1;
  context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (avcodec_open2(context_, codec, nullptr) < 0) {
    // avcodec_free_context also sets the pointer to null, which is how Decode learns that the
    // codec did not open.
    avcodec_free_context(&context_);
  }
}

H264BlockDecoder::~H264BlockDecoder() {
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

bool H264BlockDecoder::Decode(std::span<const std::uint8_t> data, int width, int height,
                              std::vector<std::uint8_t>& bgrx, std::string& error) {
  if (!context_ || !frame_ || !packet_) {
    error = "H.264 decoder not available";
    return false;
  }
  // The parser reads ahead of the data: the packet needs zeroed padding behind it.
  padded_.assign(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  std::copy(data.begin(), data.end(), padded_.begin());
  // The packet only borrows padded_ and has no reference-counted buffer, so the library copies
  // what it needs to keep, and av_packet_unref clears the fields without freeing the vector.
  packet_->data = padded_.data();
  packet_->size = static_cast<int>(data.size());
  const int sent = avcodec_send_packet(context_, packet_);
  av_packet_unref(packet_);
  if (sent < 0) {
    error = "H.264 data rejected by the decoder (" + std::to_string(sent) + ")";
    return false;
  }
  // One packet is expected to give one picture at once; a decoder that asks for more data returns
  // a negative code and the block fails.
  const int received = avcodec_receive_frame(context_, frame_);
  if (received < 0) {
    error = "H.264 data gave no picture (" + std::to_string(received) + ")";
    return false;
  }
  // Full range may be told by the older YUVJ420P format or by the frame's colour range; either one
  // is enough.
  const bool full_range =
      frame_->format == AV_PIX_FMT_YUVJ420P || frame_->color_range == AVCOL_RANGE_JPEG;
  bool ok = true;
  if (frame_->format != AV_PIX_FMT_YUV420P && frame_->format != AV_PIX_FMT_YUVJ420P) {
    error = "H.264 picture in an unsupported pixel format " + std::to_string(frame_->format);
    ok = false;
  } else if (frame_->width != width || frame_->height != height) {
    // I420ToBgrx writes as many pixels as the frame has, while bgrx is sized for the block, so a
    // larger picture would run past its end.
    error = "H.264 picture is " + std::to_string(frame_->width) + "x" +
            std::to_string(frame_->height) + ", block is " + std::to_string(width) + "x" +
            std::to_string(height);
    ok = false;
  } else {
    bgrx.resize(static_cast<std::size_t>(width) * height * 4);
    I420ToBgrx(*frame_, full_range, bgrx.data());
  }
  // Reached on the error branches as well, so that the frame's buffers go back before the next
  // block.
  av_frame_unref(frame_);
  return ok;
}

}  // namespace velmora::receiver
