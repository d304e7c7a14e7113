// An address-change watcher for tests: its start result is chosen, and its descriptor reports a
// change at once or never.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>

#include "platform/net/address_watcher.h"

namespace velmora::testing {

class FakeAddressWatcher : public platform::AddressChangeWatcher {
 public:
  // `starts`, when given, counts the Start calls.
  FakeAddressWatcher(int start_result, bool changed, std::atomic<int>* starts = nullptr)
      : start_result_(start_result), changed_(changed), starts_(starts) {}
  ~FakeAddressWatcher() override {
    if (fd_ >= 0)
      ::close(fd_);
  }
  FakeAddressWatcher(const FakeAddressWatcher&) = delete;
  FakeAddressWatcher& operator=(const FakeAddressWatcher&) = delete;

  int Start() override {
    if (starts_)
      ++*starts_;
    if (start_result_ < 0)
      return start_result_;
    fd_ = ::eventfd(changed_ ? 1 : 0, EFD_CLOEXEC);
    return 0;
  }
  int fd() const override { return fd_; }

 private:
  int start_result_;
  bool changed_;
  std::atomic<int>* starts_;
  int fd_ = -1;
};

}  // namespace velmora::testing
