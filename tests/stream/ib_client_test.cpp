// The image stream end to end on loopback: handshake, block bytes, sequence numbers, each coding
// at each position from a synthetic source, block shaping seen from the receiver, JPEG
// refinement, the acknowledgement window, pause, start failures and a broken-off send.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "JXSClientSDK/JXSClient/IBClient.h"
#include "platform/core/clock.h"
#include "platform/core/shared_library.h"
#include "tests/stream/image_peer.h"
#include "tests/stream/stream_fixtures.h"
#include "tests/support/clock_pusher.h"
#include "tools/receiver-image/block_format.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// The position value for the whole receiver screen; 1 to 4 are its quarters, row by row from the
// top left.
constexpr int kFull = 0x80;

// Writes at most count bytes as two-digit upper-case pairs with single spaces between them, the
// form the golden headers are written in. If fewer bytes arrived the text is just shorter, so the
// comparison fails without reading past the end.
std::string Hex(const std::vector<uint8_t>& bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count && i < bytes.size(); ++i) {
    char part[4];
    std::snprintf(part, sizeof part, "%02X ", bytes[i]);
    text += part;
  }
  if (!text.empty())
    text.pop_back();
  return text;
}

// Holds one client and the factory that feeds it synthetic frames. A test goes through MakeClient,
// Connect and Start in that order, then calls Settle after each change, because blocks arrive on
// other threads and counts or canvas pixels mean nothing until the stream is quiet.
class StreamTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The client goes first, while its clock and factory still exist. The factory is set through a
    // static call, so it would carry over into the next test if it were not cleared here.
    client_.reset();
    IBClient::UseFrameSourceFactory(nullptr);
  }

  void MakeClient(int source_width, int source_height) {
    factory_ = std::make_shared<SyntheticFactory>(source_width, source_height);
    IBClient::UseFrameSourceFactory(factory_);
    client_ = std::make_unique<IBClient>();
  }
  void Connect(ImagePeer& peer) {
    // The receiver has to be running before OpenConnect, which waits for the handshake the
    // receiver sends.
    peer.Run();
    client_->SetWaitHandshake(true);
    ASSERT_EQ(client_->OpenConnect("127.0.0.1", {peer.port()}), 0) << client_->GetErrorText();
  }
  int Start(int receiver_width, int receiver_height, int position, int coding) {
    // The scale is fixed at 1.0 here; the test of a picture scaled to nothing calls the client's
    // own Start for that reason.
    return client_->Start(receiver_width, receiver_height, 32, position, coding, false, 1.0f, 1, 0,
                          0);
  }
  // Waits until the receiver has every block the client numbered and the stream is quiet.
  void Settle(ImagePeer& peer, size_t at_least = 1) {
    // The count comes first: right after a change the client may not have numbered the new block
    // yet, and the settled check alone would be met by the blocks sent before it.
    ASSERT_TRUE(peer.WaitFor([&] { return peer.BlockCount() >= at_least; }))
        << "blocks: " << peer.BlockCount();
    ASSERT_TRUE(peer.WaitSettled([&] { return client_->LastSequence(); }));
  }
  std::shared_ptr<SyntheticFrameSource> Source() { return factory_->Last(); }

  // Outlives the client, whose threads read it until they end.
  platform::ManualClock clock_{true};
  std::shared_ptr<SyntheticFactory> factory_;
  std::unique_ptr<IBClient> client_;
};

// ---- connection -------------------------------------------------------------------------------

struct HandshakeCase {
  const char* name;
  bool wait;
  // The byte runs the receiver sends, in this order; an empty list keeps it silent.
  std::vector<std::vector<uint8_t>> pieces;
  bool accepted;
};

// Cuts the half-open range from `from` to `to` out of the handshake, so (0, 5) and (5, 12) join
// without a gap or a repeated byte.
std::vector<uint8_t> Handshake(size_t from, size_t to) {
  const auto bytes = receiver::HandshakeBytes();
  return {bytes.begin() + long(from), bytes.begin() + long(to)};
}

