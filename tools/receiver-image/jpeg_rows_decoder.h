// Decodes some rows of a JPEG through the libjpeg interface, which, unlike TurboJPEG's one-call
// decode, can stop once the wanted rows are out. Chroma is blended across rows as TurboJPEG does by
// default, so the rows come out as a whole-image decode gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::receiver {

struct JpegRows {
  int skip = 0;  // rows decoded and dropped first
  int keep = 0;  // rows then written to `destination`, `pitch` bytes apart, as B, G, R, unused
  std::uint8_t* destination = nullptr;
  std::size_t pitch = 0;
  // Decode to the end and read up to EOI, so that data left over is reported; otherwise stop
  // after the kept rows.
  bool to_the_end = false;
};

class JpegRowsDecoder {
 public:
  // False with `error` set when the stream is corrupt (warnings included, as TurboJPEG counts
  // them), is not `width` pixels wide, or has fewer rows than asked for.
  bool Decode(std::span<const std::uint8_t> jpeg, int width, const JpegRows& rows,
              std::string& error);

 private:
  std::vector<std::uint8_t> dropped_row_;
};

}  // namespace velmora::receiver
