/*
 * Drives ProfileStore through real files in a temporary folder. Constructing a store reads
 * profile.ini, edits change only that store's memory, and Save writes the result back. A test
 * typically plants file text, opens one or more stores on it, and compares groups, return codes
 * and the bytes on disk. Load and Save return 0 or a negative errno value. Content that a store
 * could not use must survive a save instead of being dropped.
 */
#include "dialogs/profile_store/profile_store.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "dialogs/profile_store/profile_file.h"
#include "platform/system/atomic_file.h"
#include "tests/support/temp_dir.h"

using velmora::dialogs::ProfileGroupRecord;
using velmora::dialogs::ProfileRecord;
using velmora::dialogs::ProfileStore;

namespace {

namespace fs = std::filesystem;
using velmora::platform::SecretBox;

std::vector<std::string> Names(const ProfileGroupRecord& g) {
  std::vector<std::string> names;
  for (const ProfileRecord& p : g.profiles())
    names.push_back(p.ProfileName);
  return names;
}

// A profile section; its server address tells which section of the input it came from.
std::string Section(int n, const std::string& group, const std::string& name,
                    const std::string& code = "", const std::string& key = "", int server = 0) {
  // The keys stand in the order Save writes them, because tests compare whole files. Pass server
  // when a section is expected under a new number: Section(2, "A", "a2", "", "", 3) is the profile
  // that was read from section 3 and is now written as section 2.
  return "[" + std::to_string(n) + "]\nProfileName=" + name + "\nProfileGroup=" + group +
         "\nSSID=ssid-" + name + "\nServerIP=10.0.0." + std::to_string(server ? server : n) +
         "\nUserName=u" + "\nLoginCode=" + code + "\nWPAKey=" + key + "\n";
}

class ProfileStoreTest : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // store opens the file. Existing content is replaced.
  void WriteFile(const std::string& text) { std::ofstream(path_) << text; }
  std::string ReadFile() const {
    std::string text;
    velmora::platform::ReadWholeFile(path_, &text);
    return text;
  }

  // Members are initialised in the order they are declared, and the paths below are built from
  // this one, so it has to stay first.
  velmora::testing::TempDir dir_;
  std::string folder_ = (dir_.path() / "data").string();
  std::string path_ = folder_ + "/profile.ini";
  // The key path lies outside folder_, so tests that replace the profile file or make its folder
  // read-only do not touch it.
  SecretBox box_{(dir_.path() / "keys" / "k").string()};

  // An ofstream does not create missing folders, so WriteFile depends on this.
  void SetUp() override { fs::create_directories(folder_); }
};

TEST_F(ProfileStoreTest, LoadFollowsTheFileRules) {
  // In the first case section 3 is missing, so a4 is never reached. In the third, section 2 has no
  // name: group A ends there and loses a4, while B still takes b5 from section 5.
  const struct {
    std::string file;
    std::vector<std::vector<std::string>> groups;  // group name, then profile names
    const char* what;
  } cases[] = {
      {Section(1, "A", "a1") + Section(2, "A", "a2") + Section(4, "A", "a4"),
       {{"A", "a1", "a2"}},
       "a gap ends the file"},
      {Section(1, "A", "x") + Section(2, "A", "x") + Section(3, "A", "y"),
       {{"A", "x", "y"}},
       "the first of two equal names wins"},
      {Section(1, "A", "a1") + "[2]\nProfileGroup=A\nSSID=s\n" + Section(3, "B", "b3") +
           Section(4, "A", "a4") + Section(5, "B", "b5"),
       {{"A", "a1"}, {"B", "b3", "b5"}},
       "a nameless section stops only its group"},
      {Section(2, "B", "b2") + Section(1, "A", "a1"),
       {{"A", "a1"}, {"B", "b2"}},
       "numbers, not file order"},
      {"", {}, "no file content"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.file);
    ProfileStore store(folder_, box_);
    // Fatal on a mismatch, because the loop below indexes the store's groups by the expected
    // count.
    ASSERT_EQ(store.groups().size(), c.groups.size());
    for (size_t i = 0; i < c.groups.size(); ++i) {
      EXPECT_EQ(store.groups()[i].name(), c.groups[i][0]);
      // Groups read from a file are numbered from 0 in the order they first appear.
      EXPECT_EQ(store.groups()[i].number(), std::to_string(i));
      EXPECT_EQ(Names(store.groups()[i]),
                std::vector<std::string>(c.groups[i].begin() + 1, c.groups[i].end()));
    }
  }
}

