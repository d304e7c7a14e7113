// The request head as it reaches the HTTP library. The library would answer a Range header it
// cannot read with 416 before this server sees the request; the server's own reading
// (byte_range.h) decides instead, so the header is handed over under another name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::platform::webling {

// The name a client's Range header travels under inside the server.
inline constexpr char kClientRangeHeader[] = "Webling-Client-Range";

// The end of the first request head in `bytes` (the offset just past its empty line), or npos.
size_t RequestHeadEnd(std::string_view bytes);

// Renames every Range header line of a head to kClientRangeHeader and drops lines a client sent
// under that name itself. The request line and every other line stay as they are.
std::string HideRangeHeader(std::string_view head);

}  // namespace velmora::platform::webling
