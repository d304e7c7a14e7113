// A real-time wait for what another thread does: the test looks again every millisecond.
#pragma once

#include <chrono>
#include <thread>

namespace velmora::testing {

// True once `done` holds; false when `limit` passed first.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= give_up)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace velmora::testing
