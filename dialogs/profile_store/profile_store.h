// The profiles of profile.ini, grouped by group name. The store reads the whole file when it is
// made and rewrites it on Save; sections it did not take (gaps, repeats, foreign sections,
// secrets that did not open) are written back unchanged after the saved profiles, so a save
// never loses them. Numbered ones get the numbers after the saved profiles, so that no saved
// section hides them.
#pragma once

#include <string>
#include <vector>

#include "dialogs/profile_store/profile_group_record.h"
#include "dialogs/profile_store/profile_record.h"
#include "platform/system/secret_box.h"

class ProfileStore {
 public:
  // The user's store in the profile folder of the current directory.
  ProfileStore();
  ProfileStore(std::string folder, velmora::platform::SecretBox& box);

  // Replaces the contents from the file. Returns 0, or -EBADMSG when sections with unreadable
  // secrets were left out (they stay in the file).
  int Load();
  // Adds a group unless one of that exact name exists; always true.
  bool AddGroup(const std::string& group_name);
  // Appends a copy to the first group of that name; false when there is none.
  bool AddProfile(const std::string& group_name, const ProfileRecord& record);
  // Removes the first profile of that name from the first group of that name.
  bool DeleteProfile(const std::string& group_name, const std::string& profile_name);
  // Rewrites the file atomically. Returns 0; -EINVAL when a field holds a line break;
  // -ENOKEY when the secrets cannot be protected; else -errno of the failing step. On failure
  // the old file is unchanged.
  int Save();

  const std::vector<ProfileGroupRecord>& groups() const { return groups_; }
  std::vector<ProfileGroupRecord>& groups() { return groups_; }
  const std::vector<std::string>& group_names() const { return group_names_; }
  const std::string& folder() const { return folder_; }

 private:
  ProfileGroupRecord* FindGroup(const std::string& group_name);

  std::string folder_;
  velmora::platform::SecretBox* box_;
  std::vector<ProfileGroupRecord> groups_;
  std::vector<std::string> group_names_;
  struct KeptSection {
    bool numbered;                   // a profile section: renumbered after the saved profiles
    std::vector<std::string> lines;  // as read, header first
  };
  std::vector<std::string> kept_preamble_;
  std::vector<KeptSection> kept_sections_;
};
