#include "dialogs/profile_store/profile_store.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "dialogs/profile_store/profile_file.h"
#include "platform/system/atomic_file.h"
#include "platform/system/special_folders.h"

namespace velmora::dialogs {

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

// The last stores loaded, each with the folder, the box and the bytes it was loaded from. Every
// dialog loads the store (some twice), on the UI thread and the Wi-Fi worker's: a file that has
// not changed since is not parsed and decrypted again. Only clean loads are kept, so a key that
// was missing once is looked for again.
class LoadedStores {
 public:
  static LoadedStores& Instance() {
    static LoadedStores stores;
    return stores;
  }

  bool CopyTo(ProfileStore& store, uint64_t box_id, std::string_view bytes) {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_) {
      if (e.box_id == box_id && e.store.folder() == store.folder() && e.bytes == bytes) {
        store = e.store;
        return true;
      }
    }
    return false;
  }

  void Keep(const ProfileStore& store, uint64_t box_id, std::string_view bytes) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) {
      return e.box_id == box_id && e.store.folder() == store.folder();
    });
    if (entries_.size() == kMaxEntries)
      entries_.erase(entries_.begin());
    entries_.push_back({box_id, std::string(bytes), store});
  }

 private:
  // Stores of a few folders: the dialogs' data folder, and the one a test or a change of the
  // current directory points at.
  static constexpr size_t kMaxEntries = 4;
  struct Entry {
    uint64_t box_id;
    std::string bytes;
    ProfileStore store;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;  // oldest first
};

}  // namespace

ProfileStore::ProfileStore(std::string folder, SecretBox& box)
    : folder_(std::move(folder)), box_(&box) {
  Load();
}

int ProfileStore::Load() {
  std::string bytes;
  int read = velmora::platform::ReadWholeFile(folder_ + "/" + velmora::dialogs::kProfileFileName,
                                              &bytes, velmora::dialogs::kMaxProfileFileBytes);
  if (read == -ENOENT)
    read = 0;
  if (read == 0 && LoadedStores::Instance().CopyTo(*this, box_->instance_id(), bytes))
    return 0;
  const int status = LoadFrom(bytes);
  read_status_ = read;
  if (read != 0)
    return read;
  if (status == 0)
    LoadedStores::Instance().Keep(*this, box_->instance_id(), bytes);
  return status;
}

int ProfileStore::LoadFrom(std::string_view bytes) {
  groups_.clear();
  group_names_.clear();
  ProfileFile file(bytes, *box_);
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
  // Written now, the file would lose every profile that could not be read.
  if (read_status_ != 0)
    return read_status_;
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

  // A file the next load would refuse is not written.
  if (content.size() > velmora::dialogs::kMaxProfileFileBytes)
    return -EFBIG;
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

}  // namespace velmora::dialogs
