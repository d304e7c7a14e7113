// Sorting of the receiver list and the access-point list by a column, and the access-point
// icons. The sorts are stable: equal keys keep their order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/common_dialog/server_list_entry.h"
#include "platform/wifi/wlan_join.h"

namespace velmora::dialogs {

// The address as a host-order number; text that is not a dotted IPv4 address counts as
// 255.255.255.255, so it sorts last ascending.
uint32_t AddressSortKey(const std::string& dotted);

// Column 0 by address (as a number), column 1 by name (exact, case-sensitive).
void SortServerEntries(std::vector<ServerListEntry>& entries, int column, bool descending);
// By SSID without regard to letter case.
void SortAccessPointsBySsid(std::vector<velmora::platform::SAPInfo>& aps, bool descending);

// The icon of an access point: signal level 0-4 (above 80, 60, 40, 20), plus 5 when secured.
int AccessPointIconIndex(int signal_quality, int secured);

}  // namespace velmora::dialogs
