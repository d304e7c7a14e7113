/*
 * Checks how wireless networks are listed, joined and forgotten through nmcli, with a fake in
 * place of the program. The backend hands each argument list to a runner; the fake joins it into
 * one line, records it and looks it up among the answers a test has set. A test therefore sets
 * answers first, calls the backend, then checks results or the recorded lines. The last test
 * instead puts CWlanJoin on a scripted backend with set networks and join results.
 */
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/system/atomic_file.h"
#include "platform/wifi/nm_wlan_backend.h"
#include "platform/wifi/scripted_wlan_backend.h"
#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Boundaries between arguments are lost: "id", "Home net" and "id", "Home", "net" give the same
// line, so a match does not prove how a name was split.
std::string Join(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args)
    s += (s.empty() ? "" : " ") + a;
  return s;
}

// nmcli answers by command line; unknown command lines fail. Every call is recorded.
class FakeNmcli {
 public:
  std::map<std::string, std::string> answers;
  std::vector<std::string> calls;
  std::function<void(const std::vector<std::string>&)> on_call;

  // The runner holds a pointer to this object, which must outlive it and stay in place. Answers
  // are looked up at each call, so a test may change them after the backend is made.
  NmcliRunner Runner() {
    return [this](const std::vector<std::string>& args, std::string* out, int* code) {
      calls.push_back(Join(args));
      // Runs before the answer is given, while the caller is still waiting and any file named in
      // the arguments is still there.
      if (on_call)
        on_call(args);
      // An unknown line gives no output and exit code 10, yet the runner returns 0: the program
      // ran and failed. An answer that is empty text still counts as success.
      auto it = answers.find(Join(args));
      *out = it == answers.end() ? "" : it->second;
      *code = it == answers.end() ? 10 : 0;
      return 0;
    };
  }
};

// Must match, character for character, the joined arguments the backend passes; otherwise the scan
// counts as unknown and fails.
constexpr const char* kScan = "-t -e yes -f ACTIVE,SSID,DEVICE,SIGNAL,SECURITY device wifi list";
constexpr const char* kProfiles = "-t -e yes -f NAME,TYPE connection show";

class NmBackendTest : public ::testing::Test {
 protected:
  NmBackendTest() {
    // Fields are separated by colons, and a colon inside a name is escaped with a backslash. The
    // rows cover an escaped name, a signal above 100, an empty name, an open network and WEP.
    nmcli_.answers[kScan] =
        "no:Office\\:5G:wlan0:78:WPA2\n"
        "yes:Home:wlan0:140:WPA1 WPA2\n"
        "no::wlan0:40:WPA2\n"
        "no:Cafe:wlan0:35:--\n"
        "no:Old:wlan0:20:WEP\n";
  }
  // The directory and the fake come before the backend, whose initialiser uses both.
  testing::TempDir dir_;
  FakeNmcli nmcli_;
  NmWlanBackend backend_{nmcli_.Runner(), dir_.path().string()};
};

TEST_F(NmBackendTest, ListsAccessPointsFromTerseOutput) {
  APList list;
  backend_.ListAP(list, 1);
  ASSERT_EQ(list.size(), 4u);  // the hidden network has no name to offer
  EXPECT_EQ(list[0].ssid, "Office:5G");
  EXPECT_EQ(list[0].interface_text, "wlan0");
  EXPECT_EQ(list[0].signal_quality, 78);
  EXPECT_EQ(list[0].secured, 1);
  // The row says 140; quality is capped at 100.
  EXPECT_EQ(list[1].signal_quality, 100);
  EXPECT_EQ(list[2].ssid, "Cafe");
  EXPECT_EQ(list[2].secured, 0);
  EXPECT_EQ(backend_.GetCurrrentWlanJoinName(), "Home");

  // With the answer gone the scan fails, and the list is emptied: the four earlier entries must
  // not linger.
  nmcli_.answers.erase(kScan);
  backend_.ListAP(list, 1);
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(backend_.GetCurrrentWlanJoinName(), "");
}

