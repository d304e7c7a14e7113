/*
 * Parses the profile file once, sorts its numbered sections by group, and hands out each group's
 * records with their secrets opened. Both constructors end in Index, which fills the lookup tables
 * LoadGroup relies on. LoadGroup notes the sections it turned into records in taken_, and
 * UntakenSections lists the rest, so its answer is complete only after the wanted groups have been
 * loaded.
 */
#include "dialogs/profile_store/profile_file.h"

#include <errno.h>

#include <unordered_set>

#include "base/data_folder/data_folder.h"
#include "platform/system/atomic_file.h"
#include "platform/system/text_encoding.h"

namespace velmora::dialogs {
namespace {

// Install_Path is read into 128 characters; values into 5120.
constexpr size_t kInstallPathBuffer = 128;
constexpr size_t kValueBuffer = 5120;

}  // namespace

std::string ProfileFolder(const platform::Registry& registry, const std::string& current_directory,
                          const std::string& local_app_data) {
  return base::ChooseDataFolder(base::ReadInstallPath(registry, kInstallPathBuffer),
                                current_directory, local_app_data);
}

ProfileFile::ProfileFile(const std::string& folder, platform::SecretBox& box) : box_(box) {
  std::string bytes;
  read_status_ =
      platform::ReadWholeFile(folder + "/" + kProfileFileName, &bytes, kMaxProfileFileBytes);
  // A missing file counts as an empty one and gives status 0; other errors stay in read_status_.
  if (read_status_ == -ENOENT)
    read_status_ = 0;
  document_ = platform::IniDocument::Parse(bytes);
  Index();
}

ProfileFile::ProfileFile(std::string_view bytes, platform::SecretBox& box)
    : document_(platform::IniDocument::Parse(bytes)), box_(box) {
  Index();
}

void ProfileFile::Index() {
  const std::vector<std::string> names = document_.SectionNames();
  section_count_ = names.size();
  // emplace keeps the first index when a name repeats, so a later section of the same name is
  // never marked as taken.
  for (size_t i = 0; i < names.size(); ++i)
    section_index_.emplace(names[i], i);
  SortSectionsByGroup();
}

void ProfileFile::SortSectionsByGroup() {
  std::unordered_set<std::string> seen;
  // The numbering must be unbroken: with groups Home, Office, Home in 1 to 3, none in 4 and Home
  // in 5, the names are Home and Office, Home maps to {1, 3}, and 5 is not reached.
  for (int n = 1;; ++n) {
    const std::string group = document_.Get(std::to_string(n), "ProfileGroup").value_or("");
    if (group.empty())
      break;
    if (seen.insert(group).second)
      group_names_.push_back(group);
    group_sections_[std::string(platform::TruncateCodePoints(group, kValueBuffer - 1))].push_back(
        n);
  }
}

std::string ProfileFile::ReadValue(int n, const char* key) const {
  return std::string(platform::TruncateCodePoints(
      document_.Get(std::to_string(n), key).value_or(""), kValueBuffer - 1));
}

std::vector<std::string> ProfileFile::GroupNames() const {
  return group_names_;
}

bool ProfileFile::ReadSecret(int n, const char* key, std::string* clear) {
  const std::string stored = ReadValue(n, key);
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
  const auto sections = group_sections_.find(group);
  if (sections == group_sections_.end())
    return profiles;
  std::unordered_set<std::string> loaded_names;
  for (const int n : sections->second) {
    ProfileRecord record;
    record.ProfileName = ReadValue(n, "ProfileName");
    // A nameless section ends the group: of sections 2, 5 and 7 with no name in 5, only 2 loads.
    if (record.ProfileName.empty())
      break;
    if (loaded_names.count(record.ProfileName))
      continue;
    // A secret that does not open leaves its section out, untouched in the file.
    if (!ReadSecret(n, "LoginCode", &record.LoginCode) ||
        !ReadSecret(n, "WPAKey", &record.WPAKey)) {
      // Counts a section once even if both secrets are bad, since || stops at the first failure.
      // Its name is not remembered, so a later section of that name can still load.
      ++unreadable_;
      continue;
    }
    record.ProfileGroup = ReadValue(n, "ProfileGroup");
    record.SSID = ReadValue(n, "SSID");
    record.ServerIP = ReadValue(n, "ServerIP");
    record.UserName = ReadValue(n, "UserName");
    loaded_names.insert(record.ProfileName);
    profiles.push_back(std::move(record));
    // Marked last, so that sections skipped above stay untaken and the store can write them back.
    taken_.insert(section_index_.at(std::to_string(n)));
  }
  return profiles;
}

std::vector<size_t> ProfileFile::UntakenSections() const {
  std::vector<size_t> untaken;
  for (size_t i = 0; i < section_count_; ++i)
    if (!taken_.count(i))
      untaken.push_back(i);
  return untaken;
}

}  // namespace velmora::dialogs
