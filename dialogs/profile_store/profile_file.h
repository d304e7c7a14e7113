// The profile file, profile.ini: one profile per section "1", "2", ... with the keys
// ProfileName, ProfileGroup, SSID, ServerIP, UserName, LoginCode, WPAKey in that order. The two
// secrets are stored protected for the user; clear values of older files are still read.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "dialogs/profile_store/profile_record.h"
#include "platform/system/ini_file.h"
#include "platform/system/registry.h"
#include "platform/system/secret_box.h"

namespace velmora::dialogs {

inline constexpr const char* kProfileFileName = "profile.ini";

// The folder of profile.ini: the data-folder rule with Install_Path read into 128 characters.
std::string ProfileFolder(const platform::Registry& registry, const std::string& current_directory,
                          const std::string& local_app_data);
// The folder of profile.ini for this user and the current directory.
std::string SystemProfileFolder();

// The file as read once, with what each pass took from it.
class ProfileFile {
 public:
  // Reads folder/profile.ini; a missing file reads as empty.
  ProfileFile(const std::string& folder, platform::SecretBox& box);

  // Group names of sections 1, 2, ... up to the first without a group, first appearance first.
  std::vector<std::string> GroupNames() const;
  // The profiles of one group, as a group's load takes them (records the sections it took).
  std::vector<ProfileRecord> LoadGroup(const std::string& group);

  // Indexes (in the file's section list) of sections no load took.
  std::vector<size_t> UntakenSections() const;
  const platform::IniDocument& document() const { return document_; }
  // Sections whose protected values did not open (changed, or another user's key).
  int unreadable_sections() const { return unreadable_; }

 private:
  // File section index of section "n" (the first of that name), or -1.
  long SectionIndex(int n) const;
  bool ReadSecret(int n, const char* key, std::string* clear);

  platform::IniDocument document_;
  platform::SecretBox& box_;
  std::vector<std::string> section_names_;
  std::set<size_t> taken_;
  int unreadable_ = 0;
};

}  // namespace velmora::dialogs