TEST_F(NmBackendTest, AuthenticationTypes) {
  EXPECT_EQ(backend_.GetAvailableNetworkAuth("wlan0", "Office:5G"), kWlanAuthRsnaPsk);
  // Home offers both WPA1 and WPA2, and the newer one decides.
  EXPECT_EQ(backend_.GetAvailableNetworkAuth("wlan0", "Home"), kWlanAuthRsnaPsk);
  EXPECT_EQ(backend_.GetAvailableNetworkAuth("wlan0", "Cafe"), kWlanAuthOpen);
  EXPECT_EQ(backend_.GetAvailableNetworkAuth("wlan0", "Old"), kWlanAuthSharedKey);
  // Old is seen on wlan0 only, so the interface has to match as well as the name.
  EXPECT_EQ(backend_.GetAvailableNetworkAuth("wlan1", "Old"), kWlanAuthUnknown);
  EXPECT_EQ(AuthFromSecurity("WPA1"), kWlanAuthWpaPsk);
  EXPECT_EQ(AuthFromSecurity("WPA1 802.1X"), kWlanAuthWpa);
  EXPECT_EQ(AuthFromSecurity("WPA2 802.1X"), kWlanAuthRsna);
  EXPECT_EQ(AuthFromSecurity("WPA3"), kWlanAuthRsnaPsk);
}

TEST_F(NmBackendTest, JoinKeepsTheKeyOffTheCommandLine) {
  std::string secret_file_content;
  mode_t secret_mode = 0;
  nmcli_.on_call = [&](const std::vector<std::string>& args) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == "passwd-file") {
        // Read during the call, because the file is gone once WlanJoin returns.
        ReadWholeFile(args[i + 1], &secret_file_content);
        struct stat st;
        if (::stat(args[i + 1].c_str(), &st) == 0)
          secret_mode = st.st_mode & 0777;
      }
  };
  nmcli_.answers
      ["connection add type wifi con-name Velmora3 Office:5G ssid Office:5G autoconnect no "
       "ifname wlan0 wifi-sec.key-mgmt wpa-psk"] = "";
  // The file name is random: answer any "connection up" with success.
  auto runner = nmcli_.Runner();
  // Only the exit code is changed for "connection up"; the line has already been recorded by the
  // fake, so the key check below covers it too.
  NmWlanBackend backend(
      [&](const std::vector<std::string>& args, std::string* out, int* code) {
        const int rc = runner(args, out, code);
        if (args.size() > 1 && args[0] == "connection" && args[1] == "up")
          *code = 0;
        return rc;
      },
      dir_.path().string());

  EXPECT_EQ(backend.WlanJoin("wlan0", "Office:5G", "s3cret-key", kWlanAuthRsnaPsk), 0);
  for (const std::string& call : nmcli_.calls)
    EXPECT_THAT(call, ::testing::Not(HasSubstr("s3cret")));
  EXPECT_EQ(secret_file_content, "802-11-wireless-security.psk:s3cret-key\n");
  EXPECT_EQ(secret_mode, 0600u);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));  // removed after use

  nmcli_.answers.clear();
  EXPECT_LT(backend.WlanJoin("wlan0", "Office:5G", "k", kWlanAuthRsnaPsk), 0);  // add failed
  EXPECT_LT(backend.WlanJoin("wlan0", "", "", kWlanAuthOpen), 0);
}

TEST_F(NmBackendTest, StoredProfilesGiveKeysAndReconnects) {
  // The profile's name differs from its network: "Home net" holds the SSID Home, so the backend
  // must ask each wireless profile for its SSID before it can read the key or bring it up.
  nmcli_.answers[kProfiles] = "Wired:802-3-ethernet\nHome net:802-11-wireless\n";
  nmcli_.answers["-g 802-11-wireless.ssid connection show id Home net"] = "Home\n";
  nmcli_.answers["-s -g 802-11-wireless-security.psk connection show id Home net"] = "homekey\n";
  nmcli_.answers["connection up id Home net ifname wlan0"] = "";
  EXPECT_EQ(backend_.GetWEPKey("wlan0", "Home"), "homekey");
  EXPECT_EQ(backend_.GetWEPKey("wlan0", "Cafe"), "");
  // An empty key joins through the stored profile; Cafe has none, so the same call fails.
  EXPECT_EQ(backend_.WlanJoin("wlan0", "Home", "", 0), 0);
  EXPECT_LT(backend_.WlanJoin("wlan0", "Cafe", "", 0), 0);
}

