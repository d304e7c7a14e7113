#include "dialogs/profile_store/profile_store.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "dialogs/profile_store/profile_file.h"
#include "platform/system/atomic_file.h"
#include "platform/system/special_folders.h"

using velmora::dialogs::ProfileFile;
using velmora::platform::SecretBox;

namespace {

bool HasLineBreak(const ProfileRecord& r) {
  for (const std::string* field : {&r.ProfileGroup, &r.ProfileName, &r.SSID, &r.ServerIP,
                                   &r.UserName, &r.LoginCode, &r.WPAKey})
    if (field->find_first_of("\r\n") != std::string::npos)
      return true;
  return false;
}

// The stored form of a secret; an empty one stays empty, there is nothing to hide.
bool StoredSecret(SecretBox& box, const std::string& clear, std::string* stored) {
  if (clear.empty()) {
    stored->clear();
    return true;
  }
  return box.Protect(clear, stored) == SecretBox::Status::kOk;
}

}  // namespace

ProfileStore::ProfileStore()
    : ProfileStore(velmora::dialogs::SystemProfileFolder(), SecretBox::User()) {}

ProfileStore::ProfileStore(std::string folder, SecretBox& box)
    : folder_(std::move(folder)), box_(&box) {
  Load();
}

int ProfileStore::Load() {
  groups_.clear();
  group_names_.clear();
  ProfileFile file(folder_, *box_);
  group_names_ = file.GroupNames();
  int status = 0;
  for (size_t i = 0; i < group_names_.size(); ++i) {
    ProfileGroupRecord group(group_names_[i], std::to_string(i), folder_, *box_);
    if (group.LoadProfilesFrom(file, group_names_[i]) != 0)
      status = -EBADMSG;
    groups_.push_back(std::move(group));
  }
  kept_preamble_ = file.document().Preamble();
  kept_sections_.clear();
  const std::vector<std::string> names = file.document().SectionNames();
  for (const size_t index : file.UntakenSections()) {
    const std::string& name = names[index];
    const bool numbered = !name.empty() && std::all_of(name.begin(), name.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    kept_sections_.push_back({numbered, file.document().SectionLines(index)});
  }
  return status;
}

ProfileGroupRecord* ProfileStore::FindGroup(const std::string& group_name) {
  const auto it = std::find_if(groups_.begin(), groups_.end(),
                               [&](const ProfileGroupRecord& g) { return g.name() == group_name; });
  return it == groups_.end() ? nullptr : &*it;
}

bool ProfileStore::AddGroup(const std::string& group_name) {
  if (FindGroup(group_name))
    return true;
  const std::string number =
      groups_.empty() ? "1" : std::to_string(std::stol("0" + groups_.back().number()) + 1);
  groups_.emplace_back(group_name, number, folder_, *box_);
  group_names_.push_back(group_name);
  return true;
}

bool ProfileStore::AddProfile(const std::string& group_name, const ProfileRecord& record) {
  ProfileGroupRecord* group = FindGroup(group_name);
  if (!group)
    return false;
  group->Append(record);
  return true;
}

bool ProfileStore::DeleteProfile(const std::string& group_name, const std::string& profile_name) {
  ProfileGroupRecord* group = FindGroup(group_name);
  return group && group->RemoveByName(profile_name);
}

int ProfileStore::Save() {
  std::string content;
  for (const std::string& line : kept_preamble_)
    content += line + "\n";
  int n = 1;
  for (const ProfileGroupRecord& group : groups_) {
    for (const ProfileRecord& p : group.profiles()) {
      if (HasLineBreak(p))
        return -EINVAL;
      std::string login_code, wpa_key;
      if (!StoredSecret(*box_, p.LoginCode, &login_code) ||
          !StoredSecret(*box_, p.WPAKey, &wpa_key))
        return -ENOKEY;
      content += "[" + std::to_string(n++) + "]\n";
      content += "ProfileName=" + p.ProfileName + "\n";
      content += "ProfileGroup=" + p.ProfileGroup + "\n";
      content += "SSID=" + p.SSID + "\n";
      content += "ServerIP=" + p.ServerIP + "\n";
      content += "UserName=" + p.UserName + "\n";
      content += "LoginCode=" + login_code + "\n";
      content += "WPAKey=" + wpa_key + "\n";
    }
  }
  for (const KeptSection& kept : kept_sections_) {
    for (size_t i = 0; i < kept.lines.size(); ++i)
      content += (i == 0 && kept.numbered ? "[" + std::to_string(n++) + "]" : kept.lines[i]) + "\n";
  }

  const std::string path = folder_ + "/" + velmora::dialogs::kProfileFileName;
  if (content.find_first_not_of(" \t\r\n") == std::string::npos) {  // an empty store leaves no file
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      return -errno;
    return 0;
  }
  if (const int rc = velmora::platform::CreateFolders(folder_, 0700); rc != 0)
    return rc;
  return velmora::platform::ReplaceFileAtomically(path, content, 0600);
}