TEST_F(StreamTest, HandshakeTable) {
  // Has the form of a valid message but carries sequence 1, which must not pass for a handshake.
  const auto ack_one = receiver::AckBytes(1);
  const HandshakeCase cases[] = {
      {"Whole", true, {Handshake(0, 12)}, true},
      {"FiveThenSeven", true, {Handshake(0, 5), Handshake(5, 12)}, true},
      {"ByteByByteStart", true, {Handshake(0, 1), Handshake(1, 2), Handshake(2, 12)}, true},
      {"NonZeroSequenceRefused", true, {{ack_one.begin(), ack_one.end()}}, false},
      {"NotAwaitedPeerSilent", false, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeClient(64, 32);
    platform::ManualClock clock;
    client_->SetClock(&clock);
    ImagePeer peer(64, 32);
    peer.SetHandshakePieces(c.pieces);
    peer.Run();
    client_->SetWaitHandshake(c.wait);
    // A refused handshake ends with the connect time-out: let virtual time pass once the
    // wrong bytes are there.
    std::thread timer([&] {
      if (c.accepted)
        return;
      peer.WaitFor([&] { return peer.Connected(); });
      // The wait above is for the connection alone. This pause in real time lets the bytes arrive
      // before virtual time jumps past the limit.
      std::this_thread::sleep_for(200ms);
      clock.Advance(std::chrono::seconds(IBClient::kConnectTimeoutS + 1));
    });
    const int result = client_->OpenConnect("127.0.0.1", {peer.port()});
    // The thread uses this turn's peer and clock by reference, so it has to end before either goes
    // out of scope.
    timer.join();
    if (c.accepted) {
      EXPECT_EQ(result, 0) << client_->GetErrorText();
      EXPECT_EQ(client_->GetStatus(), 0);
    } else {
      EXPECT_EQ(result, SDK_E_HANDSHAKE_FAILED);
      EXPECT_EQ(client_->GetStatus(), IBClient::kStatusNotConnected);
    }
    // The client holds a pointer to this turn's clock, which ends with the loop body, so the
    // client has to go before it.
    client_.reset();
  }
}

struct GoldenCase {
  const char* name;
  // A source smaller than its quarter is centred in it. For 32 x 16 in the top-right quarter of
  // 128 x 64, x1 is 64 + (64 - 32) / 2 = 80, hex 50, and y1 is (32 - 16) / 2 = 8.
  int source_width, source_height, receiver_width, receiver_height, position, coding;
  // The first 34 bytes of the block, with numbers written high byte first. The check is the sum of
  // the four corners and rawlen: in the first case 64 + 32 + 127 + 63 + 8192 = 8478, hex 21 1E.
  const char* header;
};

// magic | bpp coding reserved | et | x1 y1 x2 y2 | rawlen | check | rawlen
const GoldenCase kGoldenCases[] = {
    {"LzoQuarterFour", 64, 32, 128, 64, 4, IB_CODING_LZO,
     "51 5A 45 4C 4D 49 42 20 02 00 00 00 00 00 00 40 00 20 00 7F 00 3F "
     "00 00 20 00 00 00 21 1E 00 00 20 00"},
    {"JpegFullScreen", 64, 32, 64, 32, kFull, IB_CODING_JPEG,
     "51 5A 45 4C 4D 49 42 20 04 00 00 00 00 00 00 00 00 00 00 3F 00 1F "
     "00 00 20 00 00 00 20 5E 00 00 20 00"},
    {"H264QuarterTwo", 32, 16, 128, 64, 2, IB_CODING_H264,
     "51 5A 45 4C 4D 49 42 20 07 00 00 00 00 00 00 50 00 08 00 6F 00 17 "
     "00 00 08 00 00 00 08 DE 00 00 08 00"},
};

// Compares the header as literal bytes, so a changed field order or byte order fails here even if
// the receiver's reader were changed to match. The same client is then stopped and started again
// to see its numbering restart.
TEST_F(StreamTest, FirstBlockHeaderBytesAndSequenceRestart) {
  for (const auto& c : kGoldenCases) {
    SCOPED_TRACE(c.name);
    MakeClient(c.source_width, c.source_height);
    ImagePeer peer(c.receiver_width, c.receiver_height);
    Connect(peer);
    ASSERT_EQ(Start(c.receiver_width, c.receiver_height, c.position, c.coding), 0)
        << client_->GetErrorText();
    Settle(peer);
    EXPECT_EQ(Hex(peer.FirstBlockBytes(), 34), c.header);
    Source()->Paint({{0, 0, 3, 3}}, 0x00FF00FF);
    Settle(peer, 2);
    auto blocks = peer.Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].trailer.sequence, 1u);
    EXPECT_EQ(blocks[1].trailer.sequence, 2u);
    EXPECT_EQ(blocks[0].trailer.position, c.position);
    for (const auto& b : blocks)
      EXPECT_EQ(b.outcome, receiver::BlockOutcome::kPasted) << b.error;

    // The connection outlives this Stop: the status stays 0 and the next Start runs without
    // another Connect.
    ASSERT_EQ(client_->Stop(false), 0);
    EXPECT_EQ(client_->GetStatus(), 0);
    ASSERT_EQ(Start(c.receiver_width, c.receiver_height, c.position, c.coding), 0);
    // The peer's list goes on over the restart, so the new stream's first block is its third
    // entry.
    Settle(peer, 3);
    blocks = peer.Blocks();
    EXPECT_EQ(blocks[2].trailer.sequence, 1u) << "a new start numbers from 1 again";
    EXPECT_EQ(blocks[2].outcome, receiver::BlockOutcome::kPasted) << blocks[2].error;
    client_.reset();
  }
}

