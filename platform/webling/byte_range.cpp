/*
 * Turns a Range header value and a file size into inclusive offsets that lie within the file, or
 * into the verdict that the whole file or nothing applies. The value is trimmed, its unit compared
 * without regard to case, a list of ranges turned down, and the rest split at its first dash into
 * two numbers. Nothing is kept between calls.
 */
#include "platform/webling/byte_range.h"

#include <optional>

namespace velmora::platform::webling {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// A decimal number without sign; nullopt when empty or not all digits. A number beyond 64 bits
// reads as the largest one: it lies beyond any file either way.
std::optional<uint64_t> ParseNumber(std::string_view s) {
  if (s.empty())
    return std::nullopt;
  uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // The limit is tested before multiplying, so nothing wraps. After 1844674407370955161 a digit
    // 5 gives exactly UINT64_MAX, while a 6 exceeds the bound and saturates; further digits then
    // leave it there.
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return value;
}

bool StartsWithBytesUnit(std::string_view s) {
  constexpr std::string_view kUnit = "bytes=";
  if (s.size() < kUnit.size())
    return false;
  for (size_t i = 0; i < kUnit.size(); ++i) {
    const char c = s[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kUnit[i])
      return false;
  }
  return true;
}

ByteRangeRequest Unsatisfiable() {
  return {ByteRangeRequest::Kind::kUnsatisfiable, 0, 0};
}

}  // namespace

ByteRangeRequest ParseByteRange(std::string_view header, uint64_t size) {
  header = Trim(header);
  if (header.empty() || !StartsWithBytesUnit(header))
    return {};
  const std::string_view spec = Trim(header.substr(6));
  if (spec.find(',') != std::string_view::npos)
    return {};
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos)
    return Unsatisfiable();
  const std::string_view first_text = Trim(spec.substr(0, dash));
  const std::string_view last_text = Trim(spec.substr(dash + 1));

  if (first_text.empty()) {
    // Suffix range: the last n bytes.
    const auto count = ParseNumber(last_text);
    if (!count || *count == 0 || size == 0)
      return Unsatisfiable();
    // For 1000 bytes, "bytes=-200" gives 800..999, and "bytes=-5000" is cut to n = 1000, giving
    // 0..999.
    const uint64_t n = *count < size ? *count : size;
    return {ByteRangeRequest::Kind::kPart, size - n, size - 1};
  }
  const auto first = ParseNumber(first_text);
  // Passing this check proves size > 0, so size - 1 below cannot wrap.
  if (!first || *first >= size)
    return Unsatisfiable();
  uint64_t last = size - 1;
  if (!last_text.empty()) {
    const auto parsed_last = ParseNumber(last_text);
    if (!parsed_last || *parsed_last < *first)
      return Unsatisfiable();
    if (*parsed_last < last)
      last = *parsed_last;
  }
  return {ByteRangeRequest::Kind::kPart, *first, last};
}

}  // namespace velmora::platform::webling
