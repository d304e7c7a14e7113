// The transcoding media server, which this system does not have: every operation reports that it
// is disabled.
#pragma once

#include <cstdint>
#include <string>

#include "JXSClientSDK/JXPClient/QZErrorHandler.h"

class WBLTStream : public QZErrorHandler {
 public:
  virtual int Shutdown();
  int Init(uint16_t port);
  int Register(const std::string& file_path, std::string& url_path);
  int Deregister();
};
