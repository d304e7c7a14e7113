/*
 * Answers the Wi-Fi calls by running nmcli and parsing its text output. Commands pass through Run,
 * which reduces both a failed start and a non-zero exit code to false and hands back standard
 * output as lines. Scan feeds the network list, the authentication query and the current network
 * name, while FindProfile maps an SSID to a stored profile for reading keys and for joining with
 * it. WlanJoin either activates such a profile or builds its own and activates that. No results
 * are cached here, so a query reflects the state at that moment.
 */
#include "platform/wifi/nm_wlan_backend.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "platform/system/process.h"
#include "platform/system/special_folders.h"

namespace velmora::platform {
namespace {

std::string FindNmcli() {
  for (const char* path : {"/usr/bin/nmcli", "/bin/nmcli"})
    if (FileExists(path))
      return path;
  return "";
}

// Splits at newlines without adding an empty last line: "a\n\nb\n" gives "a", an empty line and
// "b", and a text without any characters gives no lines at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool Contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// Writes the secret for one activation into a new private file; "" on failure.
std::string WriteSecretFile(const std::string& folder, const std::string& content) {
  std::string path = folder + "/velmora3-wifi-XXXXXX";
  // mkostemp replaces the X characters in path itself, so path names the real file afterwards, and
  // O_CLOEXEC keeps the descriptor from passing to programs started meanwhile.
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);  // 0600
  if (fd < 0)
    return "";
  const bool ok =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    return "";
  }
  return path;
}

}  // namespace

std::vector<std::string> SplitTerseLine(const std::string& line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    // A backslash makes the next character literal, so "Cafe\:1:wlan0" splits into "Cafe:1" and
    // "wlan0"; a lone backslash at the end is kept.
    if (line[i] == '\\' && i + 1 < line.size()) {
      fields.back() += line[++i];
    } else if (line[i] == ':') {
      fields.emplace_back();
    } else {
      fields.back() += line[i];
    }
  }
  return fields;
}

int AuthFromSecurity(const std::string& security) {
  const bool enterprise = Contains(security, "802.1X");
  // The order matters for mixed networks: "WPA1 WPA2" gives kWlanAuthRsnaPsk because WPA2 is
  // tested first, and "WPA2 802.1X" gives kWlanAuthRsna. Text that names none of these counts as
  // open.
  if (Contains(security, "WPA2") || Contains(security, "WPA3"))
    return enterprise ? kWlanAuthRsna : kWlanAuthRsnaPsk;
  if (Contains(security, "WPA1"))
    return enterprise ? kWlanAuthWpa : kWlanAuthWpaPsk;
  if (Contains(security, "WEP"))
    return kWlanAuthSharedKey;
  return kWlanAuthOpen;
}

// The program is looked up once, at construction. When neither path exists, runs report -ENOENT
// and the methods see an ordinary failure.
NmWlanBackend::NmWlanBackend()
    : runner_([nmcli = FindNmcli()](const std::vector<std::string>& args, std::string* output,
                                    int* exit_code) {
        if (nmcli.empty())
          return -ENOENT;
        return RunAndCapture(nmcli, args, output, exit_code);
      }),
      secrets_folder_(RuntimeFolder()) {}

NmWlanBackend::NmWlanBackend(NmcliRunner runner, std::string secrets_folder)
    : runner_(std::move(runner)), secrets_folder_(std::move(secrets_folder)) {}

bool NmWlanBackend::Run(const std::vector<std::string>& args, std::vector<std::string>* lines) {
  std::string output;
  int exit_code = -1;
  if (runner_(args, &output, &exit_code) != 0 || exit_code != 0)
    return false;
  if (lines)
    *lines = Lines(output);
  return true;
}

std::vector<NmWlanBackend::Ap> NmWlanBackend::Scan() {
  std::vector<Ap> aps;
  std::vector<std::string> lines;
  if (!Run(
          {"-t", "-e", "yes", "-f", "ACTIVE,SSID,DEVICE,SIGNAL,SECURITY", "device", "wifi", "list"},
          &lines))
    return aps;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = SplitTerseLine(line);
    if (f.size() != 5 || f[1].empty())
      continue;  // hidden networks have no name to offer
    Ap ap;
    ap.active = f[0] == "yes";
    ap.info.ssid = f[1];
    ap.info.interface_text = f[2];
    ap.info.signal_quality = std::clamp(std::atoi(f[3].c_str()), 0, 100);
    ap.security = f[4] == "--" ? "" : f[4];
    ap.info.secured = ap.security.empty() ? 0 : 1;
    aps.push_back(std::move(ap));
  }
  return aps;
}

// A failed scan gives an empty list and still returns 0, so callers cannot tell it from having no
// networks in range.
int NmWlanBackend::ListAP(APList& list, int flags) {
  list.Clear();
  for (Ap& ap : Scan())
    list.Add(std::move(ap.info));
  return 0;
}

int NmWlanBackend::GetAvailableNetworkAuth(const std::string& interface_text,
                                           const std::string& ssid) {
  for (const Ap& ap : Scan())
    if (ap.info.ssid == ssid &&
        (interface_text.empty() || ap.info.interface_text == interface_text))
      return AuthFromSecurity(ap.security);
  return kWlanAuthUnknown;
}

