// The main window's waits on its own thread: the pauses of its steps, which keep the window
// running, and the exit's bounded waits for its workers.
#include "app/main_window/CQZinMainDlg.h"
#include "platform/ui/modal_loop.h"

namespace velmora::app {

namespace vp = platform;

namespace {

constexpr vp::Clock::Duration kExitWorkerBound{5000};

}  // namespace

bool CQZinMainDlg::PauseStep(vp::Clock::Duration length) {
  // The pause runs on the window's clock, which is the window system's in the program: the
  // pump sleeps until a message, a timer or the pause's end. A close handled meanwhile ran the
  // exit's steps (the receiver logged out, the loop told to end) or, outside a loop, destroyed
  // the window; a quit ends the loops: what followed the pause is not wanted any more.
  // A start-up search step falling due meanwhile waits for the pause's end.
  ++pauses_running_;
  const vp::PumpEnd end = vp::PumpedPause(*services_.clock, length, &pauses_end_);
  --pauses_running_;
  startup_search_.ResumeDeferredStep();
  return end == vp::PumpEnd::kTimeout;
}

void CQZinMainDlg::StopWorkersForExit() {
  // The audio thread ends at its next step; the teardown joins it.
  if (audio_)
    audio_->RequestStop();
  // A worker still inside a slow call after the bound keeps what it uses (this window, the SDK
  // object) until the destructor joins it; the exit goes on meanwhile.
  for (const std::string& name : workers_.StopAllWithin(kExitWorkerBound))
    LogLine(LOG_WARN, "The worker " + name + " did not end in time; the exit goes on");
}

}  // namespace velmora::app
