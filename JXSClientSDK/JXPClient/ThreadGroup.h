// The threads that serve one connection (network thread, keep-alive thread). Joined together
// when the connection closes; a member thread that closes the connection itself is skipped.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

class ThreadGroup {
 public:
  ThreadGroup() = default;
  ~ThreadGroup() { JoinAll(); }
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Starts a thread in the group. Throws boost::thread_resource_error when it cannot.
  void Start(std::function<void()> body);
  void JoinAll();

 private:
  boost::mutex lock_;
  std::vector<std::unique_ptr<boost::thread>> threads_;
};
