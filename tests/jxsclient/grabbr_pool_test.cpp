// Call sequences of the capture pool with two clients against recording fake sources: who gets
// which block, shared sources, pause, refresh and stop rules, live settings and error codes.
#include "JXSClientSDK/JXSClient/GrabbrPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A frame source that records what the pool asks of it and delivers blocks when told.
class FakeSource : public CFrameBufferBase {
 public:
  explicit FakeSource(std::string kind, std::string path = {})
      : kind(std::move(kind)), path(std::move(path)) {}

  void SetScreenCapture(int s) override { screen = s; }
  void SetRectDist(int d) override {
    rect_dist = d;
    ++rect_dist_calls;
  }
  // Keeps the callback and its user pointer so that Deliver can play the capture thread later. The
  // call is recorded even when open_result makes it fail, and the size is kept for GetFrameBufSize
  // to hand back.
  int Open(CaptureCallback cb, void* user, int w, int h) override {
    ++opens;
    callback = cb;
    user_data = user;
    width = w;
    height = h;
    return open_result;
  }
  bool Start() override {
    ++starts;
    running = true;
    return start_result;
  }
  void Pause() override { ++pauses; }
  void RefreshScreen() override { ++refreshes; }
  void Close() override {
    ++closes;
    running = false;
  }
  void GetFrameBufSize(int& w, int& h) override {
    w = width;
    h = height;
  }

  // Calls the pool's callback directly on the test's thread, so all recording is done when this
  // returns and no waiting is needed. Open must have run first, because callback is null until
  // then. The block lives on this stack frame, so a receiver may use it only during the call.
  void Deliver(bool refresh, int fsn = 1, int ftot = 1) {
    IMAGE_BLOCK block;
    block.refresh = refresh ? 1 : 0;
    block.fsn = uint16_t(fsn);
    block.ftot = uint16_t(ftot);
    callback(&block, user_data);
  }

  std::string kind;
  std::string path;
  // The -1 start values tell a setting that never arrived from one that arrived as 0, which the
  // live settings test relies on when it expects screen to be 0.
  int screen = -1, rect_dist = -1, rect_dist_calls = 0;
  int opens = 0, starts = 0, pauses = 0, refreshes = 0, closes = 0;
  int width = 0, height = 0;
  bool running = false;
  int open_result = 0;
  bool start_result = true;
  CaptureCallback callback = nullptr;
  void* user_data = nullptr;
};

// Every source made is also held in `made`, so a test can still read the counters of a source
// after the pool has let go of it.
class FakeFactory : public FrameSourceFactory {
 public:
  std::shared_ptr<CFrameBufferBase> CreateCapture() override {
    if (fail)
      return nullptr;
    auto s = std::make_shared<FakeSource>("capture");
    // Copied at creation, so a test must set the factory's open_result before the pool's Open;
    // changing it later does not reach sources already made. Still image sources keep the default
    // of 0.
    s->open_result = open_result;
    made.push_back(s);
    return s;
  }
  std::shared_ptr<CFrameBufferBase> CreateStillImage(const std::string& path) override {
    if (fail)
      return nullptr;
    auto s = std::make_shared<FakeSource>("still", path);
    made.push_back(s);
    return s;
  }
  std::vector<std::shared_ptr<FakeSource>> made;
  bool fail = false;
  int open_result = 0;
};

struct Client {
  std::vector<int> refresh_flags;  // one entry per block received
};

unsigned long ClientCallback(IMAGE_BLOCK* block, void* user_data) {
  static_cast<Client*>(user_data)->refresh_flags.push_back(block->refresh);
  return 0;
}

class GrabbrPoolTest : public ::testing::Test {
 protected:
  // The pool takes ownership of the factory, and the raw pointer stays behind for the tests to
  // steer it. It is good only while the pool holds the factory.
  GrabbrPoolTest() {
    auto f = std::make_unique<FakeFactory>();
    factory = f.get();
    pool = std::make_unique<GrabbrPool>(&ClientCallback, std::move(f));
  }
  // The address of the Client serves as an identity only. There is no IBClient behind it, so
  // nothing may dereference the result.
  IBClient* A() { return reinterpret_cast<IBClient*>(&a); }
  IBClient* B() { return reinterpret_cast<IBClient*>(&b); }
  // A failed ASSERT leaves this helper but not the test that called it, so later expectations of
  // that test still run and may fail as a consequence.
  void OpenAndStart(IBClient* client, Client& c) {
    ASSERT_EQ(pool->Open(client, &c, 1280, 720), 0);
    ASSERT_TRUE(pool->Start(client));
  }
  FakeSource& Latest() { return *factory->made.back(); }

