// The record a fake plug-in keeps of the calls it gets: one line of text a call, handed to the
// test (and then forgotten) through a function the plug-in exports. Each plug-in owns one record.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace velmora::testing {

class PluginCallRecord {
 public:
  // Adds one line; returns 0, the answer of a call that worked.
  int Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard lock(lock_);
    calls_ += line;
    calls_ += '\n';
    return 0;
  }

  // The lines so far, as far as they fit, and forgets them.
  void Take(char* out, size_t size) {
    std::lock_guard lock(lock_);
    std::snprintf(out, size, "%s", calls_.c_str());
    calls_.clear();
  }

 private:
  std::mutex lock_;
  std::string calls_;
};

}  // namespace velmora::testing
