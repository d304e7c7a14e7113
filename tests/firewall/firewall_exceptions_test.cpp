/*
 * Runs the firewall exception code against in-memory services and checks three things: the entries
 * left behind, the exact report text and the return value. The version and build select a path,
 * which adds a program entry, a program entry with a port, or a set of port mappings, or does
 * nothing. Tests steer a path by scripting failures by call name or by swapping the service
 * pointers in the environment. The return value tells whether the version has a path at all, so it
 * stays 1 even when the additions on that path fail.
 */
#include "firewall/firewall_exceptions.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "firewall/linux_firewall.h"
#include "tests/firewall/fake_firewall.h"

namespace velmora::firewall {
namespace {

using platform::WindowsVersionFields;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using F = WindowsVersionFields;

constexpr const char* kPath = "/opt/velmora3/bin/Velmora3";

// The service pack is matched as text, so leaving it out differs from naming one: for 5.1 an empty
// text leads to a program entry, "Service Pack 1" to port mappings.
F Version(int platform, int major, int minor, std::string sp = "") {
  F f;
  f.platform_id = platform;
  f.major = major;
  f.minor = minor;
  f.service_pack = std::move(sp);
  return f;
}

// env_ points at the fixture's own fakes, and its report callback captures this. A copy of env_
// therefore still uses policy_, sharing_ and output_ until the test replaces those members.
class FirewallTest : public ::testing::Test {
 protected:
  FirewallTest() {
    env_.program_path = kPath;
    env_.policy = &policy_;
    env_.sharing = &sharing_;
    env_.host_address = [] { return std::optional<std::string>("192.168.1.20"); };
    // Pieces are joined with nothing between them, so the line ends in the expected texts come
    // from the code under test.
    env_.report = [this](const std::string& text) { output_ += text; };
  }
  // The sharing and firewall switches keep their default of true, which makes this a connection
  // that mappings can go to.
  void AddSharedConnection() {
    FakeSharingManager::Connection c;
    c.props.characteristics = 0x400;  // firewalled
    c.props.media_type = 3;
    sharing_.connections.push_back(c);
  }
  std::vector<std::string> AppNames() const {
    std::vector<std::string> names;
    for (const auto& a : policy_.apps)
      names.push_back(a.name);
    return names;
  }

