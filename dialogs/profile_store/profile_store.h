// The profiles of profile.ini, grouped by group name. The store reads the whole file when it is
// made and rewrites it on Save; sections it did not take (gaps, repeats, foreign sections,
// secrets that did not open) are written back unchanged after the saved profiles, so a save
// never loses them. Numbered ones get the numbers after the saved profiles, so that no saved
// section hides them. A file that cannot be read (larger than kMaxProfileFileBytes, a FIFO, a
// folder) loads as an empty store that refuses to save, so the file stays as it is; a save that
// would make the file larger than that is refused too.
//
// Loads of the same file with the same box share one parse: the last loads are kept process-wide
// with the bytes they came from, and a load whose file holds the same bytes copies the result.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dialogs/profile_store/profile_group_record.h"
#include "dialogs/profile_store/profile_record.h"
#include "platform/system/secret_box.h"

namespace velmora::dialogs {

class ProfileStore {
 public:
  ProfileStore(std::string folder, velmora::platform::SecretBox& box);

  // Replaces the contents from the file. Returns 0; the read error of a file that exists but
  // cannot be read (see ReadWholeFile: -EFBIG, -EINVAL, -EISDIR, ...; the store is then empty);
  // or -EBADMSG when sections with unreadable secrets were left out (they stay in the file).
  int Load();
  // Adds a group unless one of that exact name exists; always true.
  bool AddGroup(const std::string& group_name);
  // Appends a copy to the first group of that name; false when there is none.
  bool AddProfile(const std::string& group_name, const ProfileRecord& record);
  // Removes the first profile of that name from the first group of that name.
  bool DeleteProfile(const std::string& group_name, const std::string& profile_name);
  // Rewrites the file atomically. Returns 0; the last load's read error when the file could not
  // be read; -EINVAL when a field holds a line break; -ENOKEY when the secrets cannot be
  // protected; -EFBIG beyond kMaxProfileFileBytes; else -errno of the failing step. On failure
  // the old file is unchanged.
  int Save();
  // The last load's read error of the file, or 0.
  int read_status() const { return read_status_; }

  const std::vector<ProfileGroupRecord>& groups() const { return groups_; }
  std::vector<ProfileGroupRecord>& groups() { return groups_; }
  const std::vector<std::string>& group_names() const { return group_names_; }
  const std::string& folder() const { return folder_; }

 private:
  ProfileGroupRecord* FindGroup(const std::string& group_name);
  int LoadFrom(std::string_view bytes);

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
  int read_status_ = 0;
};

}  // namespace velmora::dialogs
