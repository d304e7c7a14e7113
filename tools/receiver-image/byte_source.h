// Where the receiver's bytes come from: a socket reader, a file or memory. The receiver owns no
// socket; it pulls exactly the bytes it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace velmora::receiver {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `destination` completely, or returns false when the stream ended or failed first.
  virtual bool ReadExact(std::span<std::uint8_t> destination) = 0;
};

class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  bool ReadExact(std::span<std::uint8_t> destination) override {
    if (bytes_.size() - offset_ < destination.size()) {
      offset_ = bytes_.size();
      return false;
    }
    std::memcpy(destination.data(), bytes_.data() + offset_, destination.size());
    offset_ += destination.size();
    return true;
  }

  std::size_t consumed() const { return offset_; }
  std::size_t remaining() const { return bytes_.size() - offset_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

}  // namespace velmora::receiver
