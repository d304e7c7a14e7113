/*
 * Checks how a description of a Windows version becomes a small version code. A table test feeds
 * descriptions straight to the mapping; the other tests replace the provider behind
 * GetOSVersionCode and collect the notices it raises. The silent and the loud variant give the
 * same codes and differ only in the notice.
 */
#include "base/system_info/os_version_code.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using velmora::base::GetOSVersionCode;
using velmora::base::GetOSVersionCodeSilent;
using velmora::base::MapOsVersionCode;
using velmora::base::ScopedVersionNoticeHandler;
using velmora::platform::FixedWindowsVersion;
using velmora::platform::ScopedWindowsVersionProvider;
using velmora::platform::WindowsVersionFields;
using F = WindowsVersionFields;

// The defaults describe a workstation without service pack, suite or R2 flag, so a row names only
// what matters to it.
F Make(int platform, int major, int minor, std::string sp = "", int type = F::kWorkstation,
       unsigned suite = 0, bool r2 = false) {
  F f;
  f.platform_id = platform;
  f.major = major;
  f.minor = minor;
  f.service_pack = std::move(sp);
  f.product_type = type;
  f.suite_mask = suite;
  f.server_r2 = r2;
  return f;
}

TEST(OsVersionCodeTest, EveryRowOfTheTable) {
  // Code 0 means that the table has no entry. Some rows pin the order of the checks: a 5.2 server
  // with both the storage suite and R2 is 8, not 7, and a 5.2 workstation is 15 even with both
  // set. Service pack text must match whole and with letter case, so "Service Pack 2a" gives 0.
  const struct {
    F fields;
    int code;
    const char* what;
  } rows[] = {
      {Make(F::kWin32s, 3, 1), 1, "Win32s"},
      {Make(F::kWindows9x, 4, 0), 2, "95"},
      {Make(F::kWindows9x, 4, 10), 3, "98"},
      {Make(F::kWindows9x, 4, 90), 4, "Me"},
      {Make(F::kWindows9x, 4, 3), 0, "other 9x"},
      {Make(F::kWindowsNt, 4, 0), 5, "NT 4"},
      {Make(F::kWindowsNt, 10, 0), 5, "later major"},
      {Make(F::kWindowsNt, 5, 0), 6, "2000"},
      {Make(F::kWindowsNt, 5, 2, "", F::kServer, F::kSuiteStorageServer), 7, "storage server"},
      {Make(F::kWindowsNt, 5, 2, "", F::kServer, F::kSuiteStorageServer, true), 8, "R2 first"},
      {Make(F::kWindowsNt, 5, 2, "", F::kServer, 0, true), 8, "Server 2003 R2"},
      {Make(F::kWindowsNt, 5, 2, "", F::kDomainController), 9, "Server 2003"},
      {Make(F::kWindowsNt, 5, 3), 10, "5.3"},
      {Make(F::kWindowsNt, 5, 1, "Service Pack 1"), 12, "XP SP1"},
      {Make(F::kWindowsNt, 5, 1, "Service Pack 2"), 14, "XP SP2"},
      {Make(F::kWindowsNt, 5, 1, "Service Pack 3"), 14, "XP SP3"},
      {Make(F::kWindowsNt, 5, 1, ""), 0, "XP without service pack"},
      {Make(F::kWindowsNt, 5, 1, "service pack 2"), 0, "other letter case"},
      {Make(F::kWindowsNt, 5, 1, "Service Pack 2a"), 0, "longer text"},
      {Make(F::kWindowsNt, 5, 2, "", F::kWorkstation, F::kSuiteStorageServer, true), 15, "XP x64"},
      {Make(F::kWindowsNt, 6, 0), 16, "Vista"},
      {Make(F::kWindowsNt, 6, 1), 17, "7"},
      {Make(F::kWindowsNt, 6, 2), 18, "8"},
      {Make(F::kWindowsNt, 6, 3), 0, "8.1"},
      {Make(F::kWindowsNt, 5, 4), 0, "5.4"},
      {velmora::platform::HostWindowsVersion(), 0, "this system"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(MapOsVersionCode(row.fields), row.code) << row.what;
}

TEST(OsVersionCodeTest, ProviderDefaultsToWindows7AndCanBeReplaced) {
  // Without a replacement the provider answers as Windows 7, version 6.1, which maps to 17.
  EXPECT_EQ(GetOSVersionCode(), 17);
  const FixedWindowsVersion xp(Make(F::kWindowsNt, 5, 1, "Service Pack 1"));
  {
    ScopedWindowsVersionProvider scoped(xp);
    EXPECT_EQ(GetOSVersionCode(), 12);
    EXPECT_EQ(GetOSVersionCodeSilent(), 12);
  }
  EXPECT_EQ(GetOSVersionCodeSilent(), 17);
}

TEST(OsVersionCodeTest, UnknownNt5MinorIsAnnouncedOnlyByTheLoudVariant) {
  std::vector<std::string> notices;
  ScopedVersionNoticeHandler handler([&](const std::string& text) { notices.push_back(text); });
  const FixedWindowsVersion odd(Make(F::kWindowsNt, 5, 7));
  ScopedWindowsVersionProvider scoped(odd);
  // Called first, while the list is still empty, so the single notice found at the end must come
  // from the loud variant. Its text carries the minor number, 7 for version 5.7.
  EXPECT_EQ(GetOSVersionCodeSilent(), 0);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(GetOSVersionCode(), 0);
  EXPECT_EQ(notices, std::vector<std::string>{"Version : 7"});
}

}  // namespace
