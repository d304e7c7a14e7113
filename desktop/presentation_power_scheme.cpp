/*
 * Swaps the active power scheme for a presentation one and back again. Activation saves,
 * enumerates, writes, finds and activates, and each step leaves its result in members that later
 * steps read, so the order matters. The version code picks the route inside the steps: with GUIDs,
 * writing and finding do nothing and the GUID kept by the enumeration is activated; with numbers,
 * an own scheme is written, remembered in written_indexes_ and deleted on restoring.
 */
#include "desktop/presentation_power_scheme.h"

#include <algorithm>
#include <utility>

#include "desktop/presentation_power_policy.h"

namespace velmora::desktop {

using platform::PowerPolicy;
using platform::PowerSchemeGuid;
using platform::PowerStatus;

namespace {

// The GUID group that marks the system's High performance scheme.
constexpr uint16_t kHighPerformanceData2 = 0xE8BF;
// Numbered schemes of our own start here, clear of the system's predefined ones.
constexpr int kFirstOwnSchemeIndex = 11;

}  // namespace

PresentationPowerScheme::PresentationPowerScheme(platform::PowerBackend& backend,
                                                 int os_version_code)
    : backend_(backend), os_version_code_(os_version_code) {}

bool PresentationPowerScheme::ActivatePresentationPowerScheme(const std::string& name) {
  // A second activation finds the presentation scheme active: saving that would lose the user's.
  if (!saved_scheme_held_) {
    m_nSavedIndex = GetActivePowerScheme();
    if (m_nSavedIndex == -1)
      return false;
  }
  if (!EnumPowerSchemes())
    return false;
  m_strName = name;
  // The return value tells the route, not whether the write worked: 0 is the numbered form, 1 the
  // GUID form.
  if (WritePresentationScheme() == 0) {
    // The numbered form moves to scheme 0 before its own scheme is looked up.
    if (!SetActivePowerScheme(nullptr, 0))
      return false;
    // The active scheme has already changed here. If a later step fails, the next attempt must not
    // save scheme 0 over the user's.
    saved_scheme_held_ = true;
  }
  if (!FindPresentationScheme())
    return false;
  if (!SetActivePowerScheme(&m_guidScheme, m_nSchemeIndex))
    return false;
  saved_scheme_held_ = true;
  // A failing enumeration makes the call return false although the presentation scheme is already
  // active.
  return EnumPowerSchemes();
}

bool PresentationPowerScheme::RestoreSavedPowerScheme() {
  const bool reactivated =
      SetActivePowerScheme(m_pSavedGuid ? &*m_pSavedGuid : nullptr, m_nSavedIndex);
  // The flag stays set after a failure, so a further activation still keeps the user's scheme for
  // another restore.
  if (reactivated)
    saved_scheme_held_ = false;
  // Deletion comes after reactivation, so that the own scheme is normally no longer the active one
  // when it is deleted.
  const bool deleted = RestorePowerScheme();
  return reactivated && deleted;
}

bool PresentationPowerScheme::RestorePowerScheme() {
  if (UsesSchemeGuids())
    return true;
  if (!EnumPowerSchemes())
    return true;  // nothing listed, nothing deleted; the written schemes are kept for a retry
  bool result = true;
  std::vector<unsigned> not_deleted;
  for (const auto& record : m_schemeList) {
    // Name and index must both match: if index 12 was written here but now carries another name,
    // it is left alone.
    const bool written_here = std::find(written_indexes_.begin(), written_indexes_.end(),
                                        record.index) != written_indexes_.end();
    if (record.name != m_strName || !written_here)
      continue;
    result = backend_.DeletePwrScheme(record.index) == PowerStatus::kOk;
    if (!result)
      not_deleted.push_back(record.index);
  }
  // Written schemes that are gone or renamed are no longer ours to delete.
  written_indexes_ = std::move(not_deleted);
  return result;
}

int PresentationPowerScheme::GetActivePowerScheme() {
  if (UsesSchemeGuids()) {
    PowerSchemeGuid active;
    if (backend_.PowerGetActiveScheme(&active) != PowerStatus::kOk)
      return -1;
    // The GUID is the saved state on this route; the 0 returned only says that reading it worked.
    m_pSavedGuid = active;
    return 0;
  }
  unsigned index = 0;
  if (backend_.GetActivePwrScheme(&index) != PowerStatus::kOk)
    return -1;
  return static_cast<int>(index);
}

bool PresentationPowerScheme::SetActivePowerScheme(const PowerSchemeGuid* guid, int index) {
  // A null GUID means that there is nothing to switch to and counts as success.
  if (UsesSchemeGuids())
    return !guid || backend_.PowerSetActiveScheme(*guid) == PowerStatus::kOk;
  // -1 stands for no saved scheme; cast to unsigned it would become a huge index.
  if (index < 0)
    return false;
  // Activating a numbered scheme takes its policy too, so the stored one is read and handed back
  // unchanged.
  PowerPolicy policy;
  const auto scheme = static_cast<unsigned>(index);
  return backend_.ReadPwrScheme(scheme, &policy) == PowerStatus::kOk &&
         backend_.SetActivePwrScheme(scheme, policy) == PowerStatus::kOk;
}

bool PresentationPowerScheme::EnumPowerSchemes() {
  m_schemeList.clear();
  if (UsesSchemeGuids()) {
    // Walks to the High performance scheme; without one, the last scheme listed is taken.
    for (unsigned i = 0;; ++i) {
      PowerSchemeGuid scheme;
      const PowerStatus listed = backend_.PowerEnumerate(i, &scheme);
      if (listed == PowerStatus::kUnsupported)
        return false;
      if (listed != PowerStatus::kOk)
        return true;
      // Stored before the High performance test, which is how the last listed scheme remains when
      // none matches.
      m_guidScheme = scheme;
      std::string friendly_name;
      // The name itself is not used; the call only shows whether the backend supports reading it.
      if (backend_.PowerReadFriendlyName(scheme, &friendly_name) == PowerStatus::kUnsupported)
        return false;
      if (scheme.data2 == kHighPerformanceData2)
        return true;
    }
  }
  // Starts from 0 each time, so a scheme that has been deleted no longer pushes the next own index
  // up.
  m_nHighestSchemeIndex = 0;
  const PowerStatus listed =
      backend_.EnumPwrSchemes([this](unsigned index, const std::string& name, const PowerPolicy&) {
        m_schemeList.push_back({index, name});
        m_nHighestSchemeIndex = std::max(m_nHighestSchemeIndex, static_cast<int>(index));
        return true;
      });
  return listed == PowerStatus::kOk;
}

bool PresentationPowerScheme::FindPresentationScheme() {
  if (UsesSchemeGuids())
    return true;
  // Lists again because the own scheme was written after the previous enumeration; the first entry
  // with the name wins.
  EnumPowerSchemes();
  for (size_t i = 0; i < m_schemeList.size(); ++i) {
    if (m_schemeList[i].name == m_strName) {
      m_nSchemeIndex = static_cast<int>(m_schemeList[i].index);
      m_nListPos = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

int PresentationPowerScheme::WritePresentationScheme() {
  if (UsesSchemeGuids())
    return 1;
  // One past the highest listed index, but at least 11: a highest index of 5 gives 11, and 14
  // gives 15.
  const auto index =
      static_cast<unsigned>(std::max(kFirstOwnSchemeIndex, m_nHighestSchemeIndex + 1));
  if (backend_.WritePwrScheme(index, m_strName, m_strName, PresentationPowerPolicy()) ==
      PowerStatus::kOk)
    written_indexes_.push_back(index);
  return 0;
}

}  // namespace velmora::desktop
