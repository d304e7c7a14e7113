/*
 * Holds one group's profiles in memory, filled from a ProfileFile and edited by name. Loading
 * swaps the whole list, while edits by name go through FindByName and so touch only the first
 * match; nothing here writes the file.
 */
#include "dialogs/profile_store/profile_group_record.h"

#include <errno.h>

#include <algorithm>

#include "dialogs/profile_store/profile_file.h"

namespace velmora::dialogs {

int ProfileGroupRecord::LoadProfiles(const std::string& group) {
  velmora::dialogs::ProfileFile file(folder_, *box_);
  return LoadProfilesFrom(file, group);
}

int ProfileGroupRecord::LoadProfilesFrom(velmora::dialogs::ProfileFile& file,
                                         const std::string& group) {
  // The file's count runs on across groups, so only its growth during this load tells whether this
  // group lost sections: 2 before and 3 after gives -EBADMSG.
  const int unreadable_before = file.unreadable_sections();
  profiles_ = file.LoadGroup(group);
  return file.unreadable_sections() > unreadable_before ? -EBADMSG : 0;
}

std::vector<ProfileRecord>::iterator ProfileGroupRecord::FindByName(
    const std::string& profile_name) {
  return std::find_if(profiles_.begin(), profiles_.end(),
                      [&](const ProfileRecord& p) { return p.ProfileName == profile_name; });
}

bool ProfileGroupRecord::RemoveByName(const std::string& profile_name) {
  const auto it = FindByName(profile_name);
  if (it == profiles_.end())
    return false;
  profiles_.erase(it);
  return true;
}

bool ProfileGroupRecord::Replace(const std::string& profile_name, const ProfileRecord& record) {
  const auto it = FindByName(profile_name);
  if (it == profiles_.end())
    return false;
  *it = record;
  return true;
}

}  // namespace velmora::dialogs
