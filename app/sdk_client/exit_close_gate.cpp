/*
 * Holds a close back during an exit and hands it over at most once, on cancel.
 */
#include "app/sdk_client/exit_close_gate.h"

namespace velmora::app {

void ExitCloseGate::BeginExit() {
  exiting_ = true;
  close_pending_ = false;
}

bool ExitCloseGate::OnConnectClose() {
  if (!exiting_)
    return true;
  close_pending_ = true;
  return false;
}

bool ExitCloseGate::CancelExit() {
  exiting_ = false;
  const bool handle = close_pending_;
  close_pending_ = false;
  return handle;
}

// exiting_ stays true, so later closes are still held.
void ExitCloseGate::ConfirmExit() {
  close_pending_ = false;
}

}  // namespace velmora::app