  FakeFirewallPolicy policy_;
  FakeSharingManager sharing_;
  FirewallEnvironment env_;
  std::string output_;
};

TEST_F(FirewallTest, DispatchByVersionAndBuild) {
  enum Effect { kNothing, kApp, kAppAndPort, kMappings };
  // The builds part ways in three rows. For 6.0 and 6.1 the agent opens a port besides its program
  // entry; for 6.2 it does nothing while the main program still adds its entry.
  const struct {
    F version;
    Effect agent, main;
    const char* what;
  } rows[] = {
      {Version(F::kWindowsNt, 5, 1, "Service Pack 2"), kApp, kApp, "XP SP2"},
      {Version(F::kWindowsNt, 5, 1, "Service Pack 3"), kApp, kApp, "XP SP3"},
      {Version(F::kWindowsNt, 5, 1, ""), kApp, kApp, "XP"},
      {Version(F::kWindowsNt, 5, 1, "Service Pack 1"), kMappings, kMappings, "XP SP1"},
      {Version(F::kWindowsNt, 6, 0), kAppAndPort, kApp, "Vista"},
      {Version(F::kWindowsNt, 6, 1), kAppAndPort, kApp, "7"},
      {Version(F::kWindowsNt, 6, 2), kNothing, kApp, "8"},
      {Version(F::kWindowsNt, 6, 3), kNothing, kNothing, "8.1"},
      {Version(F::kWindowsNt, 5, 0), kNothing, kNothing, "2000"},
      {Version(F::kWindowsNt, 5, 2), kNothing, kNothing, "Server 2003 / XP x64"},
      {Version(F::kWindowsNt, 4, 0), kNothing, kNothing, "NT 4"},
      {Version(F::kWindows9x, 4, 10), kNothing, kNothing, "98"},
      {platform::HostWindowsVersion(), kNothing, kNothing, "this system"},
  };
  for (const auto& row : rows) {
    for (const FirewallBuild build : {FirewallBuild::kRestartAgent, FirewallBuild::kMainProgram}) {
      // Fresh fakes for each row and build let the size checks below count from zero.
      FakeFirewallPolicy policy;
      FakeSharingManager sharing;
      sharing.connections = {{}};
      // This bit alone is enough for the mapping path: the Service Pack 1 row gets its mappings on
      // this connection.
      sharing.connections[0].props.characteristics = 0x100;
      FirewallEnvironment env = env_;
      env.build = build;
      env.policy = &policy;
      env.sharing = &sharing;
      const Effect expected = build == FirewallBuild::kRestartAgent ? row.agent : row.main;
      SCOPED_TRACE(std::string(row.what) +
                   (build == FirewallBuild::kRestartAgent ? " agent" : " main"));
      EXPECT_EQ(CreateFirewallExceptions(row.version, env), expected == kNothing ? 0 : 1);
      const size_t apps = expected == kApp || expected == kAppAndPort ? 1 : 0;
      ASSERT_EQ(policy.apps.size(), apps);
      // Guards the index, as the list is empty for the other effects.
      if (apps) {
        EXPECT_EQ(policy.apps[0].path, kPath);
        EXPECT_EQ(policy.apps[0].name, ApplicationName(build));
      }
      ASSERT_EQ(policy.ports.size(), expected == kAppAndPort ? 1u : 0u);
      if (expected == kAppAndPort) {
        EXPECT_EQ(policy.ports[0].port, 1041);
        EXPECT_EQ(policy.ports[0].protocol, kProtocolTcp);
        EXPECT_EQ(policy.ports[0].name, "zorel_video");
      }
      // 14 is three UDP ports, 1047 to 1049, plus eleven TCP ports, 1040 to 1050.
      EXPECT_EQ(sharing.connections[0].mappings.size(), expected == kMappings ? 14u : 0u);
    }
  }
}

TEST_F(FirewallTest, AlreadyAuthorisedProgramIsLeftAndTheAgentStillOpensItsPort) {
  // The path matches but the name differs from the one the code would give. The entry must be
  // found by path and keep its name.
  policy_.apps.push_back({kPath, "zorel", true});
  env_.build = FirewallBuild::kRestartAgent;
  EXPECT_EQ(CreateFirewallExceptions(Version(F::kWindowsNt, 6, 1), env_), 1);
  EXPECT_THAT(AppNames(), ElementsAre("zorel"));
  ASSERT_EQ(policy_.ports.size(), 1u);
  EXPECT_THAT(output_, HasSubstr("Authorized application /opt/velmora3/bin/Velmora3 is enabled in "
                                 "the firewall.\n"));
  EXPECT_THAT(output_, HasSubstr("Port 1041 is not open in the firewall.\n"
                                 "Port 1041 is now open in the firewall.\n"));

  // A second run finds the port from the first and must not add it twice. Clearing the output
  // keeps the first run's messages out of the check.
  output_.clear();
  EXPECT_EQ(CreateFirewallExceptions(Version(F::kWindowsNt, 6, 1), env_), 1);
  EXPECT_EQ(policy_.ports.size(), 1u);
  EXPECT_THAT(output_, HasSubstr("Port 1041 is open in the firewall.\n"));
}

TEST_F(FirewallTest, SecondEntryOnlyWhenTheFirstFailedAndPortOnlyAfterItsOwnEntry) {
  env_.build = FirewallBuild::kRestartAgent;
  // Just the first AddApplication fails, so the second attempt, under another name, goes through.
  // That entry is enough for the port to be opened.
  policy_.script.FailOnce("AddApplication", kFail);
  EXPECT_EQ(CreateFirewallExceptions(Version(F::kWindowsNt, 6, 0), env_), 1);
  EXPECT_THAT(AppNames(), ElementsAre("Windows Messenger"));
  EXPECT_EQ(policy_.ports.size(), 1u);
  EXPECT_THAT(output_, HasSubstr("Add failed: 0x80004005\n"
                                 "WindowsFirewallAddApp failed: 0x80004005\n"));

  FakeFirewallPolicy failing;
  // Now both attempts fail. Without a program entry no port may be opened, though this is the
  // agent build.
  failing.script.FailAlways("AddApplication", kFail);
  env_.policy = &failing;
  EXPECT_EQ(CreateFirewallExceptions(Version(F::kWindowsNt, 6, 0), env_), 1);
  EXPECT_TRUE(failing.apps.empty());
  EXPECT_TRUE(failing.ports.empty());
}

TEST_F(FirewallTest, SessionFailuresAreReportedByStepAndCleanedUp) {
  const struct {
    const char* call;
    const char* message;
  } steps[] = {
      {"CreateManager",
       "CoCreateInstance failed: 0x80004005\n"
       "WindowsFirewallInitialize failed: 0x80004005\n"},
      {"GetLocalPolicy", "get_LocalPolicy failed: 0x80004005\n"},
      {"GetCurrentProfile", "get_CurrentProfile failed: 0x80004005\n"},
      {"GetAuthorizedApplications",
       "get_AuthorizedApplications failed: 0x80004005\n"
       "WindowsFirewallAppIsEnabled failed: 0x80004005\n"
       "WindowsFirewallAddApp failed: 0x80004005\n"},
      {"PutApplicationImageFileName", "put_ProcessImageFileName failed: 0x80004005\n"},
      {"PutApplicationName", "put_Name failed: 0x80004005\n"},
  };
  // Each step fails on a fresh policy with its own output, so one step's messages cannot satisfy
  // the check for another.
  for (const auto& step : steps) {
    FakeFirewallPolicy policy;
    policy.script.FailAlways(step.call, kFail);
    FirewallEnvironment env = env_;
    env.policy = &policy;
    std::string out;
    env.report = [&](const std::string& t) { out += t; };
    // Called directly, which leaves out the choice by version.
    AddSelfAsApp(env);
    EXPECT_THAT(out, HasSubstr(step.message)) << step.call;
    EXPECT_TRUE(policy.apps.empty());
    // COM was started successfully in each of these runs, so it must be ended once wherever the
    // sequence broke off. ReleaseProfile is expected once too, even when CreateManager failed and
    // no profile was ever fetched.
    EXPECT_EQ(policy.uninitialize_calls, 1);
    EXPECT_EQ(std::count(policy.script.calls.begin(), policy.script.calls.end(), "ReleaseProfile"),
              1);
  }

  FakeFirewallPolicy changed_mode;
  changed_mode.com_init_result = kChangedMode;
  env_.policy = &changed_mode;
  AddSelfAsApp(env_);
  EXPECT_EQ(changed_mode.apps.size(), 1u);        // counts as success ...
  EXPECT_EQ(changed_mode.uninitialize_calls, 0);  // ... but is not ours to undo

  FakeFirewallPolicy no_com;
  no_com.com_init_result = kFail;
  env_.policy = &no_com;
  output_.clear();
  AddSelfAsApp(env_);
  // The whole output is compared: when COM does not start, no later step may run and report.
  EXPECT_EQ(output_, "CoInitializeEx failed: 0x80004005\n");

  FakeFirewallPolicy empty_path;
  env_.policy = &empty_path;
  env_.program_path = "";
  output_.clear();
  AddSelfAsApp(env_);
  // 0x8007000e is the out-of-memory code, reported here for an empty program path although memory
  // is not short.
  EXPECT_THAT(output_, HasSubstr("SysAllocString failed: 0x8007000e\n"));
  EXPECT_TRUE(empty_path.apps.empty());
}

TEST_F(FirewallTest, Xp1MappingsOnSharedConnections) {
  FakeSharingManager::Connection host;  // a shared-access host connection is never used
  // 0x500 includes the 0x400 bit that qualifies the other connection, so it is the media type that
  // rules this one out.
  host.props = {0x500, kMediaSharedAccessHostLan};
  sharing_.connections.push_back(host);
  AddSharedConnection();
  // Two existing mappings share the number 555 but differ in protocol. The TCP one must be deleted
  // and the UDP one kept, which shows that the protocol is compared too.
  sharing_.connections[1].mappings.push_back({7, {"old", kProtocolTcp, 555, 444, "x"}, true});
  sharing_.connections[1].mappings.push_back({8, {"keep", kProtocolUdp, 555, 555, "x"}, true});
  SetupIcsPortMappings(env_);

  EXPECT_TRUE(sharing_.connections[0].mappings.empty());
  const auto& mappings = sharing_.connections[1].mappings;
  // The kept mapping plus 14 new ones. Neither the old TCP mapping nor the trial one for 555 and
  // 444, reported below, is left.
  ASSERT_EQ(mappings.size(), 15u);
  EXPECT_EQ(mappings[0].request.name, "keep");
  EXPECT_EQ(mappings[1].request.name, "Port Mapping (UDP:1047)");
  EXPECT_EQ(mappings[3].request.name, "Port Mapping (UDP:1049)");
  EXPECT_EQ(mappings[4].request.name, "Port Mapping (TCP:1040)");
  EXPECT_EQ(mappings[14].request.name, "Port Mapping (TCP:1050)");
  // Starts at 1 because mapping 0 is the kept one, whose target is still "x".
  for (size_t i = 1; i < mappings.size(); ++i) {
    EXPECT_TRUE(mappings[i].enabled);
    EXPECT_EQ(mappings[i].request.external_port, mappings[i].request.internal_port);
    EXPECT_EQ(mappings[i].request.target_address, "192.168.1.20");
  }
  EXPECT_THAT(output_, HasSubstr("just deleted a port mapping!\r\n"));
  EXPECT_THAT(output_, HasSubstr("just added NAT_PROTOCOL_TCP, 555, 444!\r\n"
                                 "just enabled port mapping!\r\n"));
}

TEST_F(FirewallTest, Xp1WithoutUsableConnectionAddsNothing) {
  FakeSharingManager::Connection plain;  // neither shared nor firewalled
  sharing_.connections.push_back(plain);
  SetupIcsPortMappings(env_);
  EXPECT_TRUE(sharing_.connections[0].mappings.empty());
  EXPECT_THAT(output_, HasSubstr("failed to find a valid connection!\r\n"));

  output_.clear();
  AddSharedConnection();
  // With both switches off the connection is refused even though its properties qualify.
  sharing_.connections[1].sharing_enabled = false;
  sharing_.connections[1].firewall_enabled = false;
  AddPortMappingsAllConnections(env_);
  EXPECT_TRUE(sharing_.connections[1].mappings.empty());
  // Position 0 means the output begins with this message, so the plain connection before it was
  // passed over silently.
  EXPECT_EQ(output_.find("sharing and/or firewall not enabled on this connection!\r\n"), 0u);

  output_.clear();
  sharing_.connections[1].firewall_enabled = true;
  // The failure is used up by one call; a later AddPortMapping on this connection would be stored.
  // The empty list therefore shows that none got through without a host address.
  sharing_.script.FailOnce("AddPortMapping", kFail);
  env_.host_address = [] { return std::optional<std::string>(); };
  AddPortMappingsAllConnections(env_);
  EXPECT_TRUE(sharing_.connections[1].mappings.empty());  // nothing to point a mapping to

  FakeSharingManager none;
  // The exact comparison below shows that the run ends at the failed Create, with no further
  // message.
  none.script.FailAlways("Create", kClassNotRegistered);
  env_.sharing = &none;
  output_.clear();
  SetupIcsPortMappings(env_);
  EXPECT_EQ(output_, "failed to create NetSharingManager object\r\n");
}

TEST_F(FirewallTest, ThisSystemChangesNothing) {
  // This overload takes no version or environment from the test, so it works with those of the
  // machine the test runs on.
  EXPECT_EQ(CreateFirewallExceptions(FirewallBuild::kMainProgram), 0);
  EXPECT_EQ(CreateFirewallExceptions(FirewallBuild::kRestartAgent), 0);
  // Even a Windows version on this system's services ends at the missing firewall class.
  LinuxFirewallPolicy linux_policy;
  env_.policy = &linux_policy;
  // The result is 1 because version 6.1 has a path, although that path stops at its first service
  // call. 0x80040154 is the code for a class that is not registered.
  EXPECT_EQ(CreateFirewallExceptions(Version(F::kWindowsNt, 6, 1), env_), 1);
  EXPECT_EQ(output_,
            "CoCreateInstance failed: 0x80040154\nWindowsFirewallInitialize failed: 0x80040154\n");
}

}  // namespace
}  // namespace velmora::firewall
