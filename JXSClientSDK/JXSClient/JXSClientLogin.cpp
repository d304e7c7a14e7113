// Finding receivers, reading a receiver's record, logging in and out.
#include <algorithm>
#include <cerrno>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "platform/net/socket.h"

using velmora::platform::FormatIpv4;
using velmora::platform::Ipv4Net;

namespace {

// Clears a flag when the scope ends, whatever way it ends.
class BusyMark {
 public:
  // Does not set the flag itself: the caller must already have won it, or the destructor would
  // release someone else's claim.
  BusyMark(std::atomic<bool>& busy, std::atomic<std::thread::id>& owner)
      : busy_(busy), owner_(owner) {
    owner_.store(std::this_thread::get_id());
  }
  ~BusyMark() {
    // The owner is cleared before the flag is released. The other way round, a new discovery could
    // store its thread id in between and have it wiped here.
    owner_.store(std::thread::id());
    busy_.store(false);
  }

 private:
  std::atomic<bool>& busy_;
  std::atomic<std::thread::id>& owner_;
};

}  // namespace

// A caller that is turned away gets 0 and its list unchanged, because the list is cleared only
// after the flag is won.
int JXSClient::DeviceDiscover(std::vector<DeviceRecord>* found, const std::atomic<bool>* stop,
                              bool first_only, uint16_t low_port, uint16_t high_port,
                              int timeout_s) {
  // One discovery at a time: the exchange lets only one caller in, even from two threads.
  if (m_bBusy.exchange(true))
    return SetError(0);
  BusyMark mark(m_bBusy, discover_owner_);
  QZ_LOG(Log(), LOG_DEBUG, "DeviceDiscover %d", first_only ? 1 : 0);
  found->clear();
  m_Discovered.clear();
  if (m_pCmdClient->DeviceDiscover(found, stop, first_only, low_port, high_port, timeout_s) < 0)
    return PassError(*m_pCmdClient);
  // Kept by address so that LoginImpl can look up the announced control port. A second record for
  // the same address replaces the first.
  for (const DeviceRecord& record : *found)
    m_Discovered[record.address] = record;
  return SetError(0);
}

// Reads a receiver's record without logging in. The open connection is used when it leads to that
// address.
int JXSClient::ConnectToDeviceThruIP(Ipv4Net address, DeviceRecord* record, int timeout_s) {
  if (m_pCmdClient->IsConnected() && address == m_ulDeviceAddr) {
    // The API lock before the client's own lock, as every other operation takes them: a click
    // handled while this request pumps must not take them the other way round.
    ApiLock lock(*this);
    if (m_pCmdClient->ConnectToDeviceThruIP(record) < 0)
      return PassError(*m_pCmdClient);
    return SetError(0);
  }
  // A separate client asks other receivers, so the current session and its connection stay as they
  // are.
  CmdClient probe;
  probe.SetLogger(Log());
  if (probe.OpenConnectByAddr(address, control_ports_, timeout_s) < 0)
    return PassError(probe);
  if (probe.ConnectToDeviceThruIP(record) < 0) {
    // Saving and restoring the error around the close keeps the cause of the failed request for
    // PassError.
    probe.BackupError();
    probe.CloseConnect();
    probe.RestoreError();
    return PassError(probe);
  }
  probe.CloseConnect();
  return SetError(0);
}

int JXSClient::Login(Ipv4Net address, const std::string& user, const std::string& login_code) {
  return LoginImpl(false, address, user, login_code);
}

int JXSClient::SupervisorLogin(Ipv4Net address, const std::string& password) {
  return LoginImpl(true, address, "supervisor", password);
}

