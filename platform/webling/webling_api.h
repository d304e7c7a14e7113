// The entry points of the Webling plug-in (bin/libWebling.so), looked up by name at run time.
// One server per process: the calls take no handle.
#pragma once

extern "C" {

// Runs the HTTP server on the port and returns only when it stops (0). Returns at once with a
// negative value when the port cannot be bound or another port is already being served. A call for
// the port already being served waits until that server stops and then returns 0.
using WBLInitFn = int(int port);
// Opens the file (UTF-8 path) and serves it; writes the URL path ("/<token>.<ext>", at most 511
// characters and a terminating zero) into the 512-byte buffer. Returns 1, or 0 when the file
// cannot be opened as a regular file.
using WBLRegisterWFn = int(const char* path, char* url_path);
// Stops serving every registration of that file path. Returns 1 when one was removed.
using WBLDeregisterWFn = int(const char* path);
// Stops serving the URL path. Returns 1 when it was registered.
using WBLDeregisterByURLFn = int(const char* url_path);
// Serves media to one more receiver, by its IPv4 address in dotted text (loopback is always
// served). Allowances are counted and outlive server restarts. Returns 1, or 0 for a bad address.
using WBLAllowPeerFn = int(const char* address);
// Takes back one allowance of the address. Returns 1 when it had one.
using WBLRevokePeerFn = int(const char* address);
// Stops the server and waits until it has ended (WBLInit returned). Returns 1, or 0 when no server
// was running.
using WBLShutdownFn = int();

}  // extern "C"

// Size of the URL path buffer WBLRegisterW writes.
inline constexpr unsigned kWeblingUrlBufferSize = 512;
