// Keeps the PC from dimming, switching the display off or sleeping during a presentation by
// switching the power scheme, and puts the user's scheme back afterwards.
//
// Machines with schemes named by GUID (version codes 16 to 18) get their High performance scheme
// activated. Others get a numbered scheme of the program's own, written under the given name with
// a fixed policy, which restoring deletes again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/power/power_backend.h"

namespace velmora::desktop {

class PresentationPowerScheme {
 public:
  // One numbered scheme as the last enumeration listed it.
  struct SchemeRecord {
    unsigned index = 0;
    std::string name;
  };

  PresentationPowerScheme(platform::PowerBackend& backend, int os_version_code);

  // Saves the active scheme (unless an earlier activation already saved the user's own) and
  // activates the presentation scheme. False when a step fails; the scheme is then left as that
  // step found it.
  bool ActivatePresentationPowerScheme(const std::string& name);
  // Reactivates the saved scheme, then deletes the schemes this object wrote.
  bool RestoreSavedPowerScheme();

  // The steps, each usable on its own.
  bool RestorePowerScheme();
  int GetActivePowerScheme();
  bool SetActivePowerScheme(const platform::PowerSchemeGuid* guid, int index);
  bool EnumPowerSchemes();
  bool FindPresentationScheme();
  int WritePresentationScheme();

  const std::optional<platform::PowerSchemeGuid>& saved_guid() const { return m_pSavedGuid; }
  const platform::PowerSchemeGuid& scheme_guid() const { return m_guidScheme; }
  int saved_index() const { return m_nSavedIndex; }
  int scheme_index() const { return m_nSchemeIndex; }
  int list_position() const { return m_nListPos; }
  const std::string& name() const { return m_strName; }
  const std::vector<SchemeRecord>& scheme_list() const { return m_schemeList; }

 private:
  bool UsesSchemeGuids() const { return os_version_code_ >= 16 && os_version_code_ <= 18; }

  platform::PowerBackend& backend_;
  int os_version_code_;

  std::optional<platform::PowerSchemeGuid> m_pSavedGuid;
  platform::PowerSchemeGuid m_guidScheme;
  int m_nSavedIndex = -1;
  int m_nSchemeIndex = 0;
  int m_nListPos = 0;
  std::string m_strName;

  std::vector<SchemeRecord> m_schemeList;
  int m_nHighestSchemeIndex = 0;

  // Set once an activation has changed the active scheme, until it is restored: while set, the
  // saved scheme is the user's own and a further activation keeps it.
  bool saved_scheme_held_ = false;
  // The numbered schemes this object wrote; restoring deletes these and no other.
  std::vector<unsigned> written_indexes_;
};

}  // namespace velmora::desktop