TEST_F(ProfileStoreTest, GroupsAndProfilesAreEdited) {
  ProfileStore empty(folder_, box_);
  EXPECT_TRUE(empty.AddGroup("Work"));
  // The first group added to an empty store gets number 1, although loaded groups count from 0.
  EXPECT_EQ(empty.groups()[0].number(), "1");

  WriteFile(Section(1, "A", "a1") + Section(2, "B", "b1"));
  ProfileStore store(folder_, box_);
  EXPECT_TRUE(store.AddGroup("C"));
  // Adding a name that exists succeeds without adding a second group, so the count stays at three.
  EXPECT_TRUE(store.AddGroup("A"));
  ASSERT_EQ(store.groups().size(), 3u);
  EXPECT_EQ(store.groups()[2].number(), "2");
  EXPECT_EQ(store.group_names(), (std::vector<std::string>{"A", "B", "C"}));
  ProfileRecord r;
  r.ProfileName = "c1";
  r.ProfileGroup = "C";
  // The group has to exist already; AddProfile does not create it.
  EXPECT_FALSE(store.AddProfile("Missing", r));
  EXPECT_TRUE(store.AddProfile("C", r));
  EXPECT_FALSE(store.DeleteProfile("A", "zz"));
  EXPECT_TRUE(store.DeleteProfile("A", "a1"));
  // Deleting the last profile leaves its group in memory, now empty.
  EXPECT_TRUE(store.groups()[0].profiles().empty());
}