  // Declared before the pool and so destroyed after it: the user pointers handed to Open stay good
  // through the pool's destructor.
  Client a, b;
  FakeFactory* factory;
  std::unique_ptr<GrabbrPool> pool;
};

TEST_F(GrabbrPoolTest, EqualSettingsShareOneSourceThatFeedsBoth) {
  ASSERT_EQ(pool->Open(A(), &a, 1280, 720), 0);
  // Not running yet: a second Open of the key opens a fresh source.
  ASSERT_EQ(pool->Open(B(), &b, 1280, 720), 0);
  ASSERT_EQ(factory->made.size(), 2u);
  EXPECT_EQ(factory->made[0]->closes, 2);  // before its Open, and when replaced
  ASSERT_TRUE(pool->Start(A()));
  ASSERT_TRUE(pool->Start(B()));
  // The latest source is the replacement made by B's Open. A opened against the first one and
  // still gets this block, so its subscription follows the key and not the source object.
  Latest().Deliver(false);
  EXPECT_EQ(a.refresh_flags.size(), 1u);
  EXPECT_EQ(b.refresh_flags.size(), 1u);
  EXPECT_EQ(pool->GetState(A()), STATUS_RUNNING);
  int w = 0, h = 0;
  pool->GetFrameBufSize(A(), w, h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
}

TEST_F(GrabbrPoolTest, OpenOfARunningKeyReusesItsSource) {
  OpenAndStart(A(), a);
  FakeSource& running = Latest();
  ASSERT_EQ(pool->Open(B(), &b, 1280, 720), 0);
  EXPECT_EQ(factory->made.size(), 1u);
  EXPECT_EQ(running.closes, 1);  // only the one before its first Open
  ASSERT_TRUE(pool->Start(B()));
  running.Deliver(false);
  EXPECT_EQ(a.refresh_flags.size(), 1u);
  EXPECT_EQ(b.refresh_flags.size(), 1u);
}

// Walks one shared source through both orders of leaving. In the first half the running client
// stops while the other is paused, then the paused one stops; in the second half both are paused
// before one stops.
TEST_F(GrabbrPoolTest, PauseAndStopRules) {
  OpenAndStart(A(), a);
  OpenAndStart(B(), b);
  FakeSource& source = Latest();
  pool->Pause(A());
  EXPECT_EQ(source.pauses, 0) << "B still runs";
  source.Deliver(false);
  EXPECT_EQ(a.refresh_flags.size(), 0u);
  EXPECT_EQ(b.refresh_flags.size(), 1u);
  pool->Stop(B());
  EXPECT_EQ(source.pauses, 1) << "stopping the running one while A is paused pauses the source";
  EXPECT_EQ(source.closes, 1);
  pool->Stop(A());
  EXPECT_EQ(source.closes, 2) << "the last one closes it";
  EXPECT_FALSE(pool->Start(A())) << "no source any more";
  EXPECT_EQ(pool->GetState(A()), STATUS_STOPPED);

  // The last Stop dropped the source, so this Open makes a new one whose counters start at zero;
  // the numbers expected below are independent of the first half.
  OpenAndStart(A(), a);
  OpenAndStart(B(), b);
  FakeSource& second = Latest();
  pool->Pause(A());
  pool->Pause(B());
  EXPECT_EQ(second.pauses, 1) << "pausing the second pauses the source";
  pool->Stop(A());
  EXPECT_EQ(second.closes, 1) << "B is paused: the source stays";
  EXPECT_EQ(second.pauses, 2);
}

// A refresh request by a paused client is good for one block, and only a refreshed one uses it up.
// Of the deliveries 0, 1, 1 the paused A gets just the first 1, while the running B gets all
// three.
TEST_F(GrabbrPoolTest, PausedClientGetsExactlyOneRefreshedBlock) {
  OpenAndStart(A(), a);
  OpenAndStart(B(), b);
  FakeSource& source = Latest();
  pool->Pause(A());
  pool->RefreshScreen(A());
  EXPECT_EQ(source.refreshes, 1);
  source.Deliver(false);  // not refreshed: A gets nothing
  source.Deliver(true);
  source.Deliver(true);
  EXPECT_EQ(a.refresh_flags, (std::vector<int>{1}));
  EXPECT_EQ(b.refresh_flags, (std::vector<int>{0, 1, 1}));
  pool->Stop(A());
  pool->RefreshScreen(A());  // stopped: nothing happens
  EXPECT_EQ(source.refreshes, 1);
}

// Two kinds of settings are told apart: the rect distance is passed on at once while the client
// runs, whereas the screen is part of the key and takes effect at the next Open. That Open also
// applies the distance of 64 stored during the pause.
TEST_F(GrabbrPoolTest, LiveSettingsReachTheRunningSourceAndKeySettingsWaitForOpen) {
  OpenAndStart(A(), a);
  FakeSource& source = Latest();
  pool->SetRectDist(A(), 128);
  EXPECT_EQ(source.rect_dist, 128);
  pool->SetScreenCapture(A(), 1);
  EXPECT_EQ(source.screen, 0);
  pool->Pause(A());
  pool->SetRectDist(A(), 64);  // not running: stored only
  EXPECT_EQ(source.rect_dist, 128);
  EXPECT_EQ(pool->GetSettings(A()).rectDist, 64);
  ASSERT_EQ(pool->Open(A(), &a, 1280, 720), 0);
  EXPECT_EQ(Latest().screen, 1);
  EXPECT_EQ(Latest().rect_dist, 64);
}

// Stop must look up the source by the key in force at Open. If it built the key from the current
// settings, it would miss the running source, and closes would stay at 1, the close made before
// Open.
TEST_F(GrabbrPoolTest, StopUsesTheKeyTheClientSubscribedWith) {
  OpenAndStart(A(), a);
  FakeSource& source = Latest();
  pool->SetScreenCapture(A(), 2);  // the key changes while running
  pool->SetImageFile(A(), "/tmp/elsewhere.jpg");
  pool->Stop(A());
  EXPECT_EQ(source.closes, 2) << "the running source is closed, not stranded";
  EXPECT_FALSE(pool->Start(A())) << "no source left under either key";
}

TEST_F(GrabbrPoolTest, DifferentImagePathsGetSeparateStillImageSources) {
  std::string path = "/pictures/one.jpg";
  pool->SetImageFile(A(), path);
  path = "/pictures/two.jpg";  // the pool keeps its own copy
  pool->SetImageFile(B(), path);
  OpenAndStart(A(), a);
  OpenAndStart(B(), b);
  ASSERT_EQ(factory->made.size(), 2u);
  EXPECT_EQ(factory->made[0]->kind, "still");
  EXPECT_EQ(factory->made[0]->path, "/pictures/one.jpg");
  EXPECT_EQ(factory->made[1]->path, "/pictures/two.jpg");
  EXPECT_NE(GrabbrPool::MakeKey(pool->GetSettings(A())),
            GrabbrPool::MakeKey(pool->GetSettings(B())));
  EXPECT_EQ(GrabbrPool::MakeKey(CaptureSettings{}).size(), 25u);
}

// With no source created, the error code tells which kind was wanted: A has no image file and gets
// the capture code, B has one and gets the still image code. A source that exists but fails to
// open has its own code, here -3, returned unchanged.
TEST_F(GrabbrPoolTest, FailuresAreErrorCodes) {
  factory->fail = true;
  EXPECT_EQ(pool->Open(A(), &a, 1280, 720), GRABBR_POOL_E_CAPTURE_ALLOC);
  pool->SetImageFile(B(), "/x.jpg");
  EXPECT_EQ(pool->Open(B(), &b, 1280, 720), GRABBR_POOL_E_STILL_IMAGE_ALLOC);
  EXPECT_FALSE(pool->Start(A()));
  factory->fail = false;
  factory->open_result = -3;
  EXPECT_EQ(pool->Open(A(), &a, 1280, 720), -3);
  EXPECT_FALSE(pool->Start(A()));
  EXPECT_EQ(pool->GetState(A()), STATUS_STOPPED);
  int w = -1, h = -1;
  pool->GetFrameBufSize(A(), w, h);
  EXPECT_EQ(w, -1) << "no source: outputs untouched";
  EXPECT_EQ(pool->GetFirstCapTime(A()), 0);
}

TEST_F(GrabbrPoolTest, RemovedClientLeavesNoRecordBehind) {
  OpenAndStart(A(), a);
  // B never opens anything, yet setting a value is enough to create its record, hence the count of
  // 2.
  pool->SetRectDist(B(), 10);
  EXPECT_EQ(pool->ClientCount(), 2u);
  pool->RemoveClient(A());
  pool->RemoveClient(B());
  // What an image stream still calls while it is destroyed.
  pool->Stop(A());
  pool->Pause(A());
  pool->RefreshScreen(A());
  // Calls for an unknown client must neither fail nor bring its record back, so the count is taken
  // after them.
  EXPECT_EQ(pool->GetState(A()), STATUS_STOPPED);
  EXPECT_EQ(pool->ClientCount(), 0u);
  EXPECT_EQ(factory->made[0]->closes, 2);
}

}  // namespace
