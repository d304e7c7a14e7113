#include "app/wifi_connection/wifi_connection.h"

#include <poll.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "platform/core/utf.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/window_system.h"

using velmora::dialogs::CQZCommonDlg;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace velmora::app {

namespace vp = velmora::platform;

namespace {

constexpr int kWindows7 = 17;
constexpr vp::Clock::Duration kStopCheckSlice{100};

bool Readable(int fd) {
  if (fd < 0)
    return false;
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

// Strongest first; of equal strength the earlier entry stays ahead unless a stronger one was
// swapped past it.
void SortBySignal(std::vector<vp::SAPInfo>& aps) {
  for (size_t i = 0; i + 1 < aps.size(); ++i) {
    for (size_t j = i + 1; j < aps.size(); ++j) {
      if (aps[j].signal_quality > aps[i].signal_quality)
        std::swap(aps[i], aps[j]);
    }
  }
}

// 2 WPA, 3 WPA2, else 1 WEP: the key type the key dialog names.
int SecurityOfAuth(int auth) {
  if (auth >= vp::kWlanAuthWpa && auth <= vp::kWlanAuthWpaNone)
    return 2;
  if (auth == vp::kWlanAuthRsna || auth == vp::kWlanAuthRsnaPsk)
    return 3;
  return 1;
}

// The worker uses every service without looking, and its dialogs need theirs; a missing one is
// a wiring fault, found here rather than on the worker.
vp::Clock& RequiredClock(const WifiConnectionServices& services) {
  if (!services.clock || !services.make_watcher || !services.lan_connected ||
      !services.dialogs.secret_box || !services.dialogs.wlan)
    throw std::invalid_argument(
        "the Wi-Fi connection needs a clock, an address watcher, a LAN probe and its dialogs' "
        "secret box and Wi-Fi backend");
  return *services.clock;
}

std::string BoundedKey(std::string key) {
  while (key.size() > WifiConnection::kMaxKeyBytes)
    vp::PopCodePoint(key);
  return key;
}

}  // namespace

struct WifiConnection::Outcome {
  int result = kApConnectDone;
  // The connect call was made: the way back and the remembered connection are recorded.
  bool joined = false;
  LastWifiConnection connection;
  std::string previous_network;  // in use before the connect call
};

WifiConnection::WifiConnection(WifiConnectionOwner& owner, vp::CWlanJoin* wlan,
                               WifiConnectionServices services)
    : owner_(owner),
      wlan_(wlan),
      services_(std::move(services)),
      clock_(RequiredClock(services_)) {}

WifiConnection::~WifiConnection() {
  Stop(kStopBound, StopWait::kBlocking);
  // A worker inside a slow library call is still waited for: it uses this object.
  worker_.Join();
}

// --- UI thread ---------------------------------------------------------------------------------

int WifiConnection::ConnectAccessPoint(const ApConnectRequest& request) {
  if (!StartConnectAccessPoint(request, nullptr))
    return FinishConnectAccessPoint();
  bool finished = false;
  if (vp::WindowSystem::Current() == nullptr) {
    // No windows to keep running: just wait.
    finished_.WaitFor(clock_, vp::Clock::Duration::max() / 2);
    finished = true;
  } else {
    finished = vp::PumpUntil(&done_, &leave_wait_) == vp::PumpEnd::kEvent;
  }
  return EndConnect(finished);
}

bool WifiConnection::StartConnectAccessPoint(const ApConnectRequest& request,
                                             std::function<void()> finished) {
  immediate_result_.reset();
  if (wlan_ == nullptr) {
    immediate_result_ = 0;
    return false;
  }
  if (stopped_ && resume_after_stop_ && CollectWorker()) {
    stopped_ = false;
    resume_after_stop_ = false;
    stop_.Reset();
    leave_wait_.Reset();
  }
  if (stopped_ || !CollectWorker()) {
    immediate_result_ = kApConnectDone;
    return false;
  }
  done_.Reset();
  finished_.Reset();
  stop_ran_out_ = false;
  outcome_ = std::make_unique<Outcome>();
  {
    std::lock_guard lock(way_back_mutex_);
    way_back_.reset();
  }
  const vp::Hwnd main = owner_.MainWindow();
  if (main)
    vp::SetTimer(main, kConnectingTimer, kConnectingTimerMs);
  // The worker stops through `stop_`, which outlives it: a stop made during an exit that is then
  // cancelled still holds until the stopped worker has been collected.
  const bool started = worker_.Start(
      "vm-wifi",
      [this, request, last = last_, outcome = outcome_.get(),
       finished = std::move(finished)](vp::ThreadStop&) {
        *outcome = RunWorker(request, last);
        // Finished first: whoever sees `done_` may collect the worker at once.
        finished_.Set();
        done_.Set();
        if (finished)
          finished();
      },
      clock_);
  if (!started) {
    outcome_.reset();
    if (main)
      vp::KillTimer(main, kConnectingTimer);
    immediate_result_ = kApConnectJoinFailed;
    return false;
  }
  return true;
}

int WifiConnection::FinishConnectAccessPoint() {
  if (immediate_result_)
    return *std::exchange(immediate_result_, std::nullopt);
  // Left early when the exit question opened or Stop came before the switch was taken up.
  return EndConnect(finished_.IsSet() && !leave_wait_.IsSet());
}

int WifiConnection::EndConnect(bool finished) {
  int result = kApConnectDone;
  if (finished && CollectWorker())
    result = last_result_;
  if (const vp::Hwnd main = owner_.MainWindow())
    vp::KillTimer(main, kConnectingTimer);
  return result;
}

void WifiConnection::SetExitConfirming(bool confirming) {
  if (confirming) {
    exit_confirming_ = true;
    leave_wait_.Set();
    return;
  }
  // The exit that stopped the switch was cancelled: the next switch may run once the stopped
  // worker has ended.
  if (exit_confirming_ && stopped_)
    resume_after_stop_ = true;
  exit_confirming_ = false;
  if (!stopped_)
    leave_wait_.Reset();
}

bool WifiConnection::Stop(vp::Clock::Duration bound, StopWait wait) {
  stopped_ = true;
  resume_after_stop_ = false;
  stop_.Set();
  leave_wait_.Set();
  {
    std::lock_guard lock(dialog_mutex_);
    if (open_dialog_)
      vp::PostMessage(open_dialog_, vp::WM_CLOSE, 0, 0);
  }
  if (!worker_.joinable())
    return true;
  if (!stop_ran_out_ && !WaitForWorkerEnd(bound, wait))
    stop_ran_out_ = true;
  return CollectWorker();
}

bool WifiConnection::WaitForWorkerEnd(vp::Clock::Duration bound, StopWait wait) {
  vp::WindowSystem* windows = vp::WindowSystem::Current();
  if (windows == nullptr || wait == StopWait::kBlocking)
    return finished_.WaitFor(clock_, bound);
  return vp::WaitPumping(finished_, bound, windows->clock());
}

bool WifiConnection::CollectWorker() {
  if (!worker_.joinable())
    return true;
  if (!finished_.IsSet())
    return false;
  worker_.Join();
  if (outcome_) {
    ApplyOutcome(*outcome_);
    last_result_ = outcome_->result;
    outcome_.reset();
  }
  return true;
}

void WifiConnection::ApplyOutcome(const Outcome& outcome) {
  if (!outcome.joined)
    return;
  RecordWayBack({outcome.connection.interface_text, outcome.previous_network});
  owner_.WriteJxsIniValue("SelectAPName", outcome.connection.ssid);
  last_ = outcome.connection;
}

void WifiConnection::RecordWayBack(const WayBack& way_back) {
  // The way back is the network of the first switch of a run.
  if (owner_.ReadJxsIniText("isQZZCFlag") == "1")
    return;
  owner_.WriteJxsIniValue("oldAPName", way_back.interface_text);
  owner_.WriteJxsIniValue("oldNTName", way_back.previous_network);
  owner_.WriteJxsIniValue("isRestore", "1");
  owner_.WriteJxsIniValue("isQZZCFlag", "1");
}

void WifiConnection::ResetWifiRestoreKeys() {
  owner_.WriteJxsIniValue("SelectAPName", "");
  owner_.WriteJxsIniValue("isQZZCFlag", "0");
  owner_.WriteJxsIniValue("oldAPName", "");
  owner_.WriteJxsIniValue("oldNTName", "");
  owner_.WriteJxsIniValue("isRestore", "0");
}

bool WifiConnection::RestoreWifiConnection(const vp::LateThreadReport& on_late) {
  if (wlan_ == nullptr)
    return false;
  if (worker_.joinable() && !finished_.IsSet()) {
    // The bounded stop ran out while the worker is inside a library call, its connect call
    // perhaps: the way back it may be taking is recorded before waiting for it to end.
    std::optional<WayBack> way_back;
    {
      std::lock_guard lock(way_back_mutex_);
      way_back = way_back_;
    }
    if (way_back)
      RecordWayBack(*way_back);
    stop_.Set();
    if (stop_ran_out_ || !WaitForWorkerEnd(kStopBound, StopWait::kPumping)) {
      stop_ran_out_ = true;
      if (on_late)
        on_late(worker_.name());
      finished_.WaitFor(clock_, vp::Clock::Duration::max() / 2);
    }
  }
  CollectWorker();
  const std::string old_ap = owner_.ReadJxsIniText("oldAPName");
  const std::string old_network = owner_.ReadJxsIniText("oldNTName");
  if (owner_.ReadJxsIniText("isQZZCFlag") != "1" || owner_.ReadJxsIniText("isRestore") != "1" ||
      old_ap.empty() || old_network.empty())
    return false;
  const std::string key = wlan_->GetWEPKey(old_ap, old_network);
  wlan_->WlanJoin(old_ap, old_network, key, 0);
  ResetWifiRestoreKeys();
  return true;
}

// --- Worker ------------------------------------------------------------------------------------

WifiConnection::Outcome WifiConnection::RunWorker(const ApConnectRequest& request,
                                                  const LastWifiConnection& last) {
  Outcome out;
  vp::CWlanJoin& wlan = *wlan_;
  if (wlan.GetWZCServiceStatus() < 0) {
    out.result = kApConnectNotManaged;
    return out;
  }
  const int managed = wlan.GetWZCServiceWindowsSetting(0);
  if (managed <= 0) {
    out.result = managed < 0 ? kApConnectDone : kApConnectNotManaged;
    return out;
  }
  if (stop_.IsSet())
    return out;
  const std::string current = wlan.GetCurrrentWlanJoinName();
  vp::APList list;
  wlan.ListAP(list, 1);
  if (list.size() == 0 || stop_.IsSet())
    return out;
  if (!ChooseTarget(request, last, current, list, &out) || stop_.IsSet())
    return out;

  out.previous_network = current;
  out.connection.key = BoundedKey(out.connection.key);
  const LastWifiConnection& target = out.connection;
  {
    std::lock_guard lock(way_back_mutex_);
    way_back_ = WayBack{target.interface_text, current};
  }
  const int joined = wlan.WlanJoin(target.interface_text, target.ssid, target.key, target.auth);
  out.joined = true;
  if (request.os_version_code == kWindows7 && stop_.WaitFor(clock_, kWindows7JoinPause))
    return out;
  if (joined < 0) {
    out.result = kApConnectJoinFailed;
    return out;
  }
  if (joined > 0)
    WaitForLanAddress();
  return out;
}

bool WifiConnection::ChooseTarget(const ApConnectRequest& request, const LastWifiConnection& last,
                                  const std::string& current, const vp::APList& list,
                                  Outcome* out) {
  vp::CWlanJoin& wlan = *wlan_;
  LastWifiConnection& target = out->connection;
  if (request.use_profile) {
    for (unsigned i = 0; i < list.size(); ++i) {
      const vp::SAPInfo ap = list[static_cast<int>(i)];
      if (ap.ssid != request.profile_ssid)
        continue;
      target.ssid = ap.ssid;
      target.interface_text = ap.interface_text;
      target.auth = wlan.GetAvailableNetworkAuth(ap.interface_text, ap.ssid);
      target.key = request.profile_key;
      return true;
    }
    return false;
  }
  if (request.connection_lost) {
    target = last;
    return true;
  }

  std::vector<vp::SAPInfo> aps;
  for (unsigned i = 0; i < list.size(); ++i)
    aps.push_back(list[static_cast<int>(i)]);
  SortBySignal(aps);
  dialogs::CommonDlgSetup chooser;
  chooser.mode = common_dlg_mode::kAccessPoints;
  chooser.look = {request.layered != 0, request.app_folder, request.font_name};
  chooser.page = dialogs::AccessPointListSetup{wlan_, std::move(aps)};
  const dialogs::CommonDlgOutcome chosen = RunWorkerDialog(chooser);
  if (chosen.result != vp::IDOK)
    return false;
  if (chosen.selected < 0) {
    // Returned like every other outcome, so the waiting UI thread goes on to the receiver search
    // itself; a notice posted instead would leave that wait pumping until the program ends.
    out->result = kApConnectNoSelection;
    return false;
  }
  target.ssid = chosen.access_point.ssid;
  target.interface_text = chosen.access_point.interface_text;
  if (target.ssid == current)
    return false;
  if (chosen.access_point.secured == 0)
    return true;

  target.auth = wlan.GetAvailableNetworkAuth(target.interface_text, target.ssid);
  const std::string stored = wlan.GetWEPKey(target.interface_text, target.ssid);
  dialogs::CommonDlgSetup key_dialog;
  key_dialog.mode = common_dlg_mode::kNetworkSecurity;
  key_dialog.look = chooser.look;
  // The stored key itself is never shown: the edit holds a placeholder for it.
  key_dialog.page = dialogs::AccessPointKeySetup{
      target.ssid, SecurityOfAuth(target.auth),
      stored.empty() ? std::string() : std::string(kStoredKeyPlaceholder)};
  const dialogs::CommonDlgOutcome typed = RunWorkerDialog(key_dialog);
  if (typed.result != vp::IDOK) {
    out->result = kApConnectKeyCancelled;
    return false;
  }
  const std::string entered = typed.key;
  // Without a stored key the placeholder's digits are a key the user typed.
  target.key = !stored.empty() && entered == kStoredKeyPlaceholder ? stored : entered;
  return true;
}

dialogs::CommonDlgOutcome WifiConnection::RunWorkerDialog(const dialogs::CommonDlgSetup& setup) {
  CQZCommonDlg dialog(services_.dialogs, setup);
  if (services_.dialogs.nested)
    return services_.dialogs.nested->Run(dialog, setup);
  dialogs::CommonDlgOutcome cancelled;
  cancelled.result = vp::IDCANCEL;
  if (stop_.IsSet() || !dialog.Open())
    return cancelled;
  {
    std::lock_guard lock(dialog_mutex_);
    open_dialog_ = dialog.hwnd();
  }
  // A stop that came before the dialog was registered ends it here; a later one closes it.
  if (stop_.IsSet())
    dialog.EndDialog(vp::IDCANCEL);
  dialog.RunModal();
  std::lock_guard lock(dialog_mutex_);
  open_dialog_ = {};
  return dialog.Outcome();
}

void WifiConnection::WaitForLanAddress() {
  std::unique_ptr<vp::AddressChangeWatcher> watcher = services_.make_watcher();
  if (watcher->Start() < 0)
    return;
  const vp::Clock::TimePoint deadline = clock_.Now() + kAddressChangeWait;
  while (!Readable(watcher->fd())) {
    const vp::Clock::TimePoint now = clock_.Now();
    if (now >= deadline)
      break;
    // The stop event ends the sleep at once; the watcher is looked at every slice.
    if (stop_.WaitFor(clock_, std::min(deadline - now, kStopCheckSlice)))
      return;
  }
  for (int probe = 0; probe < kLanProbes; ++probe) {
    if (services_.lan_connected())
      return;
    if (stop_.WaitFor(clock_, kLanProbePause))
      return;
  }
}

}  // namespace velmora::app