// The pool is shared by all clients and lasts while at least one of them exists. The first check
// needs a process without clients, so this test makes none through the fixture and depends on
// TearDown having released those of earlier tests.
TEST_F(StreamTest, LastClientTakesThePoolWithIt) {
  EXPECT_EQ(IBClient::SharedPool(), nullptr);
  {
    IBClient first;
    GrabbrPool* pool = IBClient::SharedPool();
    ASSERT_NE(pool, nullptr);
    IBClient second;
    EXPECT_EQ(IBClient::SharedPool(), pool);
  }
  EXPECT_EQ(IBClient::SharedPool(), nullptr);
  IBClient again;
  EXPECT_NE(IBClient::SharedPool(), nullptr);
}

// ---- each coding at each position -------------------------------------------------------------

struct Placement {
  const char* name;
  int position;
  int x, y, width, height;
};

// gtest finds this overload by argument-dependent lookup and prints the name in place of the raw
// bytes of the struct.
void PrintTo(const Placement& p, std::ostream* os) {
  *os << p.name;
}

// Expected rectangles on a 1280 x 720 receiver. Delivery makes its source exactly as large as the
// rectangle, so there is no centring and x and y must equal the client's geometry.
const Placement kPlacements[] = {
    {"Full", kFull, 0, 0, 1280, 720},       {"TopLeft", 1, 0, 0, 640, 360},
    {"TopRight", 2, 640, 0, 640, 360},      {"BottomLeft", 3, 0, 360, 640, 360},
    {"BottomRight", 4, 640, 360, 640, 360},
};

struct CodingCase {
  const char* name;
  int coding;
};

void PrintTo(const CodingCase& c, std::ostream* os) {
  *os << c.name;
}

const CodingCase kCodings[] = {
    {"Lzo", IB_CODING_LZO}, {"Jpeg", IB_CODING_JPEG}, {"H264", IB_CODING_H264}};

// Runs once for each pair of coding and placement: 3 codings by 5 placements give 15 tests.
class Delivery : public StreamTest,
                 public ::testing::WithParamInterface<std::tuple<CodingCase, Placement>> {};

TEST_P(Delivery, ScreenReachesTheCanvasInsideItsPlacement) {
  const auto& [coding, p] = GetParam();
  MakeClient(p.width, p.height);
  ImagePeer peer(1280, 720);
  Connect(peer);
  ASSERT_EQ(Start(1280, 720, p.position, coding.coding), 0) << client_->GetErrorText();
  EXPECT_EQ(client_->Geometry().x, p.x);
  EXPECT_EQ(client_->Geometry().y, p.y);
  Settle(peer);
  // A change after the first (refreshed) frame: sent at the stream's own quality.
  const size_t before = peer.BlockCount();
  Source()->Paint({{p.width / 2, p.height / 2, p.width / 2 + 40, p.height / 2 + 20}}, 0x00336699);
  Settle(peer, before + 1);

  for (const auto& b : peer.Blocks())
    ASSERT_EQ(b.outcome, receiver::BlockOutcome::kPasted) << b.error;
  const auto image = SourceImage(*Source(), p.width, p.height);
  const auto canvas = peer.CanvasCopy();
  const double psnr = PsnrOnCanvas(canvas, p.x, p.y, p.width, p.height, image);
  // LZO loses nothing, so it must reach 99.0, the value the comparison gives for identical pixels.
  // The lossy codings only have to stay above a floor.
  switch (coding.coding) {
    case IB_CODING_LZO:
      EXPECT_EQ(psnr, 99.0) << "not byte-exact";
      break;
    case IB_CODING_JPEG:
      EXPECT_GE(psnr, 32.0);
      break;
    default:
      EXPECT_GE(psnr, 30.0);
  }
  EXPECT_EQ(PixelsDrawnOutside(canvas, p.x, p.y, p.width, p.height), 0);
}

