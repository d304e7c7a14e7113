/*
 * Keeps one status record per object and turns it into readable text. A negative code passed to
 * SetError is stored, stamped with its source file and logged through ReportError. PassError
 * instead adopts a member's record as it stands. BuildText picks the wording from the SDK table
 * first and the system's messages second. One recursive lock per object guards the current and
 * saved records, so these methods can call each other while holding it.
 */
#include "JXSClientSDK/JXPClient/QZErrorHandler.h"

#include <cstring>
#include <mutex>

namespace {

// Puts detail and extra in place of the first and second "%s" of a message format. Done by hand so
// a '%' inside the values never acts as a conversion.
std::string FillPlaceholders(const char* format, const std::string& detail,
                             const std::string& extra) {
  std::string out;
  int used = 0;
  // A third "%s" is dropped, and any other '%' is copied literally.
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (used == 0)
        out += detail;
      if (used == 1)
        out += extra;
      ++used;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// The system's message for an error number; "" when it has none.
std::string SystemMessage(int number) {
  // The returned text need not lie in this buffer, so only the pointer is used.
  char buffer[256];
  const char* text = strerror_r(number, buffer, sizeof buffer);
  if (!text || std::strncmp(text, "Unknown error", 13) == 0)
    return {};
  return text;
}

}  // namespace

QZErrorHandler::QZErrorHandler() : logger_(&own_logger_) {}

QZErrorHandler::~QZErrorHandler() = default;

// Takes no lock itself; callers hold error_lock_. For example, -ETIMEDOUT outside the table, with
// detail " x", gives the system text, " x" and the source.
std::string QZErrorHandler::BuildText(const Status& status) const {
  const std::string source = status.file + ":" + std::to_string(status.line);
  if (status.code >= 0)
    return "OK [" + source + "]";
  if (const SdkErrorRow* row = FindSdkError(status.code)) {
    return FillPlaceholders(row->message, status.detail, status.extra) + " [" + source + "]";
  }
  return SystemMessage(-status.code) + status.detail + " [" + source + "]";
}

std::string QZErrorHandler::GetErrorText() {
  std::lock_guard lock(error_lock_);
  return BuildText(current_);
}

int QZErrorHandler::GetErrorCode() {
  std::lock_guard lock(error_lock_);
  return current_.code;
}

// There is one slot: a second backup overwrites the first.
void QZErrorHandler::BackupError() {
  std::lock_guard lock(error_lock_);
  saved_ = current_;
}

void QZErrorHandler::RestoreError() {
  std::lock_guard lock(error_lock_);
  current_ = saved_;
}

void QZErrorHandler::CopyError(const QZErrorHandler& other) {
  if (&other == this)
    return;
  // Copying through a local means the two locks are never held together, so objects copying from
  // each other cannot deadlock.
  Status copy;
  {
    std::lock_guard lock(other.error_lock_);
    copy = other.current_;
  }
  std::lock_guard lock(error_lock_);
  current_ = std::move(copy);
}

std::string QZErrorHandler::GetErrorSource() {
  std::lock_guard lock(error_lock_);
  // Locks again inside GetErrorLineText; holding it here keeps file and line from the same status.
  return current_.file + ":" + GetErrorLineText();
}

std::string QZErrorHandler::GetErrorLineText() {
  std::lock_guard lock(error_lock_);
  return std::to_string(current_.line);
}

std::string QZErrorHandler::GetErrorDetail() {
  std::lock_guard lock(error_lock_);
  return current_.detail;
}

std::string QZErrorHandler::GetErrorExtra() {
  std::lock_guard lock(error_lock_);
  return current_.extra;
}

void QZErrorHandler::SetLogger(Logger* logger) {
  // Null selects the object's own logger, so logger_ always points somewhere.
  logger_.store(logger ? logger : &own_logger_, std::memory_order_release);
}

Logger* QZErrorHandler::GetLogger() {
  return Log();
}

int QZErrorHandler::ReportError(const char* source_path) {
  std::lock_guard lock(error_lock_);
  if (current_.code >= 0)
    return current_.code;
  current_.file = SourceBaseName(source_path);
  if (Logger* log = Log()) {
    log->PrintRaw(LOG_ERROR, "ErrorCode=%d -> %s", current_.code, BuildText(current_).c_str());
  }
  return 0;
}

int QZErrorHandler::SetError(int code, std::string_view detail, std::string_view extra,
                             std::source_location where) {
  std::lock_guard lock(error_lock_);
  current_.code = code;
  current_.detail = detail;
  current_.extra = extra;
  current_.line = static_cast<int>(where.line());
  // Needs the fields above set first, since it reads them for the log line.
  ReportError(where.file_name());
  return code;
}

// Logs nothing itself; the member's file and line are kept.
int QZErrorHandler::PassError(const QZErrorHandler& member) {
  CopyError(member);
  return GetErrorCode();
}
