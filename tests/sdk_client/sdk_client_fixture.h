// The application's SDK object logged in to the test receiver on loopback, on a synthetic
// screen, with the fake PC-sound plug-in and an owner that stands in for the main window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/sdk_client/CQZJXSClientEx.h"
#include "platform/ui/window_system.h"
#include "tests/facade/facade_fixture.h"

namespace velmora::testing {

// Stands in for the main window: a window on a UI thread of its own, running the window
// system's message loop; each event is posted to it as a task (PostTask), as the main window
// posts to itself, and the owner records what ran where.
class UiThreadOwner : public app::SdkEventOwner {
 public:
  struct Handled {
    app::SdkEventMessage event;
    std::thread::id thread;
  };

  UiThreadOwner();
  ~UiThreadOwner() override;

  void PostSdkEvent(const app::SdkEventMessage& event) override;
  bool IsSendAudioOn() const override { return send_audio; }
  bool IsCommandFileSeen() const override { return command_file_seen; }
  bool IsPowerOnPending() const override { return power_on_pending; }

  // Runs `task` on the UI thread after everything posted before it.
  void Post(std::function<void()> task);
  // A line in the UI thread's order of work.
  void Note(const std::string& line);

  std::vector<Handled> HandledEvents();
  std::vector<std::string> Notes();
  // The threads PostSdkEvent was called on.
  std::set<std::thread::id> PostingThreads();
  bool WaitForHandled(size_t count);
  std::thread::id ui_thread_id() const { return ui_thread_.get_id(); }

  std::atomic<bool> send_audio{false};
  std::atomic<bool> command_file_seen{false};
  std::atomic<bool> power_on_pending{false};

 private:
  void RunUiThread(std::promise<platform::Hwnd>* created);

  std::unique_ptr<platform::WindowSystem> window_system_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Handled> handled_;
  std::vector<std::string> notes_;
  std::set<std::thread::id> posting_threads_;
  platform::Hwnd window_;
  std::thread ui_thread_;
};

// The calls the fake PC-sound plug-in got since the last look, one line each.
std::string TakeSoundBeamCalls();
// The fake plug-in's line for a start to this receiver.
std::string SoundStartLine(const std::string& address);

class SdkClientTest : public FacadeTest {
 protected:
  // Receivers that take PC sound announce feature bit 5.
  static constexpr uint8_t kSoundFeatures = 0x2F;
  static constexpr uint8_t kNoSoundFeatures = 0x0F;

  void SetUp() override;
  void TearDown() override;
  // The desktop the client gets: no input injection, the given sound library, version code 17.
  static app::SdkClientEnvironment Environment(
      const std::filesystem::path& sound_beam = FAKE_SOUND_BEAM_LIBRARY);
  // A receiver with these feature bits and a client logged in to it that reports to `owner`.
  void Connect(uint8_t fbf = kSoundFeatures, app::SdkClientEnvironment environment = Environment());
  // Waits for the acknowledgement of a refresh request sent after everything else: every
  // receiver event before it has been through the client's callbacks.
  void Settle();

  UiThreadOwner owner;  // outlives the client
  std::unique_ptr<app::CQZJXSClientEx> client;
  size_t settled_ = 0;
};

}  // namespace velmora::testing