INSTANTIATE_TEST_SUITE_P(CodingsAndPositions, Delivery,
                         ::testing::Combine(::testing::ValuesIn(kCodings),
                                            ::testing::ValuesIn(kPlacements)),
                         [](const auto& info) {
                           // gtest takes only letters, digits and underscores in these names, and
                           // they must be unique; joining the two names gives LzoFull or
                           // JpegTopLeft.
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

// ---- block shaping as the receiver sees it ----------------------------------------------------

// A frame of the test's own pixels handed to the capture callback.
struct InjectedFrame {
  // Grey by default, because a black frame is dropped while a window is being captured.
  InjectedFrame(int width, int height, uint8_t fill = 0x80)
      : width(width), height(height), pixels(size_t(width) * height * 4, fill) {}
  // Describes one rectangle of the frame for IBCallback. The default, block 1 of 1, is a frame
  // made of a single block. The block points at this object's own pixels, so the object must live
  // through the callback.
  IMAGE_BLOCK Block(int x1, int y1, int x2, int y2, int fsn = 1, int ftot = 1) {
    IMAGE_BLOCK b;
    b.pFrame = pixels.data();
    b.frameWidth = width;
    b.frameHeight = height;
    b.x1 = x1;
    b.y1 = y1;
    b.x2 = x2;
    b.y2 = y2;
    // Both corners belong to the rectangle, hence the + 1: 5,20 to 40,30 is 36 x 11 pixels, 1584
    // bytes.
    b.size = (x2 - x1 + 1) * (y2 - y1 + 1) * 4;
    b.fsn = uint16_t(fsn);
    b.ftot = uint16_t(ftot);
    b.outputFormat = COLOR_FORMAT_RGB32;
    return b;
  }
  int width, height;
  std::vector<uint8_t> pixels;
};

std::string RectOf(const BlockResult& b) {
  return std::to_string(b.header.x1) + "," + std::to_string(b.header.y1) + "," +
         std::to_string(b.header.x2) + "," + std::to_string(b.header.y2);
}

TEST_F(StreamTest, JpegFirstFramesWholeThenAlignedBlocks) {
  MakeClient(1280, 720);
  client_->SetClock(&clock_);  // time stands still: no refinement joins in
  ImagePeer peer(1280, 720);
  Connect(peer);
  ASSERT_EQ(Start(1280, 720, kFull, IB_CODING_JPEG), 0) << client_->GetErrorText();
  Settle(peer);  // frame 1, from Start
  InjectedFrame frame(1280, 720);
  // Frames 2 to 4 still go out whole despite their small rectangle; frame 5, the last of this
  // loop, is the first to keep to its own area.
  for (int i = 2; i <= 5; ++i)
    client_->IBCallback(frame.Block(5, 20, 40, 30));
  client_->IBCallback(frame.Block(5, 710, 40, 719));
  Settle(peer, 6);
  const auto blocks = peer.Blocks();
  ASSERT_EQ(blocks.size(), 6u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(RectOf(blocks[size_t(i)]), "0,0,1279,719") << "frame " << i + 1;
  // The columns widen to multiples of 16, from 5..40 to 0..47. The top row stays at 20 and the
  // height grows from 11 to 16 rows, ending at 35.
  EXPECT_EQ(RectOf(blocks[4]), "0,20,47,35");
  // Sixteen rows from 710 would end at 725, below the last row 719, so the block is moved up to
  // start at 704.
  EXPECT_EQ(RectOf(blocks[5]), "0,704,47,719");
}

TEST_F(StreamTest, JpegBlocksEncodedSideBySideGoOutInTheirQueuedOrder) {
  // Whole frames between small blocks: the small ones encode faster, and the ring of frames
  // wraps round several times.
  MakeClient(1280, 720);
  client_->SetClock(&clock_);  // time stands still: no refinement joins in
  ImagePeer peer(1280, 720);
  Connect(peer);
  ASSERT_EQ(Start(1280, 720, kFull, IB_CODING_JPEG), 0) << client_->GetErrorText();
  Settle(peer);  // frame 1, from Start
  InjectedFrame frame(1280, 720);
  // Uses up the opening frames, which go out whole whatever their rectangle; otherwise the first
  // small blocks below would not keep theirs.
  for (int i = 2; i <= 5; ++i)
    client_->IBCallback(frame.Block(0, 0, 1279, 719));
  Settle(peer, 5);
  const size_t before = peer.BlockCount();
  std::vector<std::string> queued;
  // Ends as the grey of block 21, the last whole frame: 16 + 8 * 21 = 184.
  uint8_t last_whole_grey = 0;
  for (int i = 0; i < 24; ++i) {
    const uint8_t grey = uint8_t(0x10 + 8 * i);
    // The same buffer is refilled without waiting for the earlier block to arrive, so the test
    // relies on IBCallback being done with the pixels when it returns.
    std::fill(frame.pixels.begin(), frame.pixels.end(), grey);
    if (i % 3 == 0)
      last_whole_grey = grey;
    // The small blocks are 32 x 16 with corners on multiples of 16, so alignment leaves them as
    // queued and the rectangles can be compared exactly; i = 23 gives 736,368,767,383.
    IMAGE_BLOCK block = i % 3 == 0 ? frame.Block(0, 0, 1279, 719)
                                   : frame.Block(32 * i, 16 * i, 32 * i + 31, 16 * i + 15);
    queued.push_back(std::to_string(block.x1) + "," + std::to_string(block.y1) + "," +
                     std::to_string(block.x2) + "," + std::to_string(block.y2));
    client_->IBCallback(block);
  }
  Settle(peer, before + queued.size());
  const auto blocks = peer.Blocks();
  ASSERT_EQ(blocks.size(), before + queued.size());
  for (size_t i = 0; i < queued.size(); ++i) {
    const BlockResult& b = blocks[before + i];
    EXPECT_EQ(RectOf(b), queued[i]) << "block " << i;
    // At i = 0 this looks at the last opening frame, which exists because at least 5 blocks have
    // settled, so the numbering is checked across that joint too.
    EXPECT_EQ(b.trailer.sequence, blocks[before + i - 1].trailer.sequence + 1) << "block " << i;
    EXPECT_EQ(b.outcome, receiver::BlockOutcome::kPasted) << b.error;
  }
  // No small block reaches the bottom-left corner: the last whole frame painted it.
  EXPECT_NEAR(peer.CanvasCopy().Pixel(0, 719).g, last_whole_grey, 2);
}

TEST_F(StreamTest, H264SendsOnlyTheFirstBlockOfAFrameAsTheWholeImage) {
  MakeClient(64, 64);
  ImagePeer peer(64, 64);
  Connect(peer);
  ASSERT_EQ(Start(64, 64, kFull, IB_CODING_H264), 0) << client_->GetErrorText();
  Settle(peer);
  InjectedFrame frame(64, 64);
  client_->IBCallback(frame.Block(0, 0, 7, 7, 1, 2));
  // Block 2 of 2 belongs to a picture already sent in full with block 1, so it must add nothing:
  // two blocks in all, counting the one from Start.
  client_->IBCallback(frame.Block(30, 30, 40, 40, 2, 2));
  Settle(peer, 2);
  const auto blocks = peer.Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(RectOf(blocks[1]), "0,0,63,63");
  EXPECT_EQ(blocks[1].outcome, receiver::BlockOutcome::kPasted) << blocks[1].error;
}

TEST_F(StreamTest, LargeLzoBlockGoesOutInStripsWithinTheLimit) {
  // A quarter of 1000 x 1000: maximum block bytes 393216; the whole 500 x 500 frame (1000000
  // bytes) is cut into 166, 166 and 168 rows.
  MakeClient(500, 500);
  ImagePeer peer(1000, 1000);
  Connect(peer);
  ASSERT_EQ(Start(1000, 1000, 1, IB_CODING_LZO), 0) << client_->GetErrorText();
  EXPECT_EQ(client_->MaxBlockBytes(), 393216);
  Settle(peer, 3);
  const auto blocks = peer.Blocks();
  ASSERT_EQ(blocks.size(), 3u);
  // 1000000 / 393216 rounded up is 3 strips. 500 / 3 gives 166 rows each, and the last strip takes
  // the 2 rows left over: 168 rows of 2000 bytes are 336000, still under the limit.
  EXPECT_EQ(RectOf(blocks[0]), "0,0,499,165");
  EXPECT_EQ(RectOf(blocks[1]), "0,166,499,331");
  EXPECT_EQ(RectOf(blocks[2]), "0,332,499,499");
  for (const auto& b : blocks)
    EXPECT_LE(b.header.rawlen, 393216u);
  const auto image = SourceImage(*Source(), 500, 500);
  EXPECT_EQ(PsnrOnCanvas(peer.CanvasCopy(), 0, 0, 500, 500, image), 99.0);
}

TEST_F(StreamTest, BlackWindowFrameIsSkipped) {
  MakeClient(64, 64);
  ImagePeer peer(64, 64);
  Connect(peer);
  // Black frames are skipped for window capture, so it has to be switched on before Start. The
  // frames come from the synthetic source, so no window with this handle is needed.
  client_->SetWindowCapture(0x1234, false);
  ASSERT_EQ(Start(64, 64, kFull, IB_CODING_LZO), 0) << client_->GetErrorText();
  Settle(peer);
  InjectedFrame black(64, 64, 0);
  // A skipped frame is reported as -10 and takes no block, so the grey frame after it must be the
  // second and last block to arrive.
  EXPECT_EQ(client_->IBCallback(black.Block(0, 0, 63, 63)), -10);
  InjectedFrame grey(64, 64);
  EXPECT_EQ(client_->IBCallback(grey.Block(0, 0, 63, 63)), 0);
  Settle(peer, 2);
  EXPECT_EQ(peer.BlockCount(), 2u);
}

TEST_F(StreamTest, BlocksStopAtTheOutputEdgeWhenFrameRowsAreWider) {
  for (const int coding : {IB_CODING_H264, IB_CODING_JPEG}) {
    SCOPED_TRACE(coding);
    // Built by hand because MakeClient has no argument for extra columns: 72 output columns and 16
    // more make buffer rows of 88 pixels.
    factory_ = std::make_shared<SyntheticFactory>(72, 32, 16);
    IBClient::UseFrameSourceFactory(factory_);
    client_ = std::make_unique<IBClient>();
    if (coding == IB_CODING_JPEG)
      client_->SetFullscreenJPEG(true);
    ImagePeer peer(256, 128);
    Connect(peer);
    ASSERT_EQ(Start(256, 128, 1, coding), 0) << client_->GetErrorText();
    EXPECT_EQ(client_->FrameBufferWidth(), 88);
    Settle(peer);
    Source()->Paint({{60, 0, 71, 31}}, 0x00FFFFFF);
    Settle(peer, 2);
    const StreamGeometry& g = client_->Geometry();
    for (const auto& b : peer.Blocks()) {
      EXPECT_EQ(b.outcome, receiver::BlockOutcome::kPasted) << b.error;
      // The picture is centred in a quarter 128 wide, so g.x is (128 - 72) / 2 = 28 and each block
      // must end at column 99. Taking the row length for the width would end it at 28 + 87 = 115.
      EXPECT_EQ(b.header.x2, g.x + 71);
    }
    const auto canvas = peer.CanvasCopy();
    EXPECT_EQ(PixelsDrawnOutside(canvas, g.x, g.y, 72, 32), 0);
    EXPECT_GE(PsnrOnCanvas(canvas, g.x, g.y, 72, 32, SourceImage(*Source(), 72, 32)), 30.0);
    client_.reset();
  }
}

TEST_F(StreamTest, BottomUpBlockIsSentWithItsRowsMirrored) {
  MakeClient(64, 768);
  ImagePeer peer(64, 768);
  Connect(peer);
  ASSERT_EQ(Start(64, 768, kFull, IB_CODING_LZO), 0) << client_->GetErrorText();
  Settle(peer);
  InjectedFrame frame(64, 768);
  IMAGE_BLOCK block = frame.Block(0, 0, 15, 15);
  block.bottomUp = 1;
  client_->IBCallback(block);
  Settle(peer, 2);
  const auto blocks = peer.Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  // In a frame 768 rows high, row y becomes 767 - y, so rows 0 to 15 go out as 752 to 767 while
  // the columns stay.
  EXPECT_EQ(RectOf(blocks[1]), "0,752,15,767");
  // The check covers the mirrored rows, not those passed in; 1024 is the raw length, 16 * 16 * 4.
  EXPECT_EQ(blocks[1].header.check, 0u + 752 + 15 + 767 + 1024);
}

TEST_F(StreamTest, TinyJpegPictureWithItsTablesFitsTheOutputBuffer) {
  // 16 x 16 pixels are 1024 raw bytes; their JPEG stream at quality 100 is larger.
  MakeClient(16, 16);
  ImagePeer peer(16, 16);
  Connect(peer);
  ASSERT_EQ(Start(16, 16, kFull, IB_CODING_JPEG), 0) << client_->GetErrorText();
  Settle(peer);
  InjectedFrame noise(16, 16);
  // The fixed seed gives the same noise in every run, so the encoded size does not vary by chance.
  std::mt19937 random(3);
  for (auto& byte : noise.pixels)
    byte = uint8_t(random());
  client_->IBCallback(noise.Block(0, 0, 15, 15));
  Settle(peer, 2);
  const auto blocks = peer.Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  // Makes sure the case is really met: the encoded stream must be longer than the raw pixels for
  // the buffer size to matter.
  EXPECT_GT(blocks[1].enclen, 1024u);
  EXPECT_EQ(blocks[1].outcome, receiver::BlockOutcome::kPasted) << blocks[1].error;
}

// ---- refinement -------------------------------------------------------------------------------

TEST_F(StreamTest, JpegAreasUnchangedForAWhileComeBackAtFullQuality) {
  constexpr int kWidth = 640, kHeight = 368;
  MakeClient(kWidth, kHeight);
  // Time moves only when the test advances it, so no area counts as long unchanged while the
  // quality before refinement is measured.
  client_->SetClock(&clock_);
  ImagePeer peer(kWidth, kHeight);
  Connect(peer);
  ASSERT_EQ(Start(kWidth, kHeight, kFull, IB_CODING_JPEG), 0) << client_->GetErrorText();
  Settle(peer);
  // Frames 2 to 5: small changes, each sent as the whole picture at quality 85.
  for (int i = 0; i < 4; ++i) {
    Source()->Paint({{i * 8, 0, i * 8 + 3, 3}}, 0x00FFFFFF);
    Settle(peer, size_t(2 + i));
  }
  auto image = SourceImage(*Source(), kWidth, kHeight);
  const double at_85 = PsnrOnCanvas(peer.CanvasCopy(), 0, 0, kWidth, kHeight, image);
  EXPECT_GE(at_85, 32.0);
  EXPECT_LT(at_85, 45.0) << "the test picture must show the difference";

  // 1.2 s later a change in the bottom rows ends a frame: everything above is refined.
  clock_.Advance(1200ms);
  const size_t before = peer.BlockCount();
  Source()->Paint({{kWidth - 4, kHeight - 4, kWidth - 1, kHeight - 1}}, 0x000000FF);
  // Two more blocks at least: the change itself and one or more refined areas.
  Settle(peer, before + 2);
  image = SourceImage(*Source(), kWidth, kHeight);
  // The bottom 16 rows hold the fresh change, which was not yet due for refinement, so they are
  // left out of the quality check.
  const int band_top = kHeight - 16;
  EXPECT_GE(PsnrOnCanvas(peer.CanvasCopy(), 0, 0, kWidth, kHeight, image, 0, band_top), 45.0);
  for (const auto& b : peer.Blocks())
    EXPECT_EQ(b.outcome, receiver::BlockOutcome::kPasted) << b.error;
}

// ---- acknowledgement window -------------------------------------------------------------------

TEST_F(StreamTest, AcknowledgementWindowHoldsTheStreamUntilTheReceiverCatchesUp) {
  MakeClient(64, 64);
  ImagePeer peer(64, 64);
  peer.SetAckMode(ImagePeer::AckMode::kHeld);
  Connect(peer);
  client_->SetAckWindow(4);
  ASSERT_EQ(Start(64, 64, kFull, IB_CODING_H264), 0) << client_->GetErrorText();
  Settle(peer);
  // With block 1 acknowledged and a window of 4, blocks 2 to 5 may go out and the sixth has to
  // wait.
  peer.Ack(1);
  ASSERT_TRUE(peer.WaitFor([&] { return client_->LastAcknowledged() == 1; }));

  // Frames 2 to 8 from another thread: the capture side waits while the window is full.
  std::thread painter([&] {
    for (int i = 0; i < 7; ++i)
      Source()->Paint({{i, i, i + 8, i + 8}}, 0x00102030u * uint32_t(i + 1));
  });
  ASSERT_TRUE(peer.WaitFor([&] { return peer.BlockCount() >= 5; }));
  // Waits in real time so that a sixth block, if the window let one through, would have arrived
  // before the count is checked.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(peer.BlockCount(), 5u) << "block 5 leaves four unacknowledged: the window is full";

  const auto acked = std::chrono::steady_clock::now();
  // Moves the window on by one: 6 - 2 = 4 blocks are open again, so just one more gets out.
  peer.Ack(2);
  ASSERT_TRUE(peer.WaitFor([&] { return peer.BlockCount() >= 6; }));
  EXPECT_LT(std::chrono::steady_clock::now() - acked, 600ms)
      << "went on because of the acknowledgement, not the wait's end";

  // An acknowledgement ahead of what was sent is the receiver's error and is not taken.
  peer.Ack(1000);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(client_->LastAcknowledged(), 2u);
  // A lower one is taken as it is.
  peer.Ack(1);
  ASSERT_TRUE(peer.WaitFor([&] { return client_->LastAcknowledged() == 1; }));

  peer.SetAckMode(ImagePeer::AckMode::kEachBlock);
  // Covers the blocks that arrived while acknowledgements were held back. The painter can then go
  // on, and later blocks are acknowledged as they come.
  peer.Ack(client_->LastSequence());
  painter.join();
  Settle(peer, 8);
  EXPECT_EQ(peer.BlockCount(), 8u);
}

// ---- pause ------------------------------------------------------------------------------------

TEST_F(StreamTest, PauseDropsChangesAndRefreshSendsOneFrame) {
  MakeClient(64, 64);
  ImagePeer peer(64, 64);
  Connect(peer);
  EXPECT_EQ(client_->Pause(), 0) << "a stopped stream has nothing to pause";
  ASSERT_EQ(Start(64, 64, kFull, IB_CODING_LZO), 0) << client_->GetErrorText();
  Settle(peer);
  ASSERT_EQ(client_->Pause(), 0);
  EXPECT_EQ(client_->GetStatus(), 2);
  Source()->Paint({{0, 0, 9, 9}}, 0x00FFFFFF);
  // Nothing signals a dropped change, so the test allows time for a wrongly sent block to arrive.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(peer.BlockCount(), 1u);
  // Works while paused, and its frame carries the change that was dropped, so the canvas must
  // match the source exactly afterwards.
  client_->RefreshScreenImage();
  Settle(peer, 2);
  EXPECT_EQ(peer.BlockCount(), 2u);
  const auto image = SourceImage(*Source(), 64, 64);
  EXPECT_EQ(PsnrOnCanvas(peer.CanvasCopy(), 0, 0, 64, 64, image), 99.0);
}

// ---- start failures ---------------------------------------------------------------------------

class NoSourceFactory : public FrameSourceFactory {
 public:
  // Returning no source drives Start into its capture error without any real capture having to
  // fail.
  std::shared_ptr<CFrameBufferBase> CreateCapture() override { return nullptr; }
};

TEST_F(StreamTest, FailedStartsLeaveNothingRunningAndAGoodStartStillWorks) {
  MakeClient(64, 64);
  ImagePeer peer(64, 64);
  Connect(peer);
  const auto folder = platform::ProgramFolder();

  // One call prepares both failures, the first path for JPEG and the second for H.264. The client
  // and its connection stay the same throughout, so each failed Start has to return to status 0
  // for the next to be a fair trial.
  client_->SetEncoderPlugins(folder / "libFakePicPackNoEncode.so", folder / "libNoSuchAvc.so");
  EXPECT_EQ(Start(64, 64, kFull, IB_CODING_JPEG), SDK_E_JPEG_LIBRARY);
  EXPECT_EQ(client_->GetStatus(), 0);
  EXPECT_EQ(Start(64, 64, kFull, IB_CODING_H264), SDK_E_H264_LIBRARY);
  EXPECT_EQ(client_->GetStatus(), 0);
  // Must come before the last Start, which uses JPEG and would otherwise fail on the library
  // again.
  client_->SetEncoderPlugins(folder / "libPicPack.so", folder / "libAvcPack.so");

  // A picture scaled down to nothing.
  EXPECT_EQ(client_->Start(64, 64, 32, kFull, IB_CODING_LZO, false, 0.01f, 1, 0, 0),
            SDK_E_CAPTURE_OPEN);
  EXPECT_EQ(client_->GetStatus(), 0);

  EXPECT_EQ(Start(64, 64, kFull, IB_CODING_JPEG), 0) << client_->GetErrorText();
  Settle(peer);
  EXPECT_EQ(peer.Blocks()[0].outcome, receiver::BlockOutcome::kPasted);
}

TEST_F(StreamTest, CaptureThatCannotBeMadeGivesTheOpenError) {
  // The fixture's own factory_ stays empty here, so Source() cannot be used in this test.
  IBClient::UseFrameSourceFactory(std::make_shared<NoSourceFactory>());
  client_ = std::make_unique<IBClient>();
  ImagePeer peer(64, 64);
  Connect(peer);
  EXPECT_EQ(Start(64, 64, kFull, IB_CODING_LZO), SDK_E_CAPTURE_OPEN);
  EXPECT_EQ(client_->GetStatus(), 0);
}

// ---- a send that breaks off -------------------------------------------------------------------

TEST_F(StreamTest, BlockCutOffMidwayClosesTheConnection) {
  MakeClient(1280, 720);
  client_->SetClock(&clock_);
  ImagePeer peer(1280, 720);
  // The receiver connects but takes no block data, so what the client sends piles up in the socket
  // buffers.
  peer.SetReading(false);
  Connect(peer);
  ASSERT_EQ(Start(1280, 720, kFull, IB_CODING_LZO), 0) << client_->GetErrorText();

  // Noise does not compress: the socket buffers fill and a strip is left half sent.
  InjectedFrame noise(1280, 720);
  std::mt19937 random(7);
  for (auto& byte : noise.pixels)
    byte = uint8_t(random());
  // IBCallback can wait behind the stalled send, so it runs on its own thread while this one
  // watches the connection and keeps the clock moving.
  std::thread capture([&] {
    for (int i = 0; i < 3; ++i)
      client_->IBCallback(noise.Block(0, 0, 1279, 719));
  });
  ASSERT_TRUE(peer.WaitFor([&] { return client_->LastSequence() >= 4; }));
  {
    // The stalled send measures its limit from whenever it began: keep time moving until it ends.
    ClockPusher push(clock_, std::chrono::milliseconds(IBClient::kSendLimitMs / 4));
    EXPECT_TRUE(peer.WaitFor([&] { return !client_->IsConnected(); }))
        << "a stream with half a block on the wire cannot go on";
  }
  // Returns only if closing the connection also releases a caller waiting in IBCallback.
  capture.join();
  EXPECT_EQ(client_->GetStatus(), IBClient::kStatusNotConnected);
}

}  // namespace
}  // namespace velmora::testing
