// JPEG streams with restart markers, decoded band by band on the decoder's threads: the same
// pixels and the same verdict on damaged data as decoding in one piece, and a stream whose markers
// do not add up is decoded in one piece.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <string>

#include "tests/codec/jpeg_helpers.h"
#include "tests/codec/test_images.h"
#include "tools/receiver-image/block_decoders.h"

namespace velmora::receiver {
namespace {

// A stream from the library itself with a restart marker every `restart` (MCU rows, or MCUs with
// a "B" behind the number).
std::vector<std::uint8_t> RestartJpeg(int width, int height, int sampling,
                                      const std::string& restart) {
  testing::ScopedEnvironment environment("TJ_RESTART", restart);
  const auto image = testing::MakeDesktopImage(width, height);
  return testing::CompressBgrx(image.data(), width, height, sampling);
}

struct Outcome {
  bool ok = false;
  std::vector<std::uint8_t> pixels;
  std::string error;
};

Outcome Decode(JpegBlockDecoder& decoder, std::span<const std::uint8_t> jpeg, int width,
               int height) {
  Outcome outcome;
  outcome.ok = decoder.Decode(jpeg, width, height, outcome.pixels, outcome.error);
  if (!outcome.ok) {
    outcome.pixels.clear();
  }
  return outcome;
}

std::vector<std::size_t> RestartMarkerOffsets(std::span<const std::uint8_t> jpeg) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7) {
      offsets.push_back(i);
    }
  }
  return offsets;
}

TEST(JpegBandsTest, BandsDecodedSideBySideGiveThePixelsOfOnePiece) {
  struct Case {
    int width, height, sampling;
    const char* restart;
    std::size_t bands;
  };
  const Case cases[] = {
      {1920, 1080, TJSAMP_420, "17", 4}, {1280, 720, TJSAMP_420, "12", 4},
      {1000, 300, TJSAMP_420, "5", 4},   {17, 33, TJSAMP_420, "1", 3},
      {333, 97, TJSAMP_422, "4", 4},     {333, 97, TJSAMP_444, "3", 5},
      {64, 64, TJSAMP_GRAY, "2", 4},
  };
  JpegBlockDecoder parallel, serial(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " sampling " << c.sampling);
    const auto jpeg = RestartJpeg(c.width, c.height, c.sampling, c.restart);
    const auto bands = FindRestartSegments(jpeg);
    ASSERT_TRUE(bands);
    EXPECT_EQ(bands->data.size(), c.bands);

    const Outcome one_piece = Decode(serial, jpeg, c.width, c.height);
    ASSERT_TRUE(one_piece.ok) << one_piece.error;
    const Outcome side_by_side = Decode(parallel, jpeg, c.width, c.height);
    ASSERT_TRUE(side_by_side.ok) << side_by_side.error;
    EXPECT_TRUE(side_by_side.pixels == one_piece.pixels);
  }
}

using Spoil = void (*)(std::vector<std::uint8_t>&);

void DropSecondRestart(std::vector<std::uint8_t>& jpeg) {
  const auto at = RestartMarkerOffsets(jpeg).at(1);
  jpeg.erase(jpeg.begin() + static_cast<long>(at), jpeg.begin() + static_cast<long>(at) + 2);
}

void RenumberSecondRestart(std::vector<std::uint8_t>& jpeg) {
  jpeg[RestartMarkerOffsets(jpeg).at(1) + 1] = 0xD5;
}

void AddRestartBeforeTheEnd(std::vector<std::uint8_t>& jpeg) {
  const auto last = RestartMarkerOffsets(jpeg).back();
  const auto next = static_cast<std::uint8_t>(0xD0 + (jpeg[last + 1] - 0xD0 + 1) % 8);
  jpeg.insert(jpeg.end() - 2, {0xFF, next});
}

void DoubleTheInterval(std::vector<std::uint8_t>& jpeg) {
  for (std::size_t i = 0; i + 5 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDD) {
      const int interval = (jpeg[i + 4] << 8 | jpeg[i + 5]) * 2;
      jpeg[i + 4] = static_cast<std::uint8_t>(interval >> 8);
      jpeg[i + 5] = static_cast<std::uint8_t>(interval);
      return;
    }
  }
  FAIL() << "no restart interval";
}

void CutInTheThirdBand(std::vector<std::uint8_t>& jpeg) {
  jpeg.resize(RestartMarkerOffsets(jpeg).at(1) + 40);
}

void ReplaceTheEndByAnotherMarker(std::vector<std::uint8_t>& jpeg) {
  jpeg[jpeg.size() - 1] = 0xDA;
}

TEST(JpegBandsTest, RestartMarkersThatDoNotAddUpAreNotCutAlong) {
  const int width = 64, height = 64;  // four bands of one MCU row
  const struct {
    const char* name;
    Spoil spoil;
  } cases[] = {
      {"missing marker", DropSecondRestart},
      {"misnumbered marker", RenumberSecondRestart},
      {"one band too many", AddRestartBeforeTheEnd},
      {"interval of two rows", DoubleTheInterval},
      {"cut short", CutInTheThirdBand},
      {"no end of image", ReplaceTheEndByAnotherMarker},
  };
  JpegBlockDecoder parallel, serial(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto jpeg = RestartJpeg(width, height, TJSAMP_420, "1");
    ASSERT_TRUE(FindRestartSegments(jpeg));
    c.spoil(jpeg);
    EXPECT_FALSE(FindRestartSegments(jpeg));
    // Decoded in one piece: the library's own verdict (an error, or for a needless last marker
    // the image), the same as the one-thread decoder's.
    const Outcome expected = Decode(serial, jpeg, width, height);
    const Outcome outcome = Decode(parallel, jpeg, width, height);
    EXPECT_EQ(outcome.ok, expected.ok);
    EXPECT_TRUE(outcome.pixels == expected.pixels);
  }
  // An interval that ends inside an MCU row: decoded in one piece.
  const auto mid_row = RestartJpeg(width, height, TJSAMP_420, "3B");
  EXPECT_FALSE(FindRestartSegments(mid_row));
  const Outcome outcome = Decode(parallel, mid_row, width, height);
  EXPECT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(outcome.pixels == Decode(serial, mid_row, width, height).pixels);
}

TEST(JpegBandsTest, DamagedStreamsFareAsInOnePiece) {
  const int width = 48, height = 64;
  const auto jpeg = RestartJpeg(width, height, TJSAMP_420, "1");
  JpegBlockDecoder parallel, serial(1);
  // Every prefix is refused; with any one byte flipped, the verdict and the pixels are those of
  // the one-thread decoder (a corrupt band is an error, warnings included).
  for (std::size_t length = 0; length < jpeg.size(); ++length) {
    const auto cut = std::span(jpeg).first(length);
    ASSERT_FALSE(Decode(parallel, cut, width, height).ok) << length;
  }
  for (std::size_t at = 2; at < jpeg.size(); ++at) {
    auto damaged = jpeg;
    damaged[at] ^= 0x5A;
    const Outcome outcome = Decode(parallel, damaged, width, height);
    const Outcome expected = Decode(serial, damaged, width, height);
    EXPECT_EQ(outcome.ok, expected.ok) << "byte " << at << ": " << outcome.error;
    EXPECT_TRUE(outcome.pixels == expected.pixels) << "byte " << at;
  }
}

}  // namespace
}  // namespace velmora::receiver
