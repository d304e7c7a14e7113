/*
 * Holds one thread's messages: posted ones, sent ones whose sender waits for a reply, and a
 * pending quit code, all under mutex_. Adding work also signals an eventfd, on which the owning
 * thread can wait. Shutdown refuses further messages and answers the sent ones still queued.
 */
#include "platform/ui/message_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/ui/messages.h"

namespace velmora::platform {

// An empty filter accepts every window, and a range of 0 to 0 every message.
bool MessageMatches(const Message& m, Hwnd filter, uint32_t min, uint32_t max) {
  if (filter && m.hwnd != filter)
    return false;
  if (min == 0 && max == 0)
    return true;
  return m.message >= min && m.message <= max;
}

void ReplyToSent(SentMessage& s, LResult result) {
  s.result = result;
  // Taken out before `done` is set, since the sender may go on and touch `s` from then on. The
  // release store makes `result` visible to a sender that reads `done` with acquire order.
  std::shared_ptr<MessageQueue> queue = std::move(s.reply_queue);
  s.done.store(true, std::memory_order_release);
  if (queue)
    queue->Wake();
}

// The constructing thread is recorded as the owner, so a queue must be made on the thread it
// serves.
MessageQueue::MessageQueue()
    : thread_(std::this_thread::get_id()), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MessageQueue::~MessageQueue() {
  Shutdown();
  close(wake_fd_);
}

bool MessageQueue::Post(Message m) {
  {
    std::lock_guard lock(mutex_);
    if (shut_down_)
      return false;
    posted_.push_back(std::move(m));
  }
  Wake();
  return true;
}

bool MessageQueue::PushSent(std::shared_ptr<SentMessage> s) {
  {
    std::lock_guard lock(mutex_);
    // On false no reply will come, so the caller must not wait for one.
    if (shut_down_)
      return false;
    sent_.push_back(std::move(s));
  }
  Wake();
  return true;
}

std::shared_ptr<SentMessage> MessageQueue::PopSent() {
  std::lock_guard lock(mutex_);
  if (sent_.empty())
    return nullptr;
  auto s = std::move(sent_.front());
  sent_.pop_front();
  return s;
}

void MessageQueue::PostQuit(int code) {
  {
    std::lock_guard lock(mutex_);
    quit_code_ = code;
  }
  Wake();
}

std::optional<Message> MessageQueue::TakePosted(Hwnd filter, uint32_t min, uint32_t max,
                                                bool remove) {
  std::lock_guard lock(mutex_);
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (!MessageMatches(*it, filter, min, max))
      continue;
    if (!remove)
      return *it;
    Message m = std::move(*it);
    posted_.erase(it);
    return m;
  }
  // Quit is reported only when no posted message matches and no window filter is given, so
  // messages posted before it are not lost.
  if (quit_code_ && !filter && MessageMatches(Message{{}, WM_QUIT}, filter, min, max)) {
    Message m{{}, WM_QUIT, static_cast<WParam>(*quit_code_), 0, 0};
    if (remove)
      quit_code_.reset();
    return m;
  }
  return std::nullopt;
}

bool MessageQueue::HasPending() {
  std::lock_guard lock(mutex_);
  return !posted_.empty() || !sent_.empty() || quit_code_.has_value();
}

// Moves out the tasks of one window in their order and leaves its ordinary messages queued.
std::deque<Message> MessageQueue::TakeTasksFor(Hwnd hwnd) {
  std::deque<Message> taken;
  std::lock_guard lock(mutex_);
  for (auto it = posted_.begin(); it != posted_.end();) {
    if (it->task && it->hwnd == hwnd) {
      taken.push_back(std::move(*it));
      it = posted_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

void MessageQueue::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

// One read resets the counter, so three wakes are drained together; on a zero counter the
// non-blocking read returns at once.
void MessageQueue::DrainWake() {
  uint64_t value;
  [[maybe_unused]] ssize_t n = read(wake_fd_, &value, sizeof value);
}

void MessageQueue::Shutdown() {
  std::deque<std::shared_ptr<SentMessage>> pending;
  // Destroyed after the lock is released: a task's captures may post or send on destruction.
  std::deque<Message> dropped;
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    pending.swap(sent_);
    dropped.swap(posted_);
  }
  // Senders get 0 instead of waiting forever. A second Shutdown finds both queues empty, so the
  // destructor can call it again.
  for (auto& s : pending)
    ReplyToSent(*s, 0);
}

}  // namespace velmora::platform