std::string NmWlanBackend::FindProfile(const std::string& ssid) {
  std::vector<std::string> lines;
  if (!Run({"-t", "-e", "yes", "-f", "NAME,TYPE", "connection", "show"}, &lines))
    return "";
  std::string fallback;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = SplitTerseLine(line);
    if (f.size() != 2 || f[1] != "802-11-wireless")
      continue;
    // A profile's name need not be its SSID, so the stored SSID is asked for with one more nmcli
    // run per Wi-Fi profile.
    std::vector<std::string> value;
    if (!Run({"-g", "802-11-wireless.ssid", "connection", "show", "id", f[0]}, &value) ||
        value.empty() || value[0] != ssid)
      continue;
    if (f[0] == kProfilePrefix + ssid)
      return f[0];  // ours first
    if (fallback.empty())
      fallback = f[0];
  }
  return fallback;
}

std::string NmWlanBackend::GetWEPKey(const std::string& interface_text, const std::string& ssid) {
  const std::string profile = FindProfile(ssid);
  if (profile.empty())
    return "";
  // The WPA key is tried before the first WEP key, and -s is needed because nmcli leaves secrets
  // out otherwise.
  for (const char* setting :
       {"802-11-wireless-security.psk", "802-11-wireless-security.wep-key0"}) {
    std::vector<std::string> value;
    if (Run({"-s", "-g", setting, "connection", "show", "id", profile}, &value) && !value.empty() &&
        !value[0].empty())
      return value[0];
  }
  return "";
}

int NmWlanBackend::Activate(const std::string& profile, const std::string& interface_text,
                            const std::string& secret_setting, const std::string& key) {
  std::vector<std::string> args = {"connection", "up", "id", profile};
  if (!interface_text.empty())
    args.insert(args.end(), {"ifname", interface_text});
  std::string secret_file;
  if (!key.empty()) {
    // nmcli reads this file as setting:secret lines, so the setting name must match the kind of
    // key the profile uses.
    secret_file = WriteSecretFile(secrets_folder_, secret_setting + ":" + key + "\n");
    if (secret_file.empty())
      return -1;
    args.insert(args.end(), {"passwd-file", secret_file});
  }
  const bool ok = Run(args, nullptr);
  // The run is over by now, so the file can go whether or not the activation worked.
  if (!secret_file.empty())
    ::unlink(secret_file.c_str());
  return ok ? 0 : -1;
}

int NmWlanBackend::WlanJoin(const std::string& interface_text, const std::string& ssid,
                            const std::string& key, int auth) {
  if (ssid.empty())
    return -1;
  // With an unknown type there is nothing to build a profile from, so only a stored one will do.
  // It is activated with the secret it already has; key is not used on this path.
  if (auth == kWlanAuthUnknown) {
    const std::string profile = FindProfile(ssid);
    return profile.empty() ? -1 : Activate(profile, interface_text, "", "");
  }
  const bool wep = auth == kWlanAuthSharedKey;
  const bool secured = !key.empty();
  const std::string profile = kProfilePrefix + ssid;
  // A fresh profile each time, so the settings match what the caller asked for.
  Run({"connection", "delete", "id", profile}, nullptr);
  std::vector<std::string> add = {"connection", "add",  "type", "wifi",        "con-name",
                                  profile,      "ssid", ssid,   "autoconnect", "no"};
  if (!interface_text.empty())
    add.insert(add.end(), {"ifname", interface_text});
  // NetworkManager expresses WEP as key management "none". The key itself stays out of these
  // arguments and follows in Activate.
  if (secured)
    add.insert(add.end(), {"wifi-sec.key-mgmt", wep ? "none" : "wpa-psk"});
  if (!Run(add, nullptr))
    return -1;
  return Activate(profile, interface_text,
                  wep ? "802-11-wireless-security.wep-key0" : "802-11-wireless-security.psk", key);
}

std::string NmWlanBackend::GetCurrrentWlanJoinName() {
  for (const Ap& ap : Scan())
    if (ap.active)
      return ap.info.ssid;
  return "";
}

int NmWlanBackend::DeleteFixProfile(const std::string& first, const std::string& second) {
  // Only names of existing profiles go on a command line: one argument may be a key.
  std::vector<std::string> lines;
  if (!Run({"-t", "-e", "yes", "-f", "NAME", "connection", "show"}, &lines))
    return -1;
  int result = -1;
  for (const std::string& line : lines) {
    // SplitTerseLine returns at least one field, so index 0 exists even for an empty line, and it
    // undoes the escaping of colons in names.
    const std::string name = SplitTerseLine(line)[0];
    if ((name == kProfilePrefix + first || name == kProfilePrefix + second) &&
        Run({"connection", "delete", "id", name}, nullptr))
      result = 0;
  }
  return result;
}

int NmWlanBackend::GetWZCServiceStatus() {
  std::vector<std::string> lines;
  if (!Run({"-t", "-f", "RUNNING", "general"}, &lines))
    return -1;
  return !lines.empty() && lines[0] == "running" ? 0 : -1;
}

// One managed Wi-Fi device is enough for 1; 0 means the query worked but found none, and -1 that
// nmcli failed.
int NmWlanBackend::GetWZCServiceWindowsSetting(int flags) {
  std::vector<std::string> lines;
  if (!Run({"-t", "-e", "yes", "-f", "TYPE,STATE", "device"}, &lines))
    return -1;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = SplitTerseLine(line);
    if (f.size() == 2 && f[0] == "wifi" && f[1] != "unmanaged")
      return 1;
  }
  return 0;
}

}  // namespace velmora::platform
