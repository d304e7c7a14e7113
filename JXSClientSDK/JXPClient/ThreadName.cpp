/*
 * Cuts the name first, because pthread_setname_np rejects a longer one instead of shortening it.
 */
#include "JXSClientSDK/JXPClient/ThreadName.h"

#include <pthread.h>

#include <string>

void NameCurrentThread(const char* name) {
  constexpr size_t kMaxLength = 15;
  const std::string cut = std::string(name).substr(0, kMaxLength);
  pthread_setname_np(pthread_self(), cut.c_str());
}
