// Finding receivers: the end of a search (UDP discovery through the window's SDK object, run on a
// worker the window owns), the server list's refresh while the UI thread keeps pumping, the list
// the user picks a receiver from, and the connection flow that starts from it.
#pragma once

#include <vector>

#include "app/login/login_flows.h"
#include "dialogs/common_dialog/server_list_entry.h"

namespace velmora::app {

class ReceiverSearchHost;

// The name of the search worker among the window's workers.
inline constexpr const char* kSearchWorker = "search";

dialogs::ServerListEntry MakeServerListEntry(const DeviceRecord& record);

// The end of a search whose discovery found `found`: the result kept (unless the exit started
// meanwhile) and the search marked as over. Returns the number of receivers found (at least 1),
// -1 when none, -2 when the exit started meanwhile.
int EndSearchWith(ReceiverSearchHost& host, const std::vector<DeviceRecord>& found);
// The refresh of an open server list: the search on the window's search worker while this
// thread keeps its windows running; returns the entries the list then shows. An exit during the
// search stops the discovery and leaves the result.
std::vector<dialogs::ServerListEntry> SearchServers(ReceiverSearchHost& host);
// The list after a search that has ended with `found` (EndSearchWith's result, or 0 when a search
// was already running); true when a receiver was chosen (m_nSelectedServer).
bool ShowServerList(ReceiverSearchHost& host, const LoginEnvironment& env, int found);
// m_vecDevices in the order of the list's entries, matched by address text.
void ReorderDevices(ReceiverSearchHost& host, const std::vector<dialogs::ServerListEntry>& entries);
bool ConnectFromServerList(ReceiverSearchHost& host, const LoginEnvironment& env, int found);

}  // namespace velmora::app
