// X protocol errors on our own connections. Xlib's default handler ends the process on any error,
// and the handler is one per process: so one handler, installed once and never taken down, records
// each error in the traps open on its connection. An error on a connection with no open trap still
// goes to the handler that was there before (Xlib's default).
//
// A trap sees the errors of the requests made on its connection while it is open, from any thread:
// an error carries the number of the request that failed, and every trap opened before that request
// records it. Traps nest on one connection and open and close on any thread, in any order.
#pragma once

#include <X11/Xlib.h>

namespace velmora::platform {

class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display);
  // Waits for the answers to the requests made under the trap, so their errors are still caught.
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits for the server's answers; true when an error was recorded since the trap opened or since
  // the last call.
  bool TakeFailure();
  // The same without waiting: right after a request with a reply, the errors of that request and
  // of every earlier one have arrived.
  bool TakeArrivedFailure();

  Display* display() const { return display_; }

 private:
  friend struct X11ErrorTraps;

  Display* const display_;
  const unsigned long first_request_;
  bool failed_ = false;  // written by the handler, under the traps' lock
};

}  // namespace velmora::platform
