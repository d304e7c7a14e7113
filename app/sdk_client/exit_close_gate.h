// What becomes of a lost connection that the window hears of while its exit command runs (the
// exit question open, or the exit's steps under way). The close is neither waited out nor
// posted again: it stays pending, is handled when the exit is cancelled and is dropped when the
// exit goes on. UI thread only: the exit and the window's event reactions both run there.
#pragma once

namespace velmora::app {

class ExitCloseGate {
 public:
  // The exit command starts.
  void BeginExit();
  // A close arrived: true when the window handles it now (no exit running); otherwise it is
  // kept for the end of the exit.
  bool OnConnectClose();
  // The presenter cancelled the exit: true when a close came meanwhile and is handled now.
  bool CancelExit();
  // The exit goes on: a close that came meanwhile is dropped.
  void ConfirmExit();

  bool exiting() const { return exiting_; }

 private:
  bool exiting_ = false;
  bool close_pending_ = false;
};

}  // namespace velmora::app
