// The exported entry points of the Webling plug-in.
#include "platform/webling/webling_api.h"
#include "platform/webling/webling_server.h"

using velmora::platform::webling::WeblingServer;

// Keeps the plain C name and exports it even from a build with hidden symbols, so the lookup by
// name succeeds.
#define WEBLING_EXPORT extern "C" __attribute__((visibility("default")))

// Passes on the result of Run unchanged, negative errors included, and blocks the calling thread
// for as long as the server runs.
WEBLING_EXPORT int WBLInit(int port) {
  return WeblingServer::Instance().Run(port);
}

WEBLING_EXPORT int WBLRegisterW(const char* path, char* url_path) {
  // The size is a fixed promise of the interface: the caller's buffer must really hold that many
  // bytes.
  return WeblingServer::Instance().Register(path, url_path, kWeblingUrlBufferSize) ? 1 : 0;
}

WEBLING_EXPORT int WBLDeregisterW(const char* path) {
  return WeblingServer::Instance().DeregisterPath(path) ? 1 : 0;
}

WEBLING_EXPORT int WBLDeregisterByURL(const char* url_path) {
  return WeblingServer::Instance().DeregisterUrl(url_path) ? 1 : 0;
}

WEBLING_EXPORT int WBLAllowPeer(const char* address) {
  return WeblingServer::Instance().AllowPeer(address) ? 1 : 0;
}

WEBLING_EXPORT int WBLRevokePeer(const char* address) {
  return WeblingServer::Instance().RevokePeer(address) ? 1 : 0;
}

WEBLING_EXPORT int WBLShutdown() {
  return WeblingServer::Instance().Shutdown() ? 1 : 0;
}
