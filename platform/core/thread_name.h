// Names the calling thread (as shown by top -H and in /proc/<pid>/task/<tid>/comm), so the CPU of
// each thread can be told apart. Header-only, so plug-ins can use it without linking the platform
// library.
#pragma once

#include <pthread.h>

#include <string>
#include <string_view>

namespace velmora::platform {

inline void NameCurrentThread(std::string_view name) {
  constexpr size_t kMaxLength = 15;  // what Linux keeps
  const std::string cut(name.substr(0, kMaxLength));
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace velmora::platform
