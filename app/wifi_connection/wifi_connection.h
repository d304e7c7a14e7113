// Moving the PC onto a receiver's own Wi-Fi network before the receiver search, and back to the
// network it used before when the program ends.
//
// A worker does the Wi-Fi work: it lists the access points, lets the user pick one (common
// dialog mode 1) and type its key (mode 4) — both dialogs run their own modal loop on the
// worker's thread — or takes the network of the current profile or of the last connection,
// joins it and waits for an address. The UI thread waits for it while it keeps running its
// windows. The worker copies its inputs when it starts and writes nothing outside its own
// outcome; the UI thread applies the outcome (settings, the remembered connection) after it has
// joined the worker.
//
// Threads: ConnectAccessPoint, Stop, ResetWifiRestoreKeys and RestoreWifiConnection run on the UI
// thread. The CWlanJoin object is used by the worker alone while it runs; the owner keeps other
// calls off it until ConnectAccessPoint returns or Stop has ended the worker.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "dialogs/common_dialog/common_dlg_services.h"
#include "platform/core/clock.h"
#include "platform/core/owned_thread.h"
#include "platform/net/address_watcher.h"
#include "platform/ui/types.h"
#include "platform/ui/waitable_event.h"
#include "platform/wifi/wlan_join.h"

namespace velmora::app {

// ApConnectResult: what ConnectAccessPoint returns (50004 is never produced).
inline constexpr int kApConnectDone = 50001;          // connected, or nothing to do
inline constexpr int kApConnectNoSelection = 50002;   // the list was confirmed without a row
inline constexpr int kApConnectKeyCancelled = 50003;  // the key dialog was cancelled
inline constexpr int kApConnectJoinFailed = 50005;    // the connect call failed
inline constexpr int kApConnectNotManaged = 50006;    // no Wi-Fi service manages the card
// The network the last switch joined, used again after a lost connection.
struct LastWifiConnection {
  std::string ssid;
  std::string interface_text;
  std::string key;
  int auth = 0;
};

// The main window's state a switch starts from; the worker keeps its own copy.
struct ApConnectRequest {
  // Connect with the current profile's network (m_bUseProfile, m_pCurrentProfile).
  bool use_profile = false;
  std::string profile_ssid;
  std::string profile_key;
  // A connection was lost: join the last network again without asking (m_bConnectionLost).
  bool connection_lost = false;
  // The access-point dialogs take these from the main window.
  uint8_t layered = 0;
  std::string app_folder;
  std::string font_name;
  int os_version_code = 0;
};

// What the Wi-Fi connection needs of the main window.
class WifiConnectionOwner {
 public:
  virtual ~WifiConnectionOwner() = default;
  // The main window (the connecting animation's timer runs on it); null when there is none.
  virtual platform::Hwnd MainWindow() = 0;
  // jxs.ini, section "JXS" (UI thread).
  virtual std::string ReadJxsIniText(const std::string& key) = 0;
  virtual void WriteJxsIniValue(const std::string& key, const std::string& value) = 0;
};

// All required: the composition root gives the system's, tests their fakes.
struct WifiConnectionServices {
  // Services of the access-point dialogs; `nested` set: the dialogs are answered by it instead of
  // being shown (tests).
  dialogs::CommonDlgServices dialogs;
  // Makes the address-change watcher of one connect.
  std::function<std::unique_ptr<platform::AddressChangeWatcher>()> make_watcher;
  // Whether the LAN is connected.
  std::function<bool()> lan_connected;
  // The worker's clock for its pauses and waits.
  platform::Clock* clock = nullptr;
};

class WifiConnection {
 public:
  // IDT_WLANJOINUPDATE on the main window: the connecting animation runs while the worker does.
  static constexpr uintptr_t kConnectingTimer = 171;
  static constexpr uint32_t kConnectingTimerMs = 100;
  // Pauses and waits of the worker.
  static constexpr platform::Clock::Duration kWindows7JoinPause{15000};
  static constexpr platform::Clock::Duration kAddressChangeWait{13000};
  static constexpr int kLanProbes = 11;
  static constexpr platform::Clock::Duration kLanProbePause{1000};
  // The key dialog shows this in place of a stored key; confirming it unchanged keeps that key.
  static constexpr const char* kStoredKeyPlaceholder = "0000000000";
  static constexpr size_t kMaxKeyBytes = 2047;

  // `wlan` may be null (no Wi-Fi library): ConnectAccessPoint then does nothing. Throws
  // std::invalid_argument when a service is missing (a wiring fault).
  WifiConnection(WifiConnectionOwner& owner, platform::CWlanJoin* wlan,
                 WifiConnectionServices services);
  // Ends a running worker (Stop) and joins it.
  ~WifiConnection();
  WifiConnection(const WifiConnection&) = delete;
  WifiConnection& operator=(const WifiConnection&) = delete;

