// What the common dialog reaches outside itself, as interfaces its opener fills: the receiver it
// describes, the nested dialogs it opens, the main window's receiver search, and the system
// services.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/common_dialog/common_dlg_setup.h"
#include "platform/ui/types.h"

class CQZin;

namespace velmora::platform {
class Registry;
class SecretBox;
class WlanBackend;
}  // namespace velmora::platform

namespace velmora::dialogs {

class CQZCommonDlg;
class UrlLauncher;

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
  // `dialog` was made from `setup` by its opener and is not open yet; returns how it ended.
  virtual CommonDlgOutcome Run(CQZCommonDlg& dialog, const CommonDlgSetup& setup) = 0;
};

// The main window's side of the receiver list (mode 2): its refresh runs the main window's
// receiver search, whose entries the list then shows.
class CommonDlgHost {
 public:
  virtual ~CommonDlgHost() = default;
  virtual std::vector<ServerListEntry> SearchServers() = 0;
};

// Services a dialog uses; nested dialogs share their opener's. The secret box, the Wi-Fi backend,
// the registry, the browser launcher, the local data folder, the start folder, the locale and the
// login name are required (a dialog is not made without them; the composition root picks the
// system's); the others have defaults.
struct CommonDlgServices {
  CommonDlgNestedRunner* nested = nullptr;
  // Null: a refresh of the receiver list finds no new receiver.
  CommonDlgHost* host = nullptr;
  // Opens the receiver's page in the desktop's browser.
  UrlLauncher* url_launcher = nullptr;
  velmora::platform::Registry* registry = nullptr;
  // Opens the secrets of the profile file.
  velmora::platform::SecretBox* secret_box = nullptr;
  // Where the profile editors read the key stored for a network.
  std::shared_ptr<velmora::platform::WlanBackend> wlan;
  // The user's local application data.
  std::string local_app_data;
  // The folder the program was started in, which holds jxs.ini and profile.ini unless
  // Install_Path names it. It is not the program folder (`m_strAppFolder`), which holds the
  // shipped files.
  std::string start_folder;
  // The locale that chooses the receiver page's language.
  std::string locale;
  // The user's login name for empty user-name fields.
  std::function<std::string()> login_name;
};

}  // namespace velmora::dialogs
