// What the menu opens outside the program: the receiver's home page and the user guide in the
// desktop's browser (xdg-open, the address or file as its one argument), and the token maker by
// its absolute path in the program folder. Nothing goes through a shell, and an address is built
// only from a checked receiver address.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/net/ipv4.h"

namespace velmora::dialogs {
class UrlLauncher;
}  // namespace velmora::dialogs

namespace velmora::platform {
class ProgramLauncher;
}

namespace velmora::app {

// The token maker's file name in the program folder.
inline constexpr const char* kTokenMakerProgram = "KeyStick";
// The user guide's folder in the program folder.
inline constexpr const char* kHelpFolder = "Help";

// "http://a.b.c.d" for a receiver address (network order); nullopt for no address, the any
// address and the broadcast address.
std::optional<std::string> WebAdminUrl(platform::Ipv4Net receiver);

// The user guide's file name for a language tag ("de", "ja", anything else: English).
std::string HelpFileName(const std::string& language_tag);

// The user guide OpenHelp opens: the language's from `program_folder`/Help, else the English one;
// nullopt when the folder is not absolute or neither guide is there.
std::optional<std::string> HelpFilePath(const std::string& program_folder,
                                        const std::string& language_tag);

// True when `program_folder` is absolute, `name` a plain file name and `program_folder`/`name` an
// executable file: the program RunProgram would start is there.
bool IsProgramInstalled(const std::string& program_folder, const std::string& name);

class OutsideLauncher {
 public:
  OutsideLauncher(dialogs::UrlLauncher& browser, platform::ProgramLauncher& programs)
      : browser_(browser), programs_(programs) {}

  // 0, or -errno: -EINVAL for a receiver address that is none, -ENOENT when no browser opener is
  // installed.
  int OpenWebAdmin(platform::Ipv4Net receiver);
  // Opens HelpFilePath's guide; -ENOENT when there is none, else the browser opener's result.
  int OpenHelp(const std::string& program_folder, const std::string& language_tag);
  // Starts `program_folder`/`name` with `args`; -EINVAL unless the folder is absolute and the
  // name a plain file name, -ENOENT when the program is not there or not executable.
  int RunProgram(const std::string& program_folder, const std::string& name,
                 const std::vector<std::string>& args);

 private:
  dialogs::UrlLauncher& browser_;
  platform::ProgramLauncher& programs_;
};

}  // namespace velmora::app
