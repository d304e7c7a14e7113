// What the common dialog reaches outside itself, as seams: the receiver it describes, the
// nested dialogs it opens, the actions of its buttons and keys, and the system services.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/types.h"

class CQZCommonDlg;
class CQZin;
class UrlLauncher;

namespace velmora::platform {
class Registry;
class SecretBox;
}  // namespace velmora::platform

// The five fields of the current receiver's SDK object that the dialog shows.
class CommonDlgDevice {
 public:
  virtual ~CommonDlgDevice() = default;
  virtual std::string DeviceName() const = 0;
  virtual std::string LoginCode() const = 0;
  // Network order (first octet in the lowest byte).
  virtual uint32_t ReceiverIp() const = 0;
  virtual bool NeedsNoLoginCode() const = 0;
  virtual std::string UserName() const = 0;
};

// Runs the nested dialogs (questions, messages, editors) a dialog opens. The default runs them
// modally; tests answer them instead.
class CommonDlgNestedRunner {
 public:
  virtual ~CommonDlgNestedRunner() = default;
  // `dialog` is configured by its opener; returns its modal result.
  virtual int Run(CQZCommonDlg& dialog) = 0;
};

// The user's actions inside the dialog: button clicks, keys, list and combo events.
class CommonDlgActions {
 public:
  virtual ~CommonDlgActions() = default;
  virtual void OnSkinButtonClicked(CQZCommonDlg& dialog, CQZin* element) = 0;
  // A key-down message before dialog processing; true when it needs no more processing.
  virtual bool OnKeyDown(CQZCommonDlg& dialog, velmora::platform::Message& message) = 0;
  virtual void OnListClick(CQZCommonDlg& dialog) = 0;
  virtual void OnListDblClk(CQZCommonDlg& dialog) = 0;
  virtual void OnGroupChanged(CQZCommonDlg& dialog) = 0;
};

// Services a dialog uses; nested dialogs share their opener's. Null members take the system's.
struct CommonDlgServices {
  CommonDlgNestedRunner* nested = nullptr;
  CommonDlgActions* actions = nullptr;
  UrlLauncher* url_launcher = nullptr;
  velmora::platform::Registry* registry = nullptr;
  velmora::platform::SecretBox* secret_box = nullptr;
  // The user's local application data ("" for the system's).
  std::string local_app_data;
  // The locale that chooses the receiver page's language ("" for the environment's).
  std::string locale;
  // The user's login name for empty user-name fields (unset: the environment's).
  std::function<std::string()> login_name;
};
