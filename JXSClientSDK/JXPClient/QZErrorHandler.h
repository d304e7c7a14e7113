// The error record that every SDK object carries: the status of its last operation with the texts
// and source line that explain it, and the logger its trace goes to.
//
// An operation ends with SetError (or PassError when a member object failed) and returns its
// result: 0 success, a negative SDK or negated system code, or a positive value the operation
// reports (such as a receiver's answer byte).
#pragma once

#include <atomic>
#include <source_location>
#include <string>
#include <string_view>

#include <boost/thread/recursive_mutex.hpp>

#include "JXSClientSDK/JXPClient/Logger.h"
#include "JXSClientSDK/JXPClient/SdkErrorTable.h"

class QZErrorHandler {
 public:
  QZErrorHandler();
  virtual ~QZErrorHandler();
  QZErrorHandler(const QZErrorHandler&) = delete;
  QZErrorHandler& operator=(const QZErrorHandler&) = delete;

  // The text of the current status: "OK [file:line]", the table message with its detail and extra
  // values, or the system's text for an unknown negative code followed by the detail.
  virtual std::string GetErrorText();
  virtual int GetErrorCode();
  virtual void BackupError();
  virtual void RestoreError();
  // Takes the status of a member object (the saved set is not copied).
  virtual void CopyError(const QZErrorHandler& other);
  // "file:line" of the status.
  virtual std::string GetErrorSource();
  virtual void SetLogger(Logger* logger);
  virtual Logger* GetLogger();

  // Logs "ErrorCode=%d -> %s" for a negative code and returns 0; returns a code >= 0 as it is.
  int ReportError(const char* source_path);
  std::string GetErrorLineText();

  std::string GetErrorDetail();
  std::string GetErrorExtra();

 protected:
  // The exit of an operation: stores code, detail, extra and the caller's line, reports the
  // error, and returns the code.
  int SetError(int code, std::string_view detail = {}, std::string_view extra = {},
               std::source_location where = std::source_location::current());
  // The exit of an operation that failed because a member object did: copies its record and
  // returns its code.
  int PassError(const QZErrorHandler& member);

  Logger* Log() { return logger_.load(std::memory_order_acquire); }
  Logger& OwnLogger() { return own_logger_; }

 private:
  struct Status {
    int code = 0;
    std::string detail;
    std::string extra;
    int line = 0;
    std::string file;
  };

  std::string BuildText(const Status& status) const;

  mutable boost::recursive_mutex error_lock_;
  Status current_;
  Status saved_;
  Logger own_logger_;
  std::atomic<Logger*> logger_;
};
