/*
 * Blocks SIGTERM, SIGINT and SIGHUP so that they wait on a signalfd, and hands them to a callback
 * on a watcher thread. New threads inherit the mask, so the block belongs before other threads
 * start. The watcher borrows the descriptor, so the TerminationSignals object must outlive it.
 */
#include "platform/system/termination_signals.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "platform/core/thread_name.h"

namespace velmora::platform {
namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  const sigset_t set = TerminationSet();
  if (pthread_sigmask(SIG_BLOCK, &set, &previous_mask_) != 0)
    return;
  fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  // Without a descriptor nobody would read the blocked signals, so the old mask comes back.
  if (fd_ < 0)
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (fd_ < 0)
    return;
  ::close(fd_);
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

TerminationSignalWatch::TerminationSignalWatch(const TerminationSignals& signals,
                                               std::function<void(int)> on_signal)
    : signal_fd_(signals.fd()), on_signal_(std::move(on_signal)) {
  if (signal_fd_ < 0)
    return;
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd_ >= 0)
    thread_ = std::thread([this] {
      platform::NameCurrentThread("vm-signals");
      Run();
    });
}

TerminationSignalWatch::~TerminationSignalWatch() {
  if (thread_.joinable()) {
    // The write wakes the endless poll. The join comes before the close, so the thread cannot poll
    // a closed descriptor.
    const uint64_t one = 1;
    while (::write(stop_fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  if (stop_fd_ >= 0)
    ::close(stop_fd_);
}

void TerminationSignalWatch::Run() {
  for (;;) {
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    // Stop is checked first: signals still waiting then are not reported.
    if (fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLNVAL)) != 0)
      return;
    signalfd_siginfo info;
    // The descriptor is expected to be non-blocking, so the loop takes all waiting signals and
    // ends when none is left.
    while (::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
      on_signal_(static_cast<int>(info.ssi_signo));
  }
}

}  // namespace velmora::platform
