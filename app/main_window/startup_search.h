// The start-up search and connect (timer IDT_APSEARCH) as a sequence of steps: the looks, the
// profile picker, the Wi-Fi switch, the connect with the profile (or the login dialog on its
// address), else the Wi-Fi step and the receiver search with its server list.
//
// Threads: UI thread only, except that the workers a step starts (the Wi-Fi switch, the
// discovery) post kStartupStepMessage to the main window as their last act. Each step runs from
// the window's loop and returns to it; a step that waits for a worker starts it and returns, and
// the worker's message runs the next step. A modal dialog of a step (the picker, the server
// list, the login) runs its own loop from the step, one loop deep. A step message carries the
// ticket of the wait it ends: one of an ended or replaced wait is dropped. A step that falls due
// while the UI thread is inside something else (the set-up, a pause, a command file's action, an
// SDK wait, the exit's question) looks again on a short timer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "JXSClientSDK/JXPClient/DeviceRecord.h"
#include "app/main_window/common_dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/types.h"

namespace velmora::app {

class StartupSearchHost;

// Posted to the main window: run the start-up search's next step (wparam: its ticket).
inline constexpr uint32_t kStartupStepMessage = platform::WM_APP + 0x1B;
// A step that could not run yet looks again after this long.
inline constexpr uintptr_t IDT_STARTUP_STEP_RETRY = 184;
inline constexpr uint32_t kStartupStepRetryMs = 30;

class StartupSearch {
 public:
  explicit StartupSearch(StartupSearchHost& host);
  ~StartupSearch();
  StartupSearch(const StartupSearch&) = delete;
  StartupSearch& operator=(const StartupSearch&) = delete;

  // The whole sequence. A start while one runs is carried out once that one has ended.
  void Start();
  // The sequence from the receiver search on (the Wi-Fi result message).
  void StartDeviceSearch();
  // kStartupStepMessage.
  void OnStepMessage(platform::WParam ticket);
  // IDT_STARTUP_STEP_RETRY.
  void OnRetryTimer();
  // What a step that fell due waited for is over (a command file's action, a button's action, a
  // pause, the exit's question): it is posted again at once instead of on the timer.
  void ResumeDeferredStep();
  // The exit goes on: the sequence ends where it stands (a worker it waits for is stopped by the
  // exit; its message is dropped) and a start held for later is dropped.
  void End();

  bool running() const { return next_ != Step::kIdle; }

 private:
  enum class Step {
    kIdle,
    kRunning,  // a step is under way (its dialogs or SDK waits may pump)
    kBegin,
    kPickProfile,
    kProfileWifiDone,
    kConnectProfile,
    kLoginAtProfileAddress,
    kFinishApSearch,
    kFinishWifiDone,
    kDeviceSearch,
    kServerList,
  };
  // What the discovery worker hands back.
  struct Discovery {
    std::mutex lock;
    std::vector<DeviceRecord> found;
  };

  void Begin(Step first);
  // The next step, from the window's loop.
  void Post(Step next);
  // The next step once a worker has posted; the ticket the worker is to post.
  platform::WParam WaitFor(Step next);
  std::function<void()> PostFromWorker(platform::WParam ticket);
  void Run(Step step);
  void Finish();

  void BeginSearchLooks();
  void PickProfile();
  void SwitchWifi(Step then);
  void AfterWifiSwitch(Step then);
  void ConnectProfile();
  void LoginAtProfileAddress();
  void FinishApSearch();
  void DeviceSearch();
  void ServerList();

  StartupSearchHost& host_;
  Step next_ = Step::kIdle;
  platform::WParam ticket_ = 0;
  // The due step could not run yet and looks again.
  bool deferred_ = false;
  // A start that came while the sequence ran: its first step.
  std::optional<Step> held_start_;
  // The first profile is taken without asking (AutoProfileConnect) until it fails.
  bool automatic_ = false;
  std::unique_ptr<ProfilePicker> picker_;
  // The running discovery's outcome; set from its start to the server-list step.
  std::shared_ptr<Discovery> discovery_;
};

}  // namespace velmora::app
