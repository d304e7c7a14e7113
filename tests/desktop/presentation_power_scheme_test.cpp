/*
 * Runs PresentationPowerScheme against FakePowerBackend, an in-memory machine that holds the
 * schemes, the active one and a log of the calls made. The version code passed along with the
 * machine picks the form: 14 works with numbered schemes, 16 to 18 with schemes named by GUID. The
 * GUID form switches to a scheme that is already there, while the numbered form writes one of its
 * own and has to delete it on restore. The tests build a machine, activate or restore, and then
 * read the machine's state or log, so the machine must outlive the scheme object working on it.
 */
#include "desktop/presentation_power_scheme.h"

#include <array>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/presentation_power_policy.h"
#include "tests/desktop/fake_power_backend.h"

namespace velmora::desktop {
namespace {

using platform::kBalancedScheme;
using platform::kHighPerformanceScheme;
using platform::kPowerSaverScheme;
using platform::PowerStatus;
using ::testing::ElementsAre;
using testing::FakePowerBackend;

constexpr int kWindows7 = 17;
constexpr int kWindowsXpSp2 = 14;
// Passed to both forms, but only the numbered one stores it, as name and description of the scheme
// it writes; that scheme is then looked up again by this text.
constexpr char kName[] = "Velmora3";

// A machine with schemes named by GUID, Balanced active.
FakePowerBackend GuidMachine(bool with_high_performance = true) {
  // The order of the list matters, since it is walked by position: Balanced is 0, High performance
  // 1 and Power saver last, so stopping early and running to the end give different results.
  FakePowerBackend machine;
  machine.guid_schemes = {{kBalancedScheme, "Balanced"}};
  if (with_high_performance)
    machine.guid_schemes.push_back({kHighPerformanceScheme, "High performance"});
  machine.guid_schemes.push_back({kPowerSaverScheme, "Power saver"});
  machine.active_guid = kBalancedScheme;
  return machine;
}

// A machine with numbered schemes at the given indexes (each with its own policy), `active` on.
FakePowerBackend NumberedMachine(const std::vector<unsigned>& indexes, unsigned active) {
  FakePowerBackend machine;
  for (unsigned index : indexes) {
    platform::PowerPolicy policy;
    policy.user.revision = 1;
    // Gives each scheme a policy unlike the others: index 0 gets 60, index 3 gets 240.
    policy.user.idle_timeout_ac = 60 * (index + 1);
    machine.schemes[index] = {"Scheme " + std::to_string(index), "", policy};
  }
  // Need not be one of `indexes`; some cases below keep 3 active without listing it.
  machine.active_index = active;
  return machine;
}

// The log shows two walks: the first looks for High performance and ends at position 1, the second
// follows the switch and ends at the same position, where the scheme now active stands.
TEST(PresentationPowerSchemeTest, GuidFormActivatesHighPerformanceAndRestoresTheUsersScheme) {
  auto machine = GuidMachine();
  PresentationPowerScheme scheme(machine, kWindows7);
  ASSERT_TRUE(scheme.ActivatePresentationPowerScheme(kName));
  EXPECT_EQ(machine.active_guid, kHighPerformanceScheme);
  EXPECT_EQ(scheme.saved_guid(), kBalancedScheme);
  EXPECT_EQ(scheme.saved_index(), 0);
  // The walk stops at High performance; nothing is written on this form.
  EXPECT_THAT(machine.log,
              ElementsAre("PowerGetActiveScheme", "PowerEnumerate(0)", "PowerReadFriendlyName",
                          "PowerEnumerate(1)", "PowerReadFriendlyName", "PowerSetActiveScheme",
                          "PowerEnumerate(0)", "PowerReadFriendlyName", "PowerEnumerate(1)",
                          "PowerReadFriendlyName"));

  // Clears the activation's calls so that the check below sees the restore alone: one call,
  // because the saved GUID is enough and no list has to be walked.
  machine.log.clear();
  ASSERT_TRUE(scheme.RestoreSavedPowerScheme());
  EXPECT_EQ(machine.active_guid, kBalancedScheme);
  EXPECT_THAT(machine.log, ElementsAre("PowerSetActiveScheme"));
}

// With Balanced at 0 and Power saver at 1 the walk never meets High performance, so it runs out at
// position 1 and that scheme is switched on.
TEST(PresentationPowerSchemeTest, GuidFormWithoutHighPerformanceTakesTheLastScheme) {
  auto machine = GuidMachine(/*with_high_performance=*/false);
  PresentationPowerScheme scheme(machine, 16);
  ASSERT_TRUE(scheme.ActivatePresentationPowerScheme(kName));
  EXPECT_EQ(machine.active_guid, kPowerSaverScheme);
}

// The expected index is one more than the highest in use, but not below 11: a highest of 5 or 10
// gives 11, 14 gives 15 and 11 gives 12.
TEST(PresentationPowerSchemeTest, NumberedFormWritesItsSchemeAboveTheOthers) {
  struct Case {
    std::vector<unsigned> existing;
    unsigned written;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5}, 11},
      {{0, 1, 2, 3, 4, 5, 14}, 15},
      {{0, 1, 10}, 11},
      {{0, 11}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    auto machine = NumberedMachine(c.existing, 3);
    PresentationPowerScheme scheme(machine, kWindowsXpSp2);
    ASSERT_TRUE(scheme.ActivatePresentationPowerScheme(kName));
    // Stops here if the scheme is missing, because the subscripts below would otherwise add an
    // empty entry and compare that.
    ASSERT_TRUE(machine.schemes.count(c.written));
    EXPECT_EQ(machine.schemes[c.written].name, kName);
    EXPECT_EQ(machine.schemes[c.written].description, kName);
    EXPECT_EQ(machine.active_index, c.written);
    EXPECT_EQ(scheme.saved_index(), 3);
  }
}

// The first listing finds 3 as the highest index, so 11 is written. Scheme 0 is read and switched
// on before ours, the second listing leads to 11, and the third, after the switch, gives its place
// in the list.
TEST(PresentationPowerSchemeTest, NumberedFormCallsInOrder) {
  auto machine = NumberedMachine({0, 1, 3}, 3);
  PresentationPowerScheme scheme(machine, kWindowsXpSp2);
  ASSERT_TRUE(scheme.ActivatePresentationPowerScheme(kName));
  EXPECT_THAT(machine.log,
              ElementsAre("GetActivePwrScheme", "EnumPwrSchemes", "WritePwrScheme(11)",
                          "ReadPwrScheme(0)", "SetActivePwrScheme(0)", "EnumPwrSchemes",
                          "ReadPwrScheme(11)", "SetActivePwrScheme(11)", "EnumPwrSchemes"));
  EXPECT_EQ(scheme.scheme_index(), 11);
  // Counted from 0 in the list 0, 1, 3, 11, so it differs from the index.
  EXPECT_EQ(scheme.list_position(), 3);
}

// Pins the policy down as raw bytes, once as built and once as it arrives at the backend, so a
// changed value, width or offset shows up even when the struct still compiles.
TEST(PresentationPowerSchemeTest, PresentationPolicyHasTheExactRecordBytes) {
  // (offset, width, value); every other byte is 0.
  struct Field {
    size_t offset, width;
    uint32_t value;
  };
  const Field fields[] = {// User part.
                          {0, 4, 1},
                          {8, 4, 1},
                          {32, 4, 300},
                          {36, 1, 2},
                          {37, 1, 2},
                          {40, 4, 2},
                          {44, 4, 2},
                          {72, 1, 1},
                          {73, 1, 1},
                          {74, 1, 100},
                          {75, 1, 100},
                          {76, 1, 100},
                          {77, 1, 100},
                          // Machine part, from byte 80.
                          {80, 4, 1},
                          {84, 4, 2},
                          {88, 4, 2},
                          {92, 4, 2},
                          {96, 4, 2},
                          {120, 4, 2},
                          {124, 4, 0x80000000},
                          {132, 4, 2},
                          {136, 4, 0x80000000}};
  // Starts all zero, so the bytes the table leaves out, such as 4 to 7, are compared as well.
  std::array<uint8_t, platform::kPowerPolicySize> expected{};
  for (const auto& f : fields) {
    // Lowest byte first: 300 at offset 32 becomes 0x2C, 0x01, 0, 0. A width above 4 would shift
    // the 32-bit value by 32 or more, which is undefined.
    for (size_t i = 0; i < f.width; ++i)
      expected[f.offset + i] = static_cast<uint8_t>(f.value >> (8 * i));
  }
  EXPECT_EQ(platform::PowerPolicyBytes(PresentationPowerPolicy()), expected);

  auto machine = NumberedMachine({0, 1}, 1);
  PresentationPowerScheme scheme(machine, kWindowsXpSp2);
  ASSERT_TRUE(scheme.ActivatePresentationPowerScheme(kName));
  EXPECT_EQ(platform::PowerPolicyBytes(machine.schemes[11].policy), expected);
}

// The second activation starts while a presentation scheme is already on, and must not save that
// one as the user's.
TEST(PresentationPowerSchemeTest, ActivatingTwiceStillRestoresTheUsersScheme) {
  auto numbered = NumberedMachine({0, 1, 3}, 3);
  // A scheme the user happens to have named like ours is not the program's to delete.
  numbered.schemes[7] = {kName, "mine", {}};
  numbered.schemes[7].policy.user.revision = 1;
  PresentationPowerScheme xp(numbered, kWindowsXpSp2);
  // Each activation writes a new scheme, 11 and then 12, yet the lookup by name reaches 7 first
  // and switches that on both times.
  ASSERT_TRUE(xp.ActivatePresentationPowerScheme(kName));
  ASSERT_TRUE(xp.ActivatePresentationPowerScheme(kName));
  EXPECT_EQ(xp.saved_index(), 3);
  EXPECT_TRUE(numbered.schemes.count(11) && numbered.schemes.count(12));
  EXPECT_EQ(numbered.active_index, 7);  // the first scheme of that name is found

  // Deletion goes by the indexes that were written, not by name: 11 and 12 go, 7 stays.
  ASSERT_TRUE(xp.RestoreSavedPowerScheme());
  EXPECT_EQ(numbered.active_index, 3);
  std::vector<unsigned> left;
  for (const auto& [index, s] : numbered.schemes)
    left.push_back(index);
  EXPECT_THAT(left, ElementsAre(0, 1, 3, 7));

  auto guid = GuidMachine();
  PresentationPowerScheme vista(guid, kWindows7);
  ASSERT_TRUE(vista.ActivatePresentationPowerScheme(kName));
  // High performance is active at this point; saving it now would lose Balanced.
  ASSERT_TRUE(vista.ActivatePresentationPowerScheme(kName));
  EXPECT_EQ(vista.saved_guid(), kBalancedScheme);
  ASSERT_TRUE(vista.RestoreSavedPowerScheme());
  EXPECT_EQ(guid.active_guid, kBalancedScheme);

  // After a restore the next activation saves afresh.
  guid.active_guid = kPowerSaverScheme;
  ASSERT_TRUE(vista.ActivatePresentationPowerScheme(kName));
  EXPECT_EQ(vista.saved_guid(), kPowerSaverScheme);
}

// A numbered row fails one backend call, checks which scheme that leaves on, then restores and
// expects the machine as it began. The active index tells how far activation got: 3 before the
// first switch, 0 once scheme 0 is on, 11 once ours is.
TEST(PresentationPowerSchemeTest, FailureAtAnyStepIsReportedAndRestoreUndoesIt) {
  struct Case {
    const char* function;
    // Counts calls of that function alone, from 1: the second SetActivePwrScheme is the one that
    // would switch to 11.
    int nth;
    PowerStatus status;
    unsigned active_after_failure;
  };
  const Case numbered_cases[] = {
      {"GetActivePwrScheme", 1, PowerStatus::kUnsupported, 3},
      {"EnumPwrSchemes", 1, PowerStatus::kFailed, 3},
      {"WritePwrScheme", 1, PowerStatus::kFailed, 0},  // scheme 0 is on, ours cannot be found
      {"ReadPwrScheme", 1, PowerStatus::kFailed, 3},
      {"SetActivePwrScheme", 1, PowerStatus::kFailed, 3},
      {"EnumPwrSchemes", 2, PowerStatus::kFailed, 0},
      {"ReadPwrScheme", 2, PowerStatus::kFailed, 0},
      {"SetActivePwrScheme", 2, PowerStatus::kFailed, 0},
      {"EnumPwrSchemes", 3, PowerStatus::kFailed, 11},
  };
  for (const auto& c : numbered_cases) {
    SCOPED_TRACE(std::string(c.function) + " #" + std::to_string(c.nth));
    auto machine = NumberedMachine({0, 1, 3}, 3);
    machine.Fail(c.function, c.nth, c.status);
    PresentationPowerScheme scheme(machine, kWindowsXpSp2);
    EXPECT_FALSE(scheme.ActivatePresentationPowerScheme(kName));
    EXPECT_EQ(machine.active_index, c.active_after_failure);
    scheme.RestoreSavedPowerScheme();
    EXPECT_EQ(machine.active_index, 3u);
    // A scheme written at 11 before the failure must be gone too, which leaves 0, 1 and 3.
    EXPECT_EQ(machine.schemes.size(), 3u);
  }

  // The first call of each function fails here, at or before the switch, so Balanced stays active
  // without a restore.
  const std::pair<const char*, PowerStatus> guid_cases[] = {
      {"PowerGetActiveScheme", PowerStatus::kFailed},
      {"PowerEnumerate", PowerStatus::kUnsupported},
      {"PowerReadFriendlyName", PowerStatus::kUnsupported},
      {"PowerSetActiveScheme", PowerStatus::kFailed},
  };
  for (const auto& [function, status] : guid_cases) {
    SCOPED_TRACE(function);
    auto machine = GuidMachine();
    machine.Fail(function, 1, status);
    PresentationPowerScheme scheme(machine, kWindows7);
    EXPECT_FALSE(scheme.ActivatePresentationPowerScheme(kName));
    EXPECT_EQ(machine.active_guid, kBalancedScheme);
  }
}

// With no activation before them, both restore calls succeed, and the empty log shows that neither
// reached the backend.
TEST(PresentationPowerSchemeTest, GuidFormRestoreDeletesNothing) {
  auto machine = GuidMachine();
  PresentationPowerScheme scheme(machine, 18);
  EXPECT_TRUE(scheme.RestorePowerScheme());
  EXPECT_TRUE(scheme.RestoreSavedPowerScheme());  // nothing saved: nothing to reactivate
  EXPECT_TRUE(machine.log.empty());
}

}  // namespace
}  // namespace velmora::desktop
