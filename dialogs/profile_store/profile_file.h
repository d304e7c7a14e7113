// The profile file, profile.ini: one profile per section "1", "2", ... with the keys
// ProfileName, ProfileGroup, SSID, ServerIP, UserName, LoginCode, WPAKey in that order. The two
// secrets are stored protected for the user; clear values of older files are still read.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dialogs/profile_store/profile_record.h"
#include "platform/system/ini_file.h"
#include "platform/system/registry.h"
#include "platform/system/secret_box.h"

namespace velmora::dialogs {

inline constexpr const char* kProfileFileName = "profile.ini";
// The largest profile file read or written: about 70,000 profiles with protected secrets. A
// larger one is refused rather than read for long on the UI thread.
inline constexpr size_t kMaxProfileFileBytes = 16 * 1024 * 1024;

// The folder of profile.ini: the data-folder rule with Install_Path read into 128 characters.
std::string ProfileFolder(const platform::Registry& registry, const std::string& current_directory,
                          const std::string& local_app_data);

// The file as read once, with what each pass took from it. The profile sections are sorted by
// group when the file is read, so loading every group costs one pass over the file.
class ProfileFile {
 public:
  // Reads folder/profile.ini; a missing file, or one that cannot be read, reads as empty.
  ProfileFile(const std::string& folder, platform::SecretBox& box);
  // The file from bytes already read.
  ProfileFile(std::string_view bytes, platform::SecretBox& box);

  // 0 when the file was read or does not exist; else ReadWholeFile's -errno (-EFBIG beyond
  // kMaxProfileFileBytes, -EINVAL for a FIFO or a device, -EISDIR for a folder).
  int read_status() const { return read_status_; }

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
  void Index();
  bool ReadSecret(int n, const char* key, std::string* clear);
  std::string ReadValue(int n, const char* key) const;
  void SortSectionsByGroup();

  platform::IniDocument document_;
  platform::SecretBox& box_;
  int read_status_ = 0;
  size_t section_count_ = 0;
  std::unordered_map<std::string, size_t> section_index_;  // name -> index of its first section
  std::vector<std::string> group_names_;
  // Group (as a load compares it) -> numbers of its sections before the first without a group.
  std::unordered_map<std::string, std::vector<int>> group_sections_;
  std::set<size_t> taken_;
  int unreadable_ = 0;
};

}  // namespace velmora::dialogs
