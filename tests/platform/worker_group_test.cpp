/*
 * Checks that WorkerGroup::Run calls its body once for each part, spread over the calling thread
 * and the helpers, and returns only when the parts are done. The bodies record what they saw in
 * shared counters, which the test reads after Run.
 */
#include "platform/core/worker_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace velmora::platform {
namespace {

TEST(WorkerGroupTest, RunsEveryPartOnceOnTheCallerAndTheHelpers) {
  WorkerGroup group(3, "test-workers");
  EXPECT_EQ(group.helpers(), 3);
  // No parts, fewer than the four threads, exactly four, and more.
  for (const int parts : {0, 1, 4, 9, 50}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts));
      std::atomic<bool> worker_in_range{true};
      group.Run(parts, [&](int part, int worker) {
        runs[static_cast<std::size_t>(part)]++;
        // Worker 0 is the caller and 1 to 3 are the helpers.
        if (worker < 0 || worker > 3) {
          worker_in_range = false;
        }
      });
      for (int part = 0; part < parts; ++part) {
        ASSERT_EQ(runs[static_cast<std::size_t>(part)], 1) << parts << " parts, part " << part;
      }
      EXPECT_TRUE(worker_in_range);
    }
  }
}

TEST(WorkerGroupTest, PartsRunSideBySideOnNamedHelpers) {
  WorkerGroup group(3, "test-workers");
  // Each part waits until all four have started: only possible when they run at the same time.
  // The deadline only matters when they do not.
  std::atomic<int> started{0};
  std::atomic<int> workers_seen{0};
  std::vector<std::atomic<bool>> seen(4);
  std::atomic<int> helpers_named{0};
  group.Run(4, [&](int, int worker) {
    // exchange returns the old value, so a worker number is counted only the first time.
    if (!seen[static_cast<std::size_t>(worker)].exchange(true)) {
      workers_seen++;
    }
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    // The caller keeps its own thread name, so only helpers are compared.
    if (worker != 0 && std::string(name) == "test-workers") {
      helpers_named++;
    }
    started++;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Holding each part here stops one thread from taking a second part before all four have
    // begun.
    while (started < 4 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  });
  EXPECT_EQ(started, 4);
  EXPECT_EQ(workers_seen, 4);
  EXPECT_EQ(helpers_named, 3);
}

TEST(WorkerGroupTest, WithoutHelpersTheCallerDoesEverything) {
  WorkerGroup group(0, "test-workers");
  std::set<int> workers;
  int runs = 0;
  // The plain counter and set need no lock, because the body runs on the calling thread alone.
  group.Run(5, [&](int, int worker) {
    workers.insert(worker);
    ++runs;
  });
  EXPECT_EQ(runs, 5);
  EXPECT_EQ(workers, std::set<int>{0});
}

}  // namespace
}  // namespace velmora::platform