TEST_F(NmBackendTest, DeleteFixProfileNamesOnlyExistingProfiles) {
  nmcli_.answers["-t -e yes -f NAME connection show"] = "Velmora3 Home\nHome\n";
  nmcli_.answers["connection delete id Velmora3 Home"] = "";
  EXPECT_EQ(backend_.DeleteFixProfile("Home", "905~;68=+7/0[9]5-6"), 0);
  // The exact list shows that the plain "Home" profile is left alone, and that no delete is tried
  // for the second name, which has no profile.
  EXPECT_THAT(nmcli_.calls, ElementsAre("-t -e yes -f NAME connection show",
                                        "connection delete id Velmora3 Home"));
  EXPECT_EQ(backend_.DeleteFixProfile("norbeqxt", "Cafe"), -1);
}

TEST_F(NmBackendTest, ServiceState) {
  EXPECT_LT(backend_.GetWZCServiceStatus(), 0);
  EXPECT_LT(backend_.GetWZCServiceWindowsSetting(0), 0);
  nmcli_.answers["-t -f RUNNING general"] = "running\n";
  // The connected ethernet row does not count. An unmanaged wifi device gives 0, a managed one a
  // positive value, and a failed query a negative one.
  nmcli_.answers["-t -e yes -f TYPE,STATE device"] = "ethernet:connected\nwifi:unmanaged\n";
  EXPECT_EQ(backend_.GetWZCServiceStatus(), 0);
  EXPECT_EQ(backend_.GetWZCServiceWindowsSetting(0), 0);
  nmcli_.answers["-t -e yes -f TYPE,STATE device"] = "wifi:disconnected\n";
  EXPECT_GT(backend_.GetWZCServiceWindowsSetting(0), 0);

  // A negative return from the runner means nmcli could not be started at all, unlike a non-zero
  // exit code.
  NmWlanBackend missing([](const auto&, std::string*, int*) { return -ENOENT; }, "/tmp");
  EXPECT_LT(missing.GetWZCServiceStatus(), 0);
}

TEST(CWlanJoinTest, UsesItsBackendAndNeverRecordsKeys) {
  auto scripted = std::make_shared<ScriptedWlanBackend>();
  scripted->SetNetworks({{{"Room 1", "wlan0", 80, 1}, kWlanAuthRsnaPsk, "stored"}});
  // Used up in order, one for each join: the first fails and leaves no current name, the second
  // succeeds and sets it.
  scripted->ScriptJoinResults({-1, 1});
  CWlanJoin wlan(scripted);  // as the dialogs make them, on the stack
  APList list;
  wlan.ListAP(list, 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(wlan.GetAvailableNetworkAuth(list[0].interface_text, list[0].ssid), kWlanAuthRsnaPsk);
  EXPECT_EQ(wlan.GetWEPKey("wlan0", "Room 1"), "stored");
  EXPECT_EQ(wlan.WlanJoin("wlan0", "Room 1", "secret", 7), -1);
  EXPECT_EQ(wlan.GetCurrrentWlanJoinName(), "");
  EXPECT_EQ(wlan.WlanJoin("wlan0", "Room 1", "secret", 7), 1);
  EXPECT_EQ(wlan.GetCurrrentWlanJoinName(), "Room 1");
  for (const std::string& call : scripted->Calls())
    EXPECT_THAT(call, ::testing::Not(HasSubstr("secret")));
}

}  // namespace
}  // namespace velmora::platform
