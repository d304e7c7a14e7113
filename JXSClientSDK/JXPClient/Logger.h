// A leveled log sink: the standard error stream or a file. Each line holds the local time, the
// level tag, "| ", the message and, for Print, the caller's source file name and line.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <boost/thread/recursive_mutex.hpp>

enum LogLevel {
  LOG_FATAL = 0,
  LOG_ALERT = 100,
  LOG_CRIT = 200,
  LOG_ERROR = 300,
  LOG_WARN = 400,
  LOG_NOTICE = 500,
  LOG_INFO = 600,
  LOG_DEBUG = 700,
};

// The six-character tag of a level, "UNKNOWN" for any other value.
const char* LogLevelTag(int level);

class Logger {
 public:
  static constexpr int kOpenFailed = -10;

  Logger() = default;
  virtual ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Without a path the sink is the standard error stream; a path is opened as OpenOwned does.
  // Returns 0, or kOpenFailed when the file cannot be opened (the logger then stays off).
  int Open(const char* path, int max_level, bool append);
  // Writes to a log file named by a setting: an existing file is opened without following a
  // symbolic link and without waiting on a FIFO, accepted only when it is a regular file owned
  // by this user, and only then emptied (unless `append`); a missing one is created new (never
  // through a link that appears meanwhile) with mode 0600. Returns 0, -ELOOP for a symbolic link,
  // -EINVAL for anything but a regular file, -EPERM for a file of another user, or another
  // -errno (-EISDIR, -ENOENT for a missing folder, ...); the logger stays off on any error and
  // the file is left as it was.
  int OpenOwned(const char* path, int max_level, bool append);
  // The same for a file that must already exist (-ENOENT when there is none); always emptied.
  int OpenOwnedExisting(const char* path, int max_level);
  // Closes the file and switches the logger off.
  void Close();
  bool IsOn() const { return sink_.load(std::memory_order_acquire) != Sink::kNone; }
  int MaxLevel() const { return max_level_.load(std::memory_order_relaxed); }
  bool Enabled(int level) const { return IsOn() && level <= MaxLevel(); }

  // Formats the message, then appends " [<file base name>:<line>]".
  void Print(const char* source_file, int line, int level, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  // Same gate, no suffix.
  void PrintRaw(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // Writes one whole line to a stream. Overridable so a subclass can observe or redirect lines.
  virtual void WriteLine(std::FILE* stream, int level, const char* format, va_list args);

 private:
  enum class Sink { kNone, kStderr, kFile };

  int OpenChecked(const char* path, int max_level, bool append, bool create);
  void Emit(int level, const std::string& text);
  static void WriteTimestamp(std::FILE* stream);

  boost::recursive_mutex lock_;
  std::FILE* file_ = nullptr;
  std::atomic<int> max_level_{0};
  std::atomic<Sink> sink_{Sink::kNone};
};

// The part of a path after its last '/' or '\' (the whole path when it has neither).
const char* SourceBaseName(const char* path);

// Logs through a Logger pointer with the caller's file and line.
#define QZ_LOG(logger, level, ...)                                     \
  do {                                                                 \
    Logger* qz_log_target_ = (logger);                                 \
    if (qz_log_target_ && qz_log_target_->Enabled(level))              \
      qz_log_target_->Print(__FILE__, __LINE__, (level), __VA_ARGS__); \
  } while (0)
