/*
 * Runs the start-up search as a chain of steps driven by messages to the main window: each step
 * ends by posting the next one, by waiting for a worker's message or by calling Finish. next_
 * holds the step that is due and ticket_ numbers the wait for it, so a message with an older
 * ticket has no effect. OnStepMessage is the one place that runs a step, once the host allows it;
 * the retry timer and ResumeDeferredStep lead back to it. End breaks the chain wherever it stands.
 */
#include "app/main_window/startup_search.h"

#include <utility>

#include "app/main_window/startup_search_host.h"
#include "app/main_window/ui_state.h"
#include "app/sdk_client/CQZJXSClientEx.h"
#include "app/settings/main_settings.h"
#include "app/wifi_connection/wifi_connection.h"
#include "platform/core/owned_thread.h"
#include "platform/ui/user.h"

namespace velmora::app {

namespace vp = platform;

StartupSearch::StartupSearch(StartupSearchHost& host) : host_(host) {}

// The workers a step starts are the window's: it stops and joins them before it goes.
StartupSearch::~StartupSearch() = default;

void StartupSearch::Start() {
  Begin(Step::kBegin);
}

void StartupSearch::StartDeviceSearch() {
  Begin(Step::kDeviceSearch);
}

void StartupSearch::Begin(Step first) {
  // Only one start is held: a later one replaces it, and Finish posts the one held last.
  if (running()) {
    held_start_ = first;
    return;
  }
  Post(first);
}

void StartupSearch::Post(Step next) {
  next_ = next;
  // The new ticket also makes older messages stale, whether a worker or a retry posted them.
  vp::PostMessage(host_.MainWindow(), kStartupStepMessage, ++ticket_, 0);
}

vp::WParam StartupSearch::WaitFor(Step next) {
  next_ = next;
  return ++ticket_;
}

std::function<void()> StartupSearch::PostFromWorker(vp::WParam ticket) {
  // Window and ticket are captured on the UI thread, so the worker reads no member of this object.
  return [window = host_.MainWindow(), ticket] {
    vp::PostMessage(window, kStartupStepMessage, ticket, 0);
  };
}

void StartupSearch::OnStepMessage(vp::WParam ticket) {
  // Drops stale tickets and also a second message with the current one. If ticket 7 arrives twice,
  // the first sets next_ to kRunning, and the second finds that and returns.
  if (ticket != ticket_ || next_ == Step::kIdle || next_ == Step::kRunning)
    return;
  if (!host_.CanRunStartupStep()) {
    // next_ and ticket_ stay as they are, so the retry passes the check above with the same
    // ticket.
    deferred_ = true;
    vp::SetTimer(host_.MainWindow(), IDT_STARTUP_STEP_RETRY, kStartupStepRetryMs);
    return;
  }
  deferred_ = false;
  vp::KillTimer(host_.MainWindow(), IDT_STARTUP_STEP_RETRY);
  // kRunning is set before the step runs: running() stays true, and a step message that arrives in
  // a dialog's own loop cannot enter a second step.
  const Step step = std::exchange(next_, Step::kRunning);
  Run(step);
}

void StartupSearch::OnRetryTimer() {
  // The timer is stopped first; OnStepMessage sets it again if the host still refuses.
  vp::KillTimer(host_.MainWindow(), IDT_STARTUP_STEP_RETRY);
  OnStepMessage(ticket_);
}

void StartupSearch::ResumeDeferredStep() {
  // Clearing the flag here makes several calls in a row post the step once.
  if (!std::exchange(deferred_, false))
    return;
  vp::KillTimer(host_.MainWindow(), IDT_STARTUP_STEP_RETRY);
  // Posted instead of run directly, so the step starts from the window's loop after the caller has
  // returned.
  vp::PostMessage(host_.MainWindow(), kStartupStepMessage, ticket_, 0);
}

void StartupSearch::End() {
  // Comes before the running check, so a held start is dropped in either case.
  held_start_.reset();
  if (!running())
    return;
  vp::KillTimer(host_.MainWindow(), IDT_STARTUP_STEP_RETRY);
  // With one of these steps due, a switch was begun and its result not yet taken. The step will
  // not run any more, so the result is collected here.
  if (next_ == Step::kProfileWifiDone || next_ == Step::kFinishWifiDone)
    host_.FinishWifiSwitch();
  // discovery_ is set only when this sequence's own BeginSearch succeeded, so a search begun
  // elsewhere is not ended here.
  if (discovery_) {
    host_.StopSearchWorker();
    host_.EndSearch();
    discovery_.reset();
  }
  vp::KillTimer(host_.MainWindow(), IDT_DEVICEUPDATE);
  picker_.reset();
  next_ = Step::kIdle;
  deferred_ = false;
  // A message still queued, or posted later by a worker, now carries an old ticket, even if a new
  // sequence has started by then.
  ++ticket_;
}

void StartupSearch::Finish() {
  picker_.reset();
  // Idle comes before the held start is posted, because Post sets next_ again.
  next_ = Step::kIdle;
  if (held_start_)
    Post(*std::exchange(held_start_, std::nullopt));
}

void StartupSearch::Run(Step step) {
  switch (step) {
    case Step::kBegin:
      return BeginSearchLooks();
    case Step::kPickProfile:
      return PickProfile();
    case Step::kProfileWifiDone:
      return AfterWifiSwitch(Step::kConnectProfile);
    case Step::kConnectProfile:
      return ConnectProfile();
    case Step::kLoginAtProfileAddress:
      return LoginAtProfileAddress();
    case Step::kFinishApSearch:
      return FinishApSearch();
    case Step::kFinishWifiDone:
      return AfterWifiSwitch(Step::kDeviceSearch);
    case Step::kDeviceSearch:
      return DeviceSearch();
    case Step::kServerList:
      return ServerList();
    case Step::kIdle:
    case Step::kRunning:
      return;
  }
}

void StartupSearch::BeginSearchLooks() {
  host_.SetStatusImages(kLookAccessPoint);
  host_.RedrawIfIdle();
  host_.ApplyPanelMode(kPanelDisconnected);
  host_.RedrawIfIdle();
  host_.SetStatusImages(kLookSearching);
  host_.RedrawIfIdle();
  // A copy for this run: ConnectProfile may clear it without touching the setting.
  automatic_ = host_.SettingValues().m_bAutoProfileConnect;
  picker_ = host_.PrepareProfilePicker();
  Post(Step::kPickProfile);
}

void StartupSearch::PickProfile() {
  // No picker, an empty list and a cancelled dialog all go on to kFinishApSearch without a profile
  // being taken.
  if (!picker_ || picker_->LoadProfileList() < 1) {
    picker_.reset();
    return Post(Step::kFinishApSearch);
  }
  if (automatic_) {
    picker_->SelectFirstProfile();
  } else if (picker_->DoModal() != vp::IDOK) {
    picker_.reset();
    return Post(Step::kFinishApSearch);
  }
  host_.UseProfile(picker_->GetCurrentProfile());
  if (!host_.SettingValues().m_bAutoWifi)
    return Post(Step::kConnectProfile);
  host_.SetStatusImages(kLookAccessPoint);
  host_.RedrawIfIdle();
  SwitchWifi(Step::kProfileWifiDone);
}

void StartupSearch::SwitchWifi(Step then) {
  // The ticket is drawn before the worker starts, so even a switch that ends at once posts the
  // current one. If no worker runs, no message will come and the step is posted here.
  const vp::WParam ticket = WaitFor(then);
  if (!host_.StartWifiSwitch(PostFromWorker(ticket)))
    Post(then);
}

void StartupSearch::AfterWifiSwitch(Step then) {
  // Called whether or not a worker ran. The result only decides on the message; the sequence goes
  // on to the given step regardless.
  if (host_.FinishWifiSwitch() == kApConnectNotManaged)
    host_.ShowNoWifiServiceMessage();
  Post(then);
}

void StartupSearch::ConnectProfile() {
  const vp::Hwnd window = host_.MainWindow();
  vp::KillTimer(window, IDT_WLANJOINUPDATE);
  host_.SetStatusImages(kLookSearching);
  host_.RedrawIfIdle();
  host_.RefreshUI();
  vp::SetTimer(window, IDT_DEVICEUPDATE, kDeviceUpdateMs);
  const bool connected = host_.ConnectWithCurrentProfile();
  vp::KillTimer(window, IDT_DEVICEUPDATE);
  if (connected)
    return Finish();
  // Clearing automatic_ allows this detour once: a failure after the user's own pick goes on to
  // the login at the profile's address.
  if (automatic_) {
    // The first profile failed: the user picks now.
    automatic_ = false;
    picker_ = host_.PrepareProfilePicker();
    return Post(Step::kPickProfile);
  }
  Post(Step::kLoginAtProfileAddress);
}

void StartupSearch::LoginAtProfileAddress() {
  const dialogs::ProfileRecord* profile = host_.CurrentProfile();
  host_.Client()->m_bNoCodeNeeded = 0;
  // Having no current profile is handled like a failed login.
  if (profile && host_.LoginWithDialogAt(profile->ServerIP)) {
    host_.ShowConnectedPanel(true);
    host_.SetClientDisplay();
    uint8_t status[2] = {0, 0};
    host_.Client()->GetDeviceStatus(status);
    host_.ApplyLoginQuality();
    if (status[0] == 0 && status[1] == 0) {
      host_.RunVirtualScreenStep();
      host_.ApplyLargeLayout();
      host_.StartProjection(0);
    }
    host_.RefreshUI();
  } else {
    host_.ShowLoginFailure();
    vp::InvalidateRect(host_.MainWindow(), nullptr, true);
  }
  Finish();
}

void StartupSearch::FinishApSearch() {
  if (!host_.SettingValues().m_bAutoWifi) {
    vp::KillTimer(host_.MainWindow(), IDT_WLANJOINUPDATE);
    return Post(Step::kDeviceSearch);
  }
  // A switch still running (one an exit stopped late) owns the Wi-Fi library; the switch below
  // then ends at once.
  if (!host_.IsWifiSwitchRunning() && host_.IsWifiServiceOn())
    host_.SetStatusImages(kLookAccessPoint);
  host_.RedrawIfIdle();
  SwitchWifi(Step::kFinishWifiDone);
}

void StartupSearch::DeviceSearch() {
  host_.SetStatusImages(kLookSearching);
  host_.RedrawIfIdle();
  host_.RefreshUI();
  vp::SetTimer(host_.MainWindow(), IDT_DEVICEUPDATE, kDeviceUpdateMs);
  // With a profile in use there is no discovery, and the sequence ends whether or not the connect
  // succeeds.
  if (host_.UsesProfile()) {
    host_.ConnectWithCurrentProfile();
    vp::KillTimer(host_.MainWindow(), IDT_DEVICEUPDATE);
    return Finish();
  }
  // A search already running (the server list's refresh) leaves its result to this list.
  if (!host_.BeginSearch())
    return Post(Step::kServerList);
  // Shared with the worker, which keeps the outcome alive when End drops discovery_ while the
  // discovery still runs.
  discovery_ = std::make_shared<Discovery>();
  const vp::WParam ticket = WaitFor(Step::kServerList);
  const bool started = host_.StartSearchWorker(
      [&host = host_, discovery = discovery_, done = PostFromWorker(ticket)](vp::ThreadStop& stop) {
        std::vector<DeviceRecord> found;
        host.DiscoverReceivers(&found, stop.flag());
        {
          std::lock_guard lock(discovery->lock);
          discovery->found = std::move(found);
        }
        // Posted after the result is stored and the lock released, so ServerList finds the
        // complete list.
        done();
      });
  // No worker: nothing found.
  if (!started)
    Post(Step::kServerList);
}

void StartupSearch::ServerList() {
  // Stays unset only if this sequence made no search. A worker that did not start leaves an empty
  // list instead, which counts as a search that found nothing.
  std::optional<std::vector<DeviceRecord>> found;
  if (discovery_) {
    std::lock_guard lock(discovery_->lock);
    found = std::move(discovery_->found);
  }
  discovery_.reset();
  host_.ConnectFromServerList(std::move(found));
  vp::KillTimer(host_.MainWindow(), IDT_DEVICEUPDATE);
  Finish();
}

}  // namespace velmora::app
