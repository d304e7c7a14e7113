/*
 * Opens the receiver's web page or a help guide in the browser, and starts programs from the
 * program folder. Each launcher method checks its input first: an unusable argument gives -EINVAL,
 * a missing file -ENOENT, and neither reaches the browser or the program launcher. Otherwise the
 * result of that call is passed back.
 */
#include "app/system_menu/outside_launcher.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dialogs/common_dialog/receiver_page.h"
#include "platform/system/program_launcher.h"

namespace velmora::app {
namespace {

// All ones read the same in either byte order, so no conversion is needed.
constexpr platform::Ipv4Net kBroadcast = 0xFFFFFFFF;

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// RunStartup can change the current directory, so a relative folder would depend on how the
// program was started.
bool IsAbsoluteFolder(const std::string& folder) {
  return !folder.empty() && folder.front() == '/';
}

}  // namespace

std::optional<std::string> WebAdminUrl(platform::Ipv4Net receiver) {
  if (receiver == platform::kIpv4Any || receiver == platform::kIpv4None || receiver == kBroadcast)
    return std::nullopt;
  return "http://" + platform::FormatIpv4(receiver);
}

// Tags are compared whole: "de" gets the German guide, "de-AT" the English one.
std::string HelpFileName(const std::string& language_tag) {
  if (language_tag == "de")
    return "user_guide_de.html";
  if (language_tag == "ja")
    return "user_guide_ja.html";
  return "user_guide_en.html";
}

bool IsProgramInstalled(const std::string& program_folder, const std::string& name) {
  if (!IsAbsoluteFolder(program_folder) || !IsPlainFileName(name))
    return false;
  const std::string path = program_folder + "/" + name;
  // A folder can pass the X_OK test too, hence the check for a regular file.
  return IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

int OutsideLauncher::OpenWebAdmin(platform::Ipv4Net receiver) {
  const std::optional<std::string> url = WebAdminUrl(receiver);
  if (!url)
    return -EINVAL;
  return browser_.Open(*url);
}

std::optional<std::string> HelpFilePath(const std::string& program_folder,
                                        const std::string& language_tag) {
  if (!IsAbsoluteFolder(program_folder))
    return std::nullopt;
  const std::string folder = program_folder + "/" + kHelpFolder + "/";
  // The empty tag yields the English name, so "ja" tries the Japanese guide and then the English
  // one.
  for (const std::string& name : {HelpFileName(language_tag), HelpFileName("")}) {
    if (IsRegularFile(folder + name))
      return folder + name;
  }
  return std::nullopt;
}

int OutsideLauncher::OpenHelp(const std::string& program_folder, const std::string& language_tag) {
  // HelpFilePath gives nullopt for a bad folder and for a missing guide alike; testing the folder
  // here keeps the two error codes apart.
  if (!IsAbsoluteFolder(program_folder))
    return -EINVAL;
  const std::optional<std::string> guide = HelpFilePath(program_folder, language_tag);
  return guide ? browser_.Open(*guide) : -ENOENT;
}

int OutsideLauncher::RunProgram(const std::string& program_folder, const std::string& name,
                                const std::vector<std::string>& args) {
  // Tested before IsProgramInstalled, whose plain false would turn a name such as "../x" into
  // -ENOENT.
  if (!IsAbsoluteFolder(program_folder) || !IsPlainFileName(name))
    return -EINVAL;
  if (!IsProgramInstalled(program_folder, name))
    return -ENOENT;
  return programs_.Launch(program_folder + "/" + name, args);
}

}  // namespace velmora::app
