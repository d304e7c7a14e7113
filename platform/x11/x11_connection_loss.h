// The end of the process when the X server goes away.
//
// Xlib's I/O error handler is one per process, runs on the thread whose connection failed and
// must not return (Xlib ends the process when it does). When the server goes, every thread with
// a connection of its own (the windows, the screen capture, the activity monitor) reaches it at
// about the same time; Xlib's default calls exit() on each of them, which runs the exit handlers
// twice and frees what other threads are still using. Here exactly one thread ends the process:
// the first to arrive writes one line to the error output and calls _exit(1); any other waits
// for that end.
//
// Nothing can be put back on a display that is gone (its screen saver, its modes). What the
// process holds outside it goes with the process, released by the kernel: the single-instance
// lock (a file lock), the receiver's connection, the sleep inhibitor's descriptor.
#pragma once

namespace velmora::platform {

// Installs that handler for the whole process; later calls change nothing. Call it before the
// first connection is opened and before other threads start.
void EndProcessOnX11ConnectionLoss();

}  // namespace velmora::platform
