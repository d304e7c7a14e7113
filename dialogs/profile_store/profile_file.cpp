#include "dialogs/profile_store/profile_file.h"

#include <algorithm>

#include "app/settings/data_folder.h"
#include "platform/system/atomic_file.h"
#include "platform/system/special_folders.h"
#include "platform/system/text_encoding.h"

namespace velmora::dialogs {
namespace {

// Install_Path is read into 128 characters; values into 5120.
constexpr size_t kInstallPathBuffer = 128;
constexpr size_t kValueBuffer = 5120;

}  // namespace

std::string ProfileFolder(const platform::Registry& registry, const std::string& current_directory,
                          const std::string& local_app_data) {
  return app::ChooseDataFolder(app::ReadInstallPath(registry, kInstallPathBuffer),
                               current_directory, local_app_data);
}

std::string SystemProfileFolder() {
  return ProfileFolder(platform::FileRegistry::User(), platform::CurrentDirectory(),
                       platform::LocalAppDataFolder());
}

ProfileFile::ProfileFile(const std::string& folder, platform::SecretBox& box) : box_(box) {
  std::string bytes;
  platform::ReadWholeFile(folder + "/" + kProfileFileName, &bytes);
  document_ = platform::IniDocument::Parse(bytes);
  section_names_ = document_.SectionNames();
}

long ProfileFile::SectionIndex(int n) const {
  const std::string name = std::to_string(n);
  const auto it = std::find(section_names_.begin(), section_names_.end(), name);
  return it == section_names_.end() ? -1 : static_cast<long>(it - section_names_.begin());
}

std::vector<std::string> ProfileFile::GroupNames() const {
  std::vector<std::string> names;
  for (int n = 1;; ++n) {
    const std::string group = document_.Get(std::to_string(n), "ProfileGroup").value_or("");
    if (group.empty())
      break;
    if (std::find(names.begin(), names.end(), group) == names.end())
      names.push_back(group);
  }
  return names;
}

bool ProfileFile::ReadSecret(int n, const char* key, std::string* clear) {
  const std::string stored(platform::TruncateCodePoints(
      document_.Get(std::to_string(n), key).value_or(""), kValueBuffer - 1));
  using Status = platform::SecretBox::Status;
  switch (box_.Unprotect(stored, clear)) {
    case Status::kOk:
      return true;
    case Status::kNotProtected:  // written before protection existed
      *clear = stored;
      return true;
    case Status::kTampered:
    case Status::kNoKey:
      break;
  }
  return false;
}

std::vector<ProfileRecord> ProfileFile::LoadGroup(const std::string& group) {
  std::vector<ProfileRecord> profiles;
  const auto read = [&](int n, const char* key) {
    return std::string(platform::TruncateCodePoints(
        document_.Get(std::to_string(n), key).value_or(""), kValueBuffer - 1));
  };
  for (int n = 1;; ++n) {
    const std::string section_group = read(n, "ProfileGroup");
    if (section_group.empty())
      break;
    if (section_group != group)
      continue;
    ProfileRecord record;
    record.ProfileName = read(n, "ProfileName");
    if (record.ProfileName.empty())
      break;
    if (std::any_of(profiles.begin(), profiles.end(),
                    [&](const ProfileRecord& p) { return p.ProfileName == record.ProfileName; }))
      continue;
    // A secret that does not open leaves its section out, untouched in the file.
    if (!ReadSecret(n, "LoginCode", &record.LoginCode) ||
        !ReadSecret(n, "WPAKey", &record.WPAKey)) {
      ++unreadable_;
      continue;
    }
    record.ProfileGroup = section_group;
    record.SSID = read(n, "SSID");
    record.ServerIP = read(n, "ServerIP");
    record.UserName = read(n, "UserName");
    profiles.push_back(std::move(record));
    taken_.insert(static_cast<size_t>(SectionIndex(n)));
  }
  return profiles;
}

std::vector<size_t> ProfileFile::UntakenSections() const {
  std::vector<size_t> untaken;
  for (size_t i = 0; i < section_names_.size(); ++i)
    if (!taken_.count(i))
      untaken.push_back(i);
  return untaken;
}

}  // namespace velmora::dialogs
