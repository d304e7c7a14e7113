/*
 * Supplies the stream tests with sources that already hold a fixed picture and measures how that
 * picture arrives on the canvas. SyntheticFactory paints a source, remembers it and hands it out,
 * so a test can fetch the same source through Last and turn it into bytes with SourceImage. Those
 * bytes are the reference for PsnrOnCanvas, and PixelsDrawnOutside checks the area around the
 * picture.
 */
#include "tests/stream/stream_fixtures.h"

#include "tests/codec/test_images.h"

namespace velmora::testing {

namespace {

class WideRowsSource : public SyntheticFrameSource {
 public:
  WideRowsSource(int width, int height, int extra)
      : SyntheticFrameSource(width, height), extra_(extra) {}
  void GetFrameBufSize(int& row_pixels, int& rows) override {
    SyntheticFrameSource::GetFrameBufSize(row_pixels, rows);
    // Only the row length grows: a width of 1280 with 16 extra reports rows of 1296 pixels, and
    // the row count is unchanged.
    row_pixels += extra_;
  }

 private:
  int extra_;
};

}  // namespace

std::shared_ptr<CFrameBufferBase> SyntheticFactory::CreateCapture() {
  auto source = std::make_shared<WideRowsSource>(width_, height_, extra_row_pixels_);
  PaintTestPicture(*source, width_, height_);
  // The source is painted before it is published here, so Last returns either null or a finished
  // picture.
  std::lock_guard lock(mutex_);
  last_ = source;
  return source;
}

std::shared_ptr<SyntheticFrameSource> SyntheticFactory::Last() {
  std::lock_guard lock(mutex_);
  return last_;
}

void PaintTestPicture(SyntheticFrameSource& source, int width, int height) {
  constexpr int kCellWidth = 8;
  constexpr int kCellHeight = 4;
  for (int y = 0; y < height; y += kCellHeight) {
    for (int x = 0; x < width; x += kCellWidth) {
      // The channels stay below 256, so the shifts below cannot overlap: blue runs from 40 to at
      // most 189, for example 115 at x = 640 of 1280.
      const uint32_t b = uint32_t(40 + x * 150 / width);
      const uint32_t g = uint32_t(60 + y * 150 / height);
      const uint32_t r = uint32_t(90 + (x + y) * 100 / (width + height));
      source.Paint({{x, y, x + kCellWidth - 1, y + kCellHeight - 1}}, b | g << 8 | r << 16);
    }
  }
  // A window: white with rows of dark marks, like text.
  const int wx = width / 8, wy = height / 6, ww = width / 2, wh = height / 2;
  source.Paint({{wx, wy, wx + ww - 1, wy + wh - 1}}, 0x00F0F0F0);
  source.Paint({{wx, wy, wx + ww - 1, wy + 11}}, 0x00804020);
  for (int line = wy + 20; line + 6 < wy + wh; line += 12) {
    // Marks are 5, 6 or 7 pixels wide in steps of 9, which leaves gaps of 2 to 4 pixels.
    for (int mark = wx + 6; mark + 5 < wx + ww; mark += 9)
      source.Paint({{mark, line, mark + 4 + (mark / 9) % 3, line + 6}}, 0x00202020);
  }
}

std::vector<uint8_t> SourceImage(const SyntheticFrameSource& source, int width, int height) {
  std::vector<uint8_t> image(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = source.SourcePixel(x, y);
      uint8_t* out = &image[(size_t(y) * width + x) * 4];
      out[0] = uint8_t(p);
      out[1] = uint8_t(p >> 8);
      out[2] = uint8_t(p >> 16);
      out[3] = 0;
    }
  }
  return image;
}

double PsnrOnCanvas(const receiver::Canvas& canvas, int x, int y, int width, int height,
                    const std::vector<uint8_t>& image, int row_begin, int row_end) {
  if (row_end < 0)
    row_end = height;
  // Canvas and image have different row lengths, and row_begin counts from the image's top: with y
  // = 360 and row_begin = 16, canvas row 376 is compared with image row 16.
  const uint8_t* on_canvas = canvas.data() + (size_t(y + row_begin) * canvas.width() + x) * 4;
  return Psnr(on_canvas, canvas.width() * 4, image.data() + size_t(row_begin) * width * 4,
              width * 4, width, row_end - row_begin);
}

int PixelsDrawnOutside(const receiver::Canvas& canvas, int x, int y, int width, int height) {
  int drawn = 0;
  for (int cy = 0; cy < canvas.height(); ++cy) {
    for (int cx = 0; cx < canvas.width(); ++cx) {
      const bool inside = cx >= x && cx < x + width && cy >= y && cy < y + height;
      const auto p = canvas.Pixel(cx, cy);
      drawn += !inside && (p.b || p.g || p.r);
    }
  }
  return drawn;
}

}  // namespace velmora::testing