TEST_F(ProfileStoreTest, SaveRenumbersInGroupOrderAndKeepsWhatItDidNotRead) {
  // Section 4 repeats the name a1, and section 6 lies beyond the missing section 5, so neither is
  // loaded as a profile. Together with the leading comment and the Notes section they are the
  // content that Save has to carry over.
  WriteFile("; made by the installer\n" + Section(1, "A", "a1") + Section(2, "B", "b1") +
            Section(3, "A", "a2") + Section(4, "A", "a1") + "[Notes]\nowner=IT\n" +
            Section(6, "A", "after-gap"));
  ProfileStore store(folder_, box_);
  ProfileRecord added;
  added.ProfileGroup = "Other text";  // written as the profile's own field
  added.ProfileName = "b2";
  // The first argument decides the group, not the record's ProfileGroup, so b2 is saved right
  // after b1. Group A takes sections 1 and 2, group B takes 3 and 4, and the kept duplicate moves
  // to 5.
  ASSERT_TRUE(store.AddProfile("B", added));
  ASSERT_EQ(store.Save(), 0);
  // The kept duplicate of a1 and the section after the gap follow the saved profiles.
  EXPECT_EQ(ReadFile(), "; made by the installer\n" + Section(1, "A", "a1") +
                            Section(2, "A", "a2", "", "", 3) + Section(3, "B", "b1", "", "", 2) +
                            "[4]\nProfileName=b2\nProfileGroup=Other text\nSSID=\nServerIP=\n"
                            "UserName=\nLoginCode=\nWPAKey=\n" +
                            Section(5, "A", "a1", "", "", 4) + "[Notes]\nowner=IT\n" +
                            Section(6, "A", "after-gap"));
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The file holds secrets, so the saved one must be open to its owner alone, whatever mode the
  // umask gave the planted file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProfileStoreTest, SecretsAreProtectedAtRestAndLegacyClearValuesStillRead) {
  WriteFile(Section(1, "A", "legacy", "1234", "old-wifi-key"));
  ProfileStore store(folder_, box_);
  ASSERT_EQ(store.groups().size(), 1u);
  // A value without the marker is taken as clear text.
  EXPECT_EQ(store.groups()[0].profiles()[0].LoginCode, "1234");
  EXPECT_EQ(store.groups()[0].profiles()[0].WPAKey, "old-wifi-key");
  ProfileRecord fresh;
  fresh.ProfileGroup = "A";
  fresh.ProfileName = "new";
  fresh.LoginCode = "9876";
  fresh.WPAKey = "p@ss word";
  store.AddProfile("A", fresh);
  // One save has to protect both the values that were loaded in clear and the newly added ones.
  ASSERT_EQ(store.Save(), 0);

  const std::string text = ReadFile();
  for (const char* secret : {"1234", "old-wifi-key", "9876", "p@ss word"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  // The marker in front of a value is what tells a protected one from clear text on the next load.
  EXPECT_NE(text.find(std::string("LoginCode=") + std::string(SecretBox::kMarker)),
            std::string::npos);

  ProfileStore reread(folder_, box_);
  ASSERT_EQ(reread.groups()[0].profiles().size(), 2u);
  // Compares the whole record, so the secrets must come back exactly as they were entered.
  EXPECT_EQ(reread.groups()[0].profiles()[1], fresh);
  EXPECT_EQ(reread.groups()[0].profiles()[0].WPAKey, "old-wifi-key");
}

TEST_F(ProfileStoreTest, TamperedSecretIsAnErrorAndItsSectionSurvivesSaves) {
  // No file exists yet; the store starts empty and the first save creates it.
  ProfileStore store(folder_, box_);
  store.AddGroup("A");
  ProfileRecord p;
  p.ProfileGroup = "A";
  p.ProfileName = "room";
  p.WPAKey = "wifi-secret";
  store.AddProfile("A", p);
  p.ProfileName = "hall";
  store.AddProfile("A", p);
  ASSERT_EQ(store.Save(), 0);
  std::string text = ReadFile();
  // Finds the first WPAKey, which belongs to room. The 7 skips the key and its equals sign, then
  // the marker is skipped, and 4 more characters land inside the protected text.
  const size_t at = text.find("WPAKey=") + 7 + SecretBox::kMarker.size() + 4;
  // Picks a letter that differs from the present one, so the text is changed in every case.
  text[at] = text[at] == 'A' ? 'B' : 'A';
  WriteFile(text);

  ProfileStore reread(folder_, box_);
  // The constructor returns no status, so Load is called again to see the error.
  EXPECT_EQ(reread.Load(), -EBADMSG);
  ASSERT_EQ(reread.groups().size(), 1u);
  // Only the damaged section is left out. Unlike a section without a name, it does not end its
  // group, so hall is still loaded.
  EXPECT_EQ(Names(reread.groups()[0]), std::vector<std::string>{"hall"});
  ASSERT_EQ(reread.Save(), 0);
  // Kept as it was, after the saved profile, where the next load finds it again.
  const std::string tampered_section = text.substr(3, text.find("[2]") - 3);
  // Hall is now section 1 and the damaged section has moved to 2. Both sides of the comparison
  // leave out the three characters of the section heading, because only the number may differ.
  const std::string after = ReadFile();
  EXPECT_EQ(after.substr(after.find("[2]") + 3), tampered_section);
  ProfileStore again(folder_, box_);
  // The damage stays visible after the save instead of being hidden by it.
  EXPECT_EQ(again.Load(), -EBADMSG);
}

TEST_F(ProfileStoreTest, EmptyStoreLeavesNoFile) {
  WriteFile(Section(1, "A", "only"));
  ProfileStore store(folder_, box_);
  ASSERT_TRUE(store.DeleteProfile("A", "only"));
  ASSERT_EQ(store.Save(), 0);
  // With no profiles left, Save removes the file rather than writing an empty one.
  EXPECT_FALSE(fs::exists(path_));
  // Saving again when there is no file to remove also succeeds.
  EXPECT_EQ(store.Save(), 0);
}

TEST_F(ProfileStoreTest, FailedSavesKeepTheOldFile) {
  const std::string old = Section(1, "A", "a1");
  WriteFile(old);
  {
    ProfileStore store(folder_, box_);
    ProfileRecord bad;
    bad.ProfileGroup = "A";
    // Written as it stands, the line break would let the name start a section of its own, so Save
    // refuses the record.
    bad.ProfileName = "x\n[2]";
    store.AddProfile("A", bad);
    EXPECT_EQ(store.Save(), -EINVAL);
    EXPECT_EQ(ReadFile(), old);
    // A file the next load would refuse.
    bad.ProfileName = "x";
    // This value alone is as long as the whole file may be, so with the text around it the file
    // goes over the limit.
    bad.UserName = std::string(velmora::dialogs::kMaxProfileFileBytes, 'u');
    // Replace finds the record by its old name. The bad name has to go first, or Save would still
    // stop at -EINVAL.
    store.groups()[0].Replace("x\n[2]", bad);
    EXPECT_EQ(store.Save(), -EFBIG);
    EXPECT_EQ(ReadFile(), old);
  }
  // A folder the user may not write to; root is made an ordinary user in a child for this.
  ::chmod(dir_.path().c_str(), 0755);
  ::chmod(path_.c_str(), 0644);
  ::chmod(folder_.c_str(), 0555);
  // Loads the readable file, adds a profile and tries to save. The modes set above leave the file
  // readable by everyone, so that -EACCES comes from the write and not from the load.
  const auto attempt = [&] {
    ProfileStore store(folder_, box_);
    ProfileRecord more;
    more.ProfileGroup = "A";
    more.ProfileName = "a2";
    store.AddProfile("A", more);
    return store.Save();
  };
  // Root passes permission checks, so the read-only folder would not stop it.
  if (::geteuid() != 0) {
    EXPECT_EQ(attempt(), -EACCES);
  } else {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group has to change first, since after setuid the process no longer has the right to
      // change it. Exit code 2 means this step failed, 1 that the save gave another result, and 0
      // that it was refused as expected.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(2);
      ::_exit(attempt() == -EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only when the child ended normally, so that is tested first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ::chmod(folder_.c_str(), 0755);
  EXPECT_EQ(ReadFile(), old);
}

TEST_F(ProfileStoreTest, AFileThatCannotBeReadLoadsEmptyAndIsNeverOverwritten) {
  // One comment line is as long as the limit, so the file is too large although its only profile
  // is valid.
  const std::string big = Section(1, "A", "a1") + "; " +
                          std::string(velmora::dialogs::kMaxProfileFileBytes, 'x') + "\n";
  const struct {
    const char* what;
    std::function<void()> plant;
    int load;
  } cases[] = {
      {"larger than the reader takes", [&] { WriteFile(big); }, -EFBIG},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0); }, -EINVAL},
      {"a folder", [&] { fs::create_directory(path_); }, -EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left a file, a FIFO or a folder, and remove_all takes away each
    // of them.
    fs::remove_all(path_);
    c.plant();
    // Looks at the type without opening the path, since opening a FIFO to read can block.
    const auto before = fs::symlink_status(path_).type();
    ProfileStore store(folder_, box_);
    EXPECT_EQ(store.Load(), c.load);
    EXPECT_TRUE(store.groups().empty());
    store.AddGroup("A");
    ProfileRecord p;
    p.ProfileGroup = "A";
    p.ProfileName = "new";
    store.AddProfile("A", p);
    // The store remembers that its load failed and returns the same error here. Otherwise it would
    // replace content it has never seen with the single new profile.
    EXPECT_EQ(store.Save(), c.load);
    EXPECT_EQ(fs::symlink_status(path_).type(), before);
    if (before == fs::file_type::regular) {
      EXPECT_EQ(fs::file_size(path_), big.size());
    }
  }
}

TEST_F(ProfileStoreTest, EveryLoadSeesTheFileAsItIsNow) {
  WriteFile(Section(1, "A", "a1") + Section(2, "B", "b1"));
  ProfileStore first(folder_, box_);
  // Both stores read the file at this point, so each one starts with a1.
  ProfileStore second(folder_, box_);
  ASSERT_EQ(first.groups().size(), 2u);
  // Changed in place, same size, within the same second.
  WriteFile(Section(1, "A", "a2") + Section(2, "B", "b1"));
  // A load that skipped reading because size and modification second looked the same would still
  // show a1.
  ASSERT_EQ(second.Load(), 0);
  EXPECT_EQ(Names(second.groups()[0]), std::vector<std::string>{"a2"});
  // Changed by another store's save.
  ASSERT_TRUE(second.DeleteProfile("B", "b1"));
  ASSERT_EQ(second.Save(), 0);
  ASSERT_EQ(first.Load(), 0);
  // Group B lost its only profile, and a group without profiles is not written to the file.
  ASSERT_EQ(first.groups().size(), 1u);
  // A store's own edits stay its own until saved.
  first.AddGroup("C");
  ProfileStore third(folder_, box_);
  // The third store reads only what is on disk, so it does not see C.
  EXPECT_EQ(third.groups().size(), 1u);
  // Another key opens nothing of what this one protected, however often the file was read.
  first.groups()[0].Replace("a2", [] {
    ProfileRecord r;
    r.ProfileGroup = "A";
    r.ProfileName = "a2";
    r.LoginCode = "4321";
    return r;
  }());
  ASSERT_EQ(first.Save(), 0);
  ProfileStore mine(folder_, box_);
  SecretBox other_key{(dir_.path() / "keys" / "other").string()};
  ProfileStore foreign(folder_, other_key);
  // C is still empty when the first store is saved, so again only A comes back.
  EXPECT_EQ(mine.groups().size(), 1u);
  // A wrong key gives the same error as a damaged value.
  EXPECT_EQ(foreign.Load(), -EBADMSG);
  // The group may be missing or present without profiles; what matters is that no record appears.
  EXPECT_TRUE(foreign.groups().empty() || foreign.groups()[0].profiles().empty());
}

TEST_F(ProfileStoreTest, TwentyThousandProfilesLoadInFileOrder) {
  // Section 1 goes to G1, so G1 is the first group and G0, first met at section 50, is the last.
  // Adding 1 to the server number keeps it from being 0, which would make Section use n instead.
  std::string text;
  for (int n = 1; n <= 20000; ++n)
    text += Section(n, "G" + std::to_string(n % 50), "p" + std::to_string(n), "", "", n % 250 + 1);
  WriteFile(text);
  ProfileStore store(folder_, box_);
  ASSERT_EQ(store.Load(), 0);
  ASSERT_EQ(store.groups().size(), 50u);
  size_t total = 0;
  for (const ProfileGroupRecord& g : store.groups())
    total += g.profiles().size();
  EXPECT_EQ(total, 20000u);
  EXPECT_EQ(store.groups()[0].name(), "G1");
  // G1 receives every fiftieth section: p1, p51, p101 and so on.
  EXPECT_EQ(Names(store.groups()[0])[1], "p51");
  ASSERT_EQ(store.Save(), 0);
  // Index 49 is G0, with 20000 / 50 = 400 profiles, so the group order has survived the save.
  EXPECT_EQ(ProfileStore(folder_, box_).groups()[49].profiles().size(), 400u);
}

TEST_F(ProfileStoreTest, ProfileFolderFollowsTheDataFolderRule) {
  velmora::platform::FileRegistry registry((dir_.path() / "registry").string());
  // With no Install_Path in the registry, the folder given as the second argument is used.
  EXPECT_EQ(velmora::dialogs::ProfileFolder(registry, "/opt/v", "/home/u/.local/share"), "/opt/v");
  registry.CreateKey("HKEY_CURRENT_USER\\Software\\Velmora3");
  registry.SetString("HKEY_CURRENT_USER\\Software\\Velmora3", "Install_Path", "/opt/v");
  EXPECT_EQ(velmora::dialogs::ProfileFolder(registry, "/opt/v", "/home/u/.local/share"),
            "/home/u/.local/share/Velmora3");
  // The comparison with Install_Path respects case: /opt/V is not /opt/v, so the rule for an
  // installed program does not apply.
  EXPECT_EQ(velmora::dialogs::ProfileFolder(registry, "/opt/V", "/home/u/.local/share"), "/opt/V");
}

}  // namespace
