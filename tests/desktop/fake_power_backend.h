// A power backend holding schemes in memory, with a log of the calls made and failures that a test
// can inject into the n-th call of a function.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/power/power_backend.h"

namespace velmora::testing {

// Holds two independent sets of schemes, one known by GUID and one by number, each with its own
// active entry. Every override passes through Enter first, so a call is logged even when an
// injected failure keeps it from acting.
class FakePowerBackend final : public platform::PowerBackend {
 public:
  using Guid = platform::PowerSchemeGuid;
  using Policy = platform::PowerPolicy;
  using Status = platform::PowerStatus;

  struct NumberedScheme {
    std::string name;
    std::string description;
    Policy policy;
  };

  // GUID form.
  std::vector<std::pair<Guid, std::string>> guid_schemes;
  Guid active_guid;
  // Numbered form.
  std::map<unsigned, NumberedScheme> schemes;
  unsigned active_index = 0;

  std::vector<std::string> log;

  // The n-th call (1-based) of `function` answers `status` without acting.
  void Fail(const std::string& function, int nth = 1, Status status = Status::kFailed) {
    failures_[function] = {nth, status};
  }

  Status PowerGetActiveScheme(Guid* active) override {
    if (auto failed = Enter("PowerGetActiveScheme"))
      return *failed;
    *active = active_guid;
    return Status::kOk;
  }
  Status PowerSetActiveScheme(const Guid& scheme) override {
    if (auto failed = Enter("PowerSetActiveScheme"))
      return *failed;
    // Only a listed GUID can become active; an unknown one fails and leaves the active scheme as
    // it was.
    for (const auto& [guid, name] : guid_schemes) {
      if (guid == scheme) {
        active_guid = scheme;
        return Status::kOk;
      }
    }
    return Status::kFailed;
  }
  Status PowerEnumerate(unsigned index, Guid* scheme) override {
    if (auto failed = Enter("PowerEnumerate(" + std::to_string(index) + ")", "PowerEnumerate"))
      return *failed;
    // The failure past the end is what tells a caller to stop counting up: with three schemes, 0
    // to 2 succeed and 3 fails.
    if (index >= guid_schemes.size())
      return Status::kFailed;
    *scheme = guid_schemes[index].first;
    return Status::kOk;
  }
  Status PowerReadFriendlyName(const Guid& scheme, std::string* name) override {
    if (auto failed = Enter("PowerReadFriendlyName"))
      return *failed;
    for (const auto& [guid, friendly] : guid_schemes) {
      if (guid == scheme) {
        *name = friendly;
        return Status::kOk;
      }
    }
    return Status::kFailed;
  }

  Status GetActivePwrScheme(unsigned* index) override {
    if (auto failed = Enter("GetActivePwrScheme"))
      return *failed;
    *index = active_index;
    return Status::kOk;
  }
  Status ReadPwrScheme(unsigned index, Policy* policy) override {
    if (auto failed = Enter("ReadPwrScheme(" + std::to_string(index) + ")", "ReadPwrScheme"))
      return *failed;
    const auto it = schemes.find(index);
    if (it == schemes.end())
      return Status::kFailed;
    *policy = it->second.policy;
    return Status::kOk;
  }
  Status SetActivePwrScheme(unsigned index, const Policy& policy) override {
    if (auto failed =
            Enter("SetActivePwrScheme(" + std::to_string(index) + ")", "SetActivePwrScheme"))
      return *failed;
    const auto it = schemes.find(index);
    // The policy has to equal the stored one, so a caller must first have read or written exactly
    // these values. Otherwise the call fails and the active number stays unchanged.
    if (it == schemes.end() || !(it->second.policy == policy))
      return Status::kFailed;
    active_index = index;
    return Status::kOk;
  }
  Status EnumPwrSchemes(const SchemeVisitor& visit) override {
    if (auto failed = Enter("EnumPwrSchemes"))
      return *failed;
    for (const auto& [index, scheme] : schemes) {
      // A visitor ends the walk by returning false, and the call still answers kOk. The loop runs
      // over the live map, so a visitor must not delete the scheme it is being shown.
      if (!visit(index, scheme.name, scheme.policy))
        break;
    }
    return Status::kOk;
  }
  Status WritePwrScheme(unsigned index, const std::string& name, const std::string& description,
                        const Policy& policy) override {
    if (auto failed = Enter("WritePwrScheme(" + std::to_string(index) + ")", "WritePwrScheme"))
      return *failed;
    // Creates the scheme or replaces the whole entry under that number, name and description
    // included.
    schemes[index] = {name, description, policy};
    return Status::kOk;
  }
  Status DeletePwrScheme(unsigned index) override {
    if (auto failed = Enter("DeletePwrScheme(" + std::to_string(index) + ")", "DeletePwrScheme"))
      return *failed;
    // The erase reports how many entries it removed, so deleting an unknown number fails.
    return schemes.erase(index) ? Status::kOk : Status::kFailed;
  }

 private:
  // Logs the call; the injected answer when this call is the one to fail.
  std::optional<Status> Enter(const std::string& entry, const std::string& function = {}) {
    log.push_back(entry);
    // The log entry may carry an index, but counting goes by the bare name. After
    // Fail("ReadPwrScheme", 2), reading scheme 0 logs "ReadPwrScheme(0)" and succeeds as call 1,
    // reading scheme 5 is call 2 and gets the injected status, and call 3 acts normally again.
    const std::string key = function.empty() ? entry : function;
    const int count = ++calls_[key];
    const auto it = failures_.find(key);
    if (it != failures_.end() && it->second.first == count)
      return it->second.second;
    return std::nullopt;
  }

  std::map<std::string, std::pair<int, Status>> failures_;
  std::map<std::string, int> calls_;
};

}  // namespace velmora::testing
