// One group of profiles, in file order.
#pragma once

#include <string>
#include <vector>

#include "dialogs/profile_store/profile_record.h"
#include "platform/system/secret_box.h"

namespace velmora::dialogs {

class ProfileFile;

class ProfileGroupRecord {
 public:
  ProfileGroupRecord(std::string name, std::string number, std::string folder,
                     velmora::platform::SecretBox& box)
      : name_(std::move(name)),
        number_(std::move(number)),
        folder_(std::move(folder)),
        box_(&box) {}

  // Replaces the profiles with those of group `group` in the file. Returns 0, or -EBADMSG when
  // sections of the group with unreadable secrets were left out.
  int LoadProfiles(const std::string& group);
  // The same from a file already read.
  int LoadProfilesFrom(velmora::dialogs::ProfileFile& file, const std::string& group);

  void Append(const ProfileRecord& record) { profiles_.push_back(record); }
  // Removes the first profile of that name; false when there is none.
  bool RemoveByName(const std::string& profile_name);
  // Gives the first profile of that name every field of `record`, in its place; false when
  // there is none.
  bool Replace(const std::string& profile_name, const ProfileRecord& record);

  const std::string& name() const { return name_; }
  const std::string& number() const { return number_; }
  const std::string& folder() const { return folder_; }
  const std::vector<ProfileRecord>& profiles() const { return profiles_; }

 private:
  std::vector<ProfileRecord>::iterator FindByName(const std::string& profile_name);

  std::string name_;
  std::string number_;  // decimal text
  std::string folder_;
  velmora::platform::SecretBox* box_;
  std::vector<ProfileRecord> profiles_;
};

}  // namespace velmora::dialogs
