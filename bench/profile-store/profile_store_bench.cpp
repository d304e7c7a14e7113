// Loading a profile file of 2,000 to 60,000 profiles (secrets protected, 50 groups), as every
// common dialog does when it opens.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "dialogs/profile_store/profile_store.h"
#include "platform/system/secret_box.h"
#include "tests/support/temp_dir.h"

using velmora::dialogs::ProfileGroupRecord;
using velmora::dialogs::ProfileRecord;
using velmora::dialogs::ProfileStore;

namespace {

using velmora::platform::SecretBox;

class ProfileFolder {
 public:
  explicit ProfileFolder(int profiles) {
    SecretBox box(key_path_);
    ProfileStore store(folder_, box);
    for (int n = 1; n <= profiles; ++n) {
      ProfileRecord p;
      p.ProfileGroup = "Group " + std::to_string(n % 50);
      p.ProfileName = "Room " + std::to_string(n);
      p.SSID = "net-" + std::to_string(n % 300);
      p.ServerIP = "10.0." + std::to_string(n / 250 % 250) + "." + std::to_string(n % 250 + 1);
      p.UserName = "presenter";
      p.LoginCode = std::to_string(1000 + n % 9000);
      p.WPAKey = "key-" + std::to_string(n);
      store.AddGroup(p.ProfileGroup);
      store.AddProfile(p.ProfileGroup, p);
    }
    if (store.Save() != 0)
      throw std::runtime_error("cannot write the profile file");
  }
  const std::string& folder() const { return folder_; }
  const std::string& key_path() const { return key_path_; }
  size_t file_bytes() const { return std::filesystem::file_size(folder_ + "/profile.ini"); }

 private:
  velmora::testing::TempDir dir_;
  std::string folder_ = dir_.path().string();
  std::string key_path_ = (dir_.path() / "keys" / "k").string();
};

void Count(benchmark::State& state, const ProfileFolder& folder, const ProfileStore& store) {
  size_t profiles = 0;
  for (const ProfileGroupRecord& g : store.groups())
    profiles += g.profiles().size();
  if (profiles != static_cast<size_t>(state.range(0)))
    state.SkipWithError(("loaded " + std::to_string(profiles) + " profiles").c_str());
  state.counters["file_kB"] = static_cast<double>(folder.file_bytes()) / 1024;
}

// The first load of a file: parsed and every secret opened (a new box shares nothing).
void BM_LoadProfilesFirstTime(benchmark::State& state) {
  const ProfileFolder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SecretBox box(folder.key_path());
    ProfileStore store(folder.folder(), box);
    benchmark::DoNotOptimize(store.groups().data());
    state.PauseTiming();
    Count(state, folder, store);
    state.ResumeTiming();
  }
}
// 60,000 profiles: a file near the largest that is read (dialogs/profile_store/profile_file.h).
BENCHMARK(BM_LoadProfilesFirstTime)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond);

// A load of a file that has not changed since the last load with the same box.
void BM_LoadProfilesUnchanged(benchmark::State& state) {
  const ProfileFolder folder(static_cast<int>(state.range(0)));
  SecretBox box(folder.key_path());
  ProfileStore store(folder.folder(), box);
  for (auto _ : state) {
    ProfileStore again(folder.folder(), box);
    benchmark::DoNotOptimize(again.groups().data());
  }
  Count(state, folder, store);
}
BENCHMARK(BM_LoadProfilesUnchanged)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