  // Runs one switch and returns its ApConnectResult, keeping the thread's windows running
  // meanwhile; 0 without a Wi-Fi library. A call while a worker still runs, or after Stop,
  // returns 50001 (unless the exit that stopped it was cancelled). The wait ends early on a quit
  // (posted again for the outer loop), while the exit question is open and on Stop; the worker is
  // then joined by the next call, Stop or the destructor, and 50001 returned.
  int ConnectAccessPoint(const ApConnectRequest& request);
  // The same switch without the wait, for a caller that returns to its loop meanwhile: starts
  // the worker and returns at once. True when the worker runs; it calls `finished` as its last
  // act, on its own thread (so `finished` only posts). False when there is nothing to wait for.
  // Either way FinishConnectAccessPoint then gives the result.
  bool StartConnectAccessPoint(const ApConnectRequest& request, std::function<void()> finished);
  // After `finished` (or a false start): joins the worker, applies its outcome and ends the
  // connecting animation; the ApConnectResult, or 50001 when the exit or Stop came meanwhile
  // (the worker is then joined by the next call, Stop or the destructor).
  int FinishConnectAccessPoint();

  // The exit question is open (m_bExitConfirming): a waiting ConnectAccessPoint returns, and a
  // new one does not wait. When the exit is cancelled after a Stop, switches run again.
  void SetExitConfirming(bool confirming);

  // How the UI thread waits for the worker to end: keeping its windows running (the exit), or
  // blocked (a window being torn down must not be re-entered by its own messages).
  enum class StopWait { kPumping, kBlocking };
  static constexpr platform::Clock::Duration kStopBound{10000};
  // Ends the worker at its next step: its open dialog is cancelled, its sleeps and waits end.
  // Waits at most `bound` for it (pumping: on the window system's clock; blocked: on the switch's
  // clock); true when no worker runs any more (it is joined then). A worker gets one bound: once a
  // stop has waited it out, later stops only look.
  bool Stop(platform::Clock::Duration bound = kStopBound, StopWait wait = StopWait::kPumping);

  // Forgets the way back to the previous network (jxs.ini), in this order: SelectAPName,
  // isQZZCFlag, oldAPName, oldNTName, isRestore.
  void ResetWifiRestoreKeys();
  // Joins the network used before the first switch of this run, when one was recorded; true
  // when it did (the record is dropped then). Call after Stop, at the end: a worker that the
  // bounded stop left inside a slow library call is waited for first (the way back it was
  // about to take is recorded before that wait), so its switch is undone too. That wait keeps
  // the thread's windows running for the stop's bound (unless a stop has waited it out already);
  // a worker still running then is named through `on_late` and waited for: it uses this object
  // and the library.
  bool RestoreWifiConnection(const platform::LateThreadReport& on_late = {});

  // Collects a worker that has ended; true while one still runs (the CWlanJoin object is its).
  bool IsConnecting() { return !CollectWorker(); }

  // The worker's thread name, for reports.
  const std::string& worker_name() const { return worker_.name(); }
  const LastWifiConnection& last_connection() const { return last_; }
  void ForgetLastConnection() { last_ = {}; }
  // The network a lost connection joins again, when a login names the receiver's own.
  void SetLastSsid(std::string ssid) { last_.ssid = std::move(ssid); }

 private:
  struct Outcome;
  // The network in use before a connect call and the interface of that call.
  struct WayBack {
    std::string interface_text;
    std::string previous_network;
  };

  Outcome RunWorker(const ApConnectRequest& request, const LastWifiConnection& last);
  // Chooses the network to join; false with out->result set when there is none.
  bool ChooseTarget(const ApConnectRequest& request, const LastWifiConnection& last,
                    const std::string& current, const platform::APList& list, Outcome* out);
  void WaitForLanAddress();
  // The end of a switch the caller waited for (`finished`: its worker has ended): the result,
  // and the connecting animation stopped.
  int EndConnect(bool finished);
  // Waits at most `bound` for the worker's last act; true when it came.
  bool WaitForWorkerEnd(platform::Clock::Duration bound, StopWait wait);
  // Joins a worker that has finished and applies its outcome; false while one still runs.
  bool CollectWorker();
  void ApplyOutcome(const Outcome& outcome);
  // Records the way back (jxs.ini) unless this run has one already.
  void RecordWayBack(const WayBack& way_back);
  // The worker's dialogs: shown on its thread unless a runner answers them.
  dialogs::CommonDlgOutcome RunWorkerDialog(const dialogs::CommonDlgSetup& setup);

  WifiConnectionOwner& owner_;
  platform::CWlanJoin* wlan_;
  WifiConnectionServices services_;
  platform::Clock& clock_;
  LastWifiConnection last_;

  // Set by the worker when its outcome is ready (auto-reset: the pump consumes it).
  platform::WaitableEvent done_{/*auto_reset=*/true};
  // Set by the worker as its last act; Stop's bounded wait looks at it.
  platform::WaitableEvent finished_;
  platform::WaitableEvent stop_;
  // Set while the exit question is open and after Stop: the UI thread's wait ends.
  platform::WaitableEvent leave_wait_;
  bool stopped_ = false;
  // A stop's bounded wait ran out while this worker ran.
  bool stop_ran_out_ = false;
  bool exit_confirming_ = false;
  // A stop made during an exit that was then cancelled.
  bool resume_after_stop_ = false;
  std::unique_ptr<Outcome> outcome_;
  // Set by the worker just before its connect call, so the way back is known while that call
  // runs; cleared by the UI thread when a worker starts.
  std::mutex way_back_mutex_;
  std::optional<WayBack> way_back_;
  int last_result_ = kApConnectDone;
  // The result of a start that started no worker.
  std::optional<int> immediate_result_;
  platform::OwnedThread worker_;

  std::mutex dialog_mutex_;
  platform::Hwnd open_dialog_;  // the worker's dialog while it is open
};

}  // namespace velmora::app
