/*
 * Orders the receiver and access-point vectors and picks an access point's icon number. Both sorts
 * change only the vector, so a caller has to rebuild its list control afterwards to keep rows and
 * entries in step.
 */
#include "dialogs/common_dialog/list_sorting.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "platform/net/ipv4.h"

namespace velmora::dialogs {

namespace {

// Compares byte by byte; when one text is the start of the other, the shorter comes first. The
// unsigned cast is needed because tolower is undefined for negative char values.
int CompareWithoutCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T, typename Less>
void StableSort(std::vector<T>& items, bool descending, Less less) {
  // Descending swaps the arguments instead of reversing the result, which would also turn equal
  // entries round.
  std::stable_sort(items.begin(), items.end(),
                   [&](const T& a, const T& b) { return descending ? less(b, a) : less(a, b); });
}

}  // namespace

uint32_t AddressSortKey(const std::string& dotted) {
  const auto parsed = velmora::platform::ParseIpv4(dotted);
  return parsed ? ntohl(*parsed) : 0xFFFFFFFFu;
}

void SortServerEntries(std::vector<ServerListEntry>& entries, int column, bool descending) {
  if (column == 0) {
    StableSort(entries, descending, [](const ServerListEntry& a, const ServerListEntry& b) {
      return AddressSortKey(a.address) < AddressSortKey(b.address);
    });
  } else {
    StableSort(entries, descending,
               [](const ServerListEntry& a, const ServerListEntry& b) { return a.name < b.name; });
  }
}

void SortAccessPointsBySsid(std::vector<velmora::platform::SAPInfo>& aps, bool descending) {
  StableSort(aps, descending,
             [](const velmora::platform::SAPInfo& a, const velmora::platform::SAPInfo& b) {
               return CompareWithoutCase(a.ssid, b.ssid) < 0;
             });
}

// The bounds are strict: quality 80 gives level 3, 81 gives level 4, and 81 when secured gives 4 +
// 5 = 9.
int AccessPointIconIndex(int signal_quality, int secured) {
  int level = 0;
  if (signal_quality > 80) {
    level = 4;
  } else if (signal_quality > 60) {
    level = 3;
  } else if (signal_quality > 40) {
    level = 2;
  } else if (signal_quality > 20) {
    level = 1;
  }
  return level + (secured != 0 ? 5 : 0);
}

}  // namespace velmora::dialogs