// Connects if needed, checks the supervisor password if asked, then logs in and reads the
// capabilities. Failures after the connection is opened close it again, but a connection that
// existed before the call is left open.
int JXSClient::LoginImpl(bool supervisor, Ipv4Net address, const std::string& user,
                         const std::string& code) {
  QZ_LOG(Log(), LOG_INFO, "LoginImpl %d %s %s", supervisor ? 1 : 0, FormatIpv4(address).c_str(),
         user.c_str());
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  bool newly_connected = false;
  // Another address ends the present session first. The same address keeps its connection and
  // skips the block below.
  if (address != m_ulDeviceAddr)
    Logout();
  if (GetState() == SDK_STATE_DISCONNECTED) {
    std::vector<uint16_t> ports = control_ports_;
    const auto discovered = m_Discovered.find(address);
    if (discovered != m_Discovered.end()) {
      const uint16_t announced = discovered->second.control_port;
      // The announced port is tried first unless the list already has it; 0 counts as none. With
      // ports 1000 and 2000 and 3000 announced, the order is 3000, 1000, 2000. The list is a copy,
      // so control_ports_ does not grow.
      if (announced != 0 && std::find(ports.begin(), ports.end(), announced) == ports.end())
        ports.insert(ports.begin(), announced);
    }
    if (m_pCmdClient->OpenConnectByAddr(address, ports, kLoginTimeoutS) < 0)
      return PassError(*m_pCmdClient);
    uint16_t local_port = 0;
    if (velmora::platform::LocalAddress(m_pCmdClient->GetSocket(), &m_LocalAddr, &local_port) !=
        0) {
      // errno is saved before the close, which may overwrite it.
      const int error = -errno;
      m_pCmdClient->CloseConnect();
      return SetError(error);
    }
    if (m_pCmdClient->ConnectToDeviceThruIP(&m_DeviceRecord) < 0) {
      m_pCmdClient->BackupError();
      m_pCmdClient->CloseConnect();
      m_pCmdClient->RestoreError();
      return PassError(*m_pCmdClient);
    }
    newly_connected = true;
  }
  const auto* version = reinterpret_cast<const uint8_t*>(&m_DeviceRecord.protocol_version);
  QZ_LOG(Log(), LOG_INFO, "Device Protocol Version 0x%02X 0x%02X", version[0], version[1]);

  std::string code_to_send = code;
  if (supervisor) {
    const int answer = m_pCmdClient->SupervisorLogin(code);
    // Only a connection opened by this call is closed; a wrong supervisor password must not end a
    // running session.
    if ((answer <= 0 || answer == 255) && newly_connected) {
      m_pCmdClient->BackupError();
      m_pCmdClient->CloseConnect();
      m_pCmdClient->RestoreError();
    }
    if (answer < 0)
      return PassError(*m_pCmdClient);
    if (answer == 0)
      return SetError(SDK_E_LOGIN_REJECTED, user, "****");
    if (answer == 255)
      return SetError(SDK_E_ALREADY_LOGGED_IN, user);
    // The supervisor password has done its work here; the ordinary login below sends the built-in
    // code instead.
    code_to_send = built_in_login_code_;
  } else if (m_DeviceRecord.no_login_code != 0) {
    code_to_send = built_in_login_code_;
  }
  // An existing connection has been through the login below already, so only the supervisor check
  // is repeated on it.
  if (!newly_connected)
    return SetError(0);

  int answer = 0;
  if (m_pCmdClient->SupportsLoginEx()) {
    int pointer_type = m_nPointInputType;
    // Type 30 is replaced by 10 for this login when the receiver does not support it; the stored
    // option keeps its value.
    if (pointer_type == 30 && !m_pCmdClient->SupportsPointInputType30())
      pointer_type = 10;
    answer = m_pCmdClient->LoginEx(
        user, code_to_send, static_cast<uint8_t>(m_nOSType), static_cast<uint8_t>(m_nAppType),
        static_cast<uint8_t>(pointer_type), m_nSidebar, kSdkVersion, m_ProductId);
  } else {
    answer = m_pCmdClient->Login(user, code_to_send);
  }
  // An answer of 0 is a rejection, 255 means already logged in, and other positive values are
  // success.
  if (answer <= 0 || answer == 255) {
    m_pCmdClient->BackupError();
    m_pCmdClient->CloseConnect();
    m_pCmdClient->RestoreError();
    if (answer < 0)
      return PassError(*m_pCmdClient);
    if (answer == 0)
      return SetError(SDK_E_LOGIN_REJECTED, user, "****");
    return SetError(SDK_E_ALREADY_LOGGED_IN, user);
  }
  // A login that cannot read the capabilities is no usable login: close what it opened.
  if (m_pCmdClient->GetDeviceCap(&m_DeviceCap) < 0) {
    m_pCmdClient->BackupError();
    m_pCmdClient->CloseConnect();
    m_pCmdClient->RestoreError();
    return PassError(*m_pCmdClient);
  }
  if (m_pCmdClient->Supports3MBBuffer())
    m_pIBClient->SetBufferSize(m_pCmdClient->Supports5MBBuffer() ? 0x500000 : 0x300000);
  else
    m_pIBClient->SetBufferSize(0x180000);
  // A failed key request is only logged and the login still stands.
  if (m_pCmdClient->SupportsGetKey() && m_pCmdClient->GetKey(m_Key) < 0)
    QZ_LOG(Log(), LOG_WARN, "GetKey failed: %s", m_pCmdClient->GetErrorText().c_str());
  // The address is stored only after the steps that can fail the login.
  m_ulDeviceAddr = address;
  SetMediaPeer(address);
  return SetError(0);
}

// Keeps at most one receiver admitted to the file server: the old one is revoked before the new
// one is allowed. Address 0 revokes without a successor.
void JXSClient::SetMediaPeer(Ipv4Net address) {
  if (address == m_MediaPeer)
    return;
  if (m_MediaPeer != 0)
    m_pVideoFileStream->RevokeReceiver(FormatIpv4(m_MediaPeer));
  m_MediaPeer = address;
  if (address != 0)
    m_pVideoFileStream->AllowReceiver(FormatIpv4(address));
}

int JXSClient::Logout() {
  QZ_LOG(Log(), LOG_INFO, "Logout %d", GetState());
  ApiLock lock(*this);
  if (IsReentryWhileBusy(lock))
    return SetError(0);
  StopTheOthers(3);
  // The stops above are dropped while a request waits (the receiver's pre-buffer, say): the
  // session ends anyway, so nothing stays served and no encoder keeps running.
  if (!m_strMediaPath.empty()) {
    m_pVideoFileStream->Stop(m_strMediaPath);
    m_strMediaPath.clear();
  }
  m_pVideoScreenStream->Stop();
  m_pVideoFileStream->Shutdown();
  // The streams are stopped before the control connection closes; then the address and the file
  // server's permission go.
  m_pCmdClient->CloseConnect();
  m_ulDeviceAddr = 0;
  SetMediaPeer(0);
  return SetError(0);
}
