/*
 * Formats log messages and writes them as whole lines to the standard error stream or a file.
 * Print and PrintRaw test the level without a lock, build the text, and pass it to Emit, which
 * picks the sink under the lock and calls the overridable WriteLine. Opening first closes the
 * earlier sink and publishes the new one last, so a logger whose open failed stays off. The lock
 * must be recursive, because these methods take it again while a caller in the same chain holds
 * it.
 */
#include "JXSClientSDK/JXPClient/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <mutex>

namespace {

// Runs vsnprintf twice, first to measure and then to write. The first pass uses a copy because a
// va_list cannot be read again once consumed. An empty result and a formatting error both give an
// empty string.
std::string FormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed <= 0)
    return {};
  std::string text(static_cast<size_t>(needed), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

// Hands an already formatted text to WriteLine without letting a '%' in it act as a conversion.
// The single variadic value is the text (a const char*).
void CallWriteLine(Logger& logger, std::FILE* stream, int level, ...) {
  va_list args;
  va_start(args, level);
  logger.WriteLine(stream, level, "%s", args);
  va_end(args);
}

}  // namespace

const char* LogLevelTag(int level) {
  // Levels match exactly: 250 is tagged "UNKNOWN" although Enabled compares it by number like any
  // other level.
  switch (level) {
    case LOG_FATAL:
      return "FATAL ";
    case LOG_ALERT:
      return "ALERT ";
    case LOG_CRIT:
      return "CRIT  ";
    case LOG_ERROR:
      return "ERROR ";
    case LOG_WARN:
      return "WARN  ";
    case LOG_NOTICE:
      return "NOTICE";
    case LOG_INFO:
      return "INFO  ";
    case LOG_DEBUG:
      return "DEBUG ";
    default:
      return "UNKNOWN";
  }
}

const char* SourceBaseName(const char* path) {
  if (!path)
    return "";
  const char* base = path;
  // Both separators count: "a/b\c.cpp" gives "c.cpp", and a path ending in a separator gives an
  // empty string.
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\')
      base = p + 1;
  }
  return base;
}

Logger::~Logger() {
  Close();
}

int Logger::Open(const char* path, int max_level, bool append) {
  std::lock_guard lock(lock_);
  // Any negative code from OpenOwned is folded into kOpenFailed; call OpenOwned directly to learn
  // the reason.
  if (path)
    return OpenOwned(path, max_level, append) == 0 ? 0 : kOpenFailed;
  Close();
  max_level_.store(max_level, std::memory_order_relaxed);
  sink_.store(Sink::kStderr, std::memory_order_release);
  return 0;
}

int Logger::OpenOwned(const char* path, int max_level, bool append) {
  return OpenChecked(path, max_level, append, /*create=*/true);
}

int Logger::OpenOwnedExisting(const char* path, int max_level) {
  return OpenChecked(path, max_level, /*append=*/false, /*create=*/false);
}

int Logger::OpenChecked(const char* path, int max_level, bool append, bool create) {
  std::lock_guard lock(lock_);
  // The previous sink goes first, so a failed open does not fall back to the old file.
  Close();
  // O_NOFOLLOW: a link planted under the name must not lead the log into another file.
  // O_NONBLOCK: a FIFO planted under the name must not hold the caller.
  const int flags =
      O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0);
  int fd = ::open(path, flags);
  bool created = false;
  // A file made meanwhile by someone else (EEXIST) is opened, and checked, as any existing one.
  for (int attempt = 0; fd < 0 && errno == ENOENT && create && attempt < 2; ++attempt) {
    // O_EXCL makes creation fail if the name has appeared since the first open. If that file
    // vanishes again before the reopen, errno is ENOENT and the second attempt creates it.
    fd = ::open(path, flags | O_CREAT | O_EXCL, 0600);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST)
      fd = ::open(path, flags);
  }
  if (fd < 0)
    return -errno;
  struct stat info {};
  int rc = 0;
  // The checks use the open descriptor, not the path, so they describe the very file that will be
  // written. Truncation comes last, and O_TRUNC is not used above, so a refused file keeps its
  // contents.
  if (::fstat(fd, &info) != 0)
    rc = -errno;
  else if (!S_ISREG(info.st_mode))
    rc = -EINVAL;
  else if (info.st_uid != ::geteuid())
    rc = -EPERM;
  else if (!append && !created && ::ftruncate(fd, 0) != 0)
    rc = -errno;
  if (rc == 0) {
    file_ = ::fdopen(fd, append ? "a" : "w");
    if (!file_)
      rc = -errno;
  }
  if (rc != 0) {
    ::close(fd);
    // The code was saved in `rc` before close, which may change errno.
    return rc;
  }
  max_level_.store(max_level, std::memory_order_relaxed);
  // Stored after the level with release order, so a thread that sees the sink on also sees its
  // level.
  sink_.store(Sink::kFile, std::memory_order_release);
  return 0;
}

void Logger::Close() {
  std::lock_guard lock(lock_);
  sink_.store(Sink::kNone, std::memory_order_release);
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void Logger::Print(const char* source_file, int line, int level, const char* format, ...) {
  if (!Enabled(level))
    return;
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  text += " [";
  text += SourceBaseName(source_file);
  text += ':';
  text += std::to_string(line);
  text += ']';
  Emit(level, text);
}

void Logger::PrintRaw(int level, const char* format, ...) {
  if (!Enabled(level))
    return;
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  Emit(level, text);
}

// Reads the sink again under the lock, since Close may have run after the caller's Enabled test;
// the line is then dropped.
void Logger::Emit(int level, const std::string& text) {
  std::lock_guard lock(lock_);
  switch (sink_.load(std::memory_order_acquire)) {
    case Sink::kNone:
      return;
    case Sink::kStderr:
      CallWriteLine(*this, stderr, level, text.c_str());
      return;
    case Sink::kFile:
      if (file_)
        CallWriteLine(*this, file_, level, text.c_str());
      return;
  }
}

void Logger::WriteTimestamp(std::FILE* stream) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Milliseconds are cut, not rounded: 45,600,000 ns prints as 045, and the largest value is 999.
  std::fprintf(stream, "%02hd:%02hd:%02hd.%03hd ", static_cast<short>(local.tm_hour),
               static_cast<short>(local.tm_min), static_cast<short>(local.tm_sec),
               static_cast<short>(now.tv_nsec / 1000000));
}

void Logger::WriteLine(std::FILE* stream, int level, const char* format, va_list args) {
  std::lock_guard lock(lock_);
  WriteTimestamp(stream);
  std::fputs(LogLevelTag(level), stream);
  std::fputs("| ", stream);
  std::vfprintf(stream, format, args);
  std::fputc('\n', stream);
  // Flushed per line, so lines already written are not lost in the stream buffer if the process
  // dies.
  std::fflush(stream);
}
