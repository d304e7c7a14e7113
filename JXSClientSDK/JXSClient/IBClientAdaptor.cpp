#include "JXSClientSDK/JXSClient/IBClientAdaptor.h"

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "JXSClientSDK/JXSClient/SenderId.h"

using Facade = JXSClient::AdaptorAccess;

IBClientAdaptor::IBClientAdaptor(JXSClient* client) : m_pClient(client) {}

IBClientAdaptor::~IBClientAdaptor() {
  // No thread may run the override below once this object is going.
  ShutdownThreads();
}

bool IBClientAdaptor::ReconnectAllowed() {
  // The first loss may always be rebuilt, however early on the clock it comes.
  return !m_bReconnected.load() ||
         GetClock().NowMs() - m_LastReconnectMs.load() > kReconnectIntervalMs;
}

void IBClientAdaptor::OnConnectClose() {
  // Closed by its owner: no loss.
  if (!IsConnected())
    return;
  BackupError();
  if (ReconnectAllowed() && ReConnect() >= 0) {
    m_LastReconnectMs = GetClock().NowMs();
    m_bReconnected = true;
    if (m_pClient->GetCmdClient().SupportsGetKey())
      SendSenderId(Facade::SenderKey(*m_pClient), GetSocket());
    // The receiver lost part of a picture: it gets a whole one.
    RefreshScreenImage();
    return;
  }
  IBClient::OnConnectClose();
  boost::lock_guard<boost::recursive_mutex> close(Facade::CloseLock(*m_pClient));
  if (m_pClient->GetState() == SDK_STATE_DISCONNECTED)
    return;
  m_pClient->StopPlayImage();
  RestoreError();
  m_pClient->CopyError(*this);
  m_pClient->OnSendIBError();
}
