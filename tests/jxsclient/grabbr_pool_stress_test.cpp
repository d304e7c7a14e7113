// Blocks delivered by threaded sources while clients start, change settings, pause, stop and are
// destroyed on other threads. A callback after Stop or RemoveClient returned is a failure; one
// for a destroyed client is a use after free that the sanitizers report.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "JXSClientSDK/JXSClient/GrabbrPool.h"
#include "platform/capture/synthetic_frame_source.h"

namespace {

using velmora::platform::SyntheticFrameSource;

class ThreadedFactory : public FrameSourceFactory {
 public:
  std::shared_ptr<CFrameBufferBase> CreateCapture() override {
    auto source =
        std::make_shared<SyntheticFrameSource>(64, 48, SyntheticFrameSource::Motion::kMovingSquare);
    return source;
  }
};

struct StressClient {
  GrabbrPool* pool = nullptr;
  std::atomic<bool> stopped{true};
  std::atomic<int> blocks{0};
};

std::atomic<int> g_late_callbacks{0};

unsigned long StressCallback(IMAGE_BLOCK* block, void* user_data) {
  auto* client = static_cast<StressClient*>(user_data);
  if (client->stopped)
    ++g_late_callbacks;
  client->blocks++;
  // What an image stream does on this thread: read its own state without the settings lock.
  client->pool->GetState(reinterpret_cast<IBClient*>(client));
  // Take a while over the block, so that stops happen during callbacks; the client's Stop must
  // not have returned while its callback still runs.
  std::this_thread::sleep_for(std::chrono::microseconds(300));
  if (client->stopped)
    ++g_late_callbacks;
  return 0;
}

TEST(GrabbrPoolStressTest, DeliveryWhileClientsStopChangeSettingsAndGo) {
  GrabbrPool pool(&StressCallback, std::make_unique<ThreadedFactory>());
  std::atomic<int> delivered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, &delivered, t] {
      std::mt19937 random(1000 + t);
      for (int life = 0; life < 8; ++life) {
        auto client = std::make_unique<StressClient>();
        client->pool = &pool;
        IBClient* id = reinterpret_cast<IBClient*>(client.get());
        for (int step = 0; step < 12; ++step) {
          switch (random() % 6) {
            case 0:
            case 1:
              pool.SetScreenCapture(id, int(random() % 2));  // two keys shared by all threads
              pool.SetMaxFPS(id, 1000);
              pool.Stop(id);
              client->stopped = false;
              if (pool.Open(id, client.get(), 0, 0) == 0)
                pool.Start(id);
              break;
            case 2:
              pool.SetRectDist(id, int(random() % 64));
              pool.SetMaxFrameTime(id, 50);
              break;
            case 3:
              pool.Pause(id);
              pool.RefreshScreen(id);
              break;
            case 4:
              pool.Stop(id);
              client->stopped = true;
              break;
            default:
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
        pool.RemoveClient(id);
        client->stopped = true;
        delivered += client->blocks;
        // The client is destroyed here; a callback after this point would touch freed memory.
      }
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(g_late_callbacks, 0);
  EXPECT_GT(delivered, 0);
  EXPECT_EQ(pool.ClientCount(), 0u);
}

}  // namespace
