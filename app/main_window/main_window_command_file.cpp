// The command file a second start leaves: read on IDC_READ_COMMANDFILE and carried out on SDK
// objects of their own, one per receiver address (m_clients).
#include <memory>
#include <utility>

#include "app/main_window/CQZinMainDlg.h"
#include "platform/net/ipv4.h"
#include "platform/ui/user.h"

namespace velmora::app {
namespace {

namespace vp = platform;

constexpr int kConnectTimeoutS = 10;

class WindowCommandFileHost final : public CommandFileHost {
 public:
  explicit WindowCommandFileHost(CQZinMainDlg& dlg) : dlg_(dlg) {}
  int FindClientIndex(const std::string& address) override { return dlg_.FindClientIndex(address); }
  int FindOrCreateClient(const std::string& address) override {
    return dlg_.FindOrCreateClient(address);
  }
  int ClientCount() const override { return dlg_.CommandFileClientCount(); }
  JXSClient& Client(int index) override { return dlg_.CommandFileClient(index); }
  bool NoCodeNeeded(int index) const override {
    return dlg_.CommandFileClient(index).m_bNoCodeNeeded;
  }
  void Exit() override { dlg_.OnExit(); }

 private:
  CQZinMainDlg& dlg_;
};

}  // namespace

void CQZinMainDlg::ReadCommandFile() {
  command_file_reads_.Run([this] {
    m_bCommandFileSeen.store(1);
    const std::string user = services_.login_user_name ? services_.login_user_name() : "";
    CommandFileStream stream;
    // Taken, not only read: the login code it may hold does not stay on disk, and an action is
    // carried out once.
    if (!stream.Open(CommandFilePath(services_.settings.local_app_data), CommandFileStream::kTake))
      return;
    WindowCommandFileHost host(*this);
    RunCommandFileAction(stream, host, user);
  });
  if (std::exchange(search_after_command_file_, false))
    vp::SetTimer(hwnd(), IDT_APSEARCH, kApSearchMs);
  startup_search_.ResumeDeferredStep();
}

int CQZinMainDlg::FindClientIndex(const std::string& address) const {
  for (size_t i = 0; i < m_clients.size(); ++i) {
    if (platform::FormatIpv4(m_clients[i]->m_dwReceiverIp) == address)
      return static_cast<int>(i);
  }
  return -1;
}

int CQZinMainDlg::FindOrCreateClient(const std::string& address) {
  if (const int i = FindClientIndex(address); i >= 0)
    return i;
  const auto target = platform::ParseIpv4(address);
  if (!target || !m_pClient)
    return -1;
  std::unique_ptr<CQZJXSClientEx> client = services_.sdk.Create();
  DeviceRecord record{};
  if (m_pClient->ConnectToDeviceThruIP(*target, &record, kConnectTimeoutS) < 0)
    return -1;
  // A busy facade answers 0 without asking the receiver: an empty record names no receiver, and
  // an object kept for it could never be found again.
  if (record.address != *target)
    return -1;
  client->m_bNoCodeNeeded = record.no_login_code;
  client->m_dwReceiverIp = record.address;
  client->m_strDeviceName = record.Name();
  client->m_strDeviceName2 = record.SecondText();
  // Its receiver's events concern this object alone, not the window's own receiver.
  client->SetOwner(&command_file_owner_, CQZJXSClientEx::kOwnerClass);
  m_clients.push_back(std::move(client));
  return FindClientIndex(address);
}

}  // namespace velmora::app
