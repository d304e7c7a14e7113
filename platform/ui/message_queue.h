// The message queue of one thread: posted messages, messages sent from other threads, the quit
// request, and a wake-up descriptor for waits.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/ui/types.h"

namespace velmora::platform {

// A message sent from another thread; the sender waits until `done`.
struct SentMessage {
  Message message;
  LResult result = 0;
  std::atomic<bool> done{false};
  class MessageQueue* reply_to = nullptr;
  std::shared_ptr<MessageQueue> reply_queue;  // keeps the sender's queue alive for the reply
};

class MessageQueue {
 public:
  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  std::thread::id thread() const { return thread_; }

  // False once the thread has ended: the message is not queued.
  bool Post(Message m);
  // Queues a send for this thread; false when the thread has ended (the send then fails).
  bool PushSent(std::shared_ptr<SentMessage> s);
  std::shared_ptr<SentMessage> PopSent();
  void PostQuit(int code);

  // The first posted message matching the filter (hwnd 0: any; min = max = 0: any number).
  // WM_QUIT is returned once no posted message is left and the filter admits it.
  std::optional<Message> TakePosted(Hwnd filter, uint32_t min, uint32_t max, bool remove);
  bool HasPending();
  // Takes the posted tasks addressed to `hwnd` out of the queue (its window is gone).
  std::deque<Message> TakeTasksFor(Hwnd hwnd);

  void Wake();
  // Clears the wake-up state before a wait.
  void DrainWake();
  int wake_fd() const { return wake_fd_; }

  // Called when the owning thread ends: pending and later sends complete with 0; posted messages
  // (and their tasks) are dropped, later posts refused.
  void Shutdown();

 private:
  std::thread::id thread_;
  int wake_fd_;
  std::mutex mutex_;
  std::deque<Message> posted_;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  std::optional<int> quit_code_;
  bool shut_down_ = false;
};

// Completes a cross-thread send and wakes its sender.
void ReplyToSent(SentMessage& s, LResult result);

bool MessageMatches(const Message& m, Hwnd filter, uint32_t min, uint32_t max);

}  // namespace velmora::platform
