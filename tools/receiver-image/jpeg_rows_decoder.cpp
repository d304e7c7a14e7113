/*
 * Decodes a run of rows from a JPEG held in memory, one scanline at a time, so that it can stop
 * before the end of the image. Decode sizes a scratch row that is kept between calls and passes
 * plain pointers to RunDecode, which installs the error hooks, checks the size, and sends each row
 * to the caller's buffer or to the scratch row. Library errors arrive by longjmp and warnings
 * through a counter; both end up as one result, which Decode turns into a bool and a text.
 */
#include "tools/receiver-image/jpeg_rows_decoder.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>

namespace velmora::receiver {
namespace {

// The library reports errors by calling error_exit, which must not return: it jumps back to
// RunDecode. Warnings (corrupt data the library gets past) are counted and kept as text.
struct ErrorTrap {
  // Must stay the first member: the hooks receive a pointer to this manager and cast it to the
  // whole ErrorTrap.
  jpeg_error_mgr manager;
  std::jmp_buf return_point;
  int warnings;
  char message[JMSG_LENGTH_MAX];
};

void LeaveOnError(j_common_ptr info) {
  auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
  (*info->err->format_message)(info, trap->message);
  std::longjmp(trap->return_point, 1);
}

void NoteMessage(j_common_ptr info, int level) {
  auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
  // A negative level is a warning, the others are trace messages and are ignored. All warnings are
  // counted, but only the first one's text is kept.
  if (level < 0 && trap->warnings++ == 0) {
    (*info->err->format_message)(info, trap->message);
  }
}

enum class Result { kDone, kFailed, kWrongSize };

// Plain C data only between setjmp and the library calls: nothing with a destructor is jumped
// over.
Result RunDecode(const std::uint8_t* data, std::size_t size, int width, const JpegRows& rows,
                 std::uint8_t* dropped_row, ErrorTrap& trap) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = LeaveOnError;
  trap.manager.emit_message = NoteMessage;
  trap.warnings = 0;
  trap.message[0] = '\0';
  if (setjmp(trap.return_point) != 0) {
    jpeg_destroy_decompress(&info);
    return Result::kFailed;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&info);
  const long wanted = static_cast<long>(rows.skip) + rows.keep;
  if (static_cast<long>(info.output_width) != width || info.output_components != 4 ||
      static_cast<long>(info.output_height) < wanted) {
    jpeg_destroy_decompress(&info);
    return Result::kWrongSize;
  }
  // With skip 8 and keep 16, rows 0 to 7 go to the scratch row, rows 8 to 23 to the destination,
  // and reading stops at 24 unless to_the_end is set.
  const long last = rows.to_the_end ? static_cast<long>(info.output_height) : wanted;
  while (static_cast<long>(info.output_scanline) < last) {
    const long row = static_cast<long>(info.output_scanline);
    JSAMPROW target =
        row >= rows.skip && row < wanted
            ? rows.destination + static_cast<std::size_t>(row - rows.skip) * rows.pitch
            : dropped_row;
    jpeg_read_scanlines(&info, &target, 1);
  }
  // Finishing is an error while output rows are still unread, so an early stop goes straight to
  // destroy, which is allowed at any point.
  if (rows.to_the_end) {
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  // A single warning fails the call even though the destination has already been written.
  return trap.warnings == 0 ? Result::kDone : Result::kFailed;
}

}  // namespace

bool JpegRowsDecoder::Decode(std::span<const std::uint8_t> jpeg, int width, const JpegRows& rows,
                             std::string& error) {
  dropped_row_.resize(static_cast<std::size_t>(width) * 4);
  ErrorTrap trap;
  switch (RunDecode(jpeg.data(), jpeg.size(), width, rows, dropped_row_.data(), trap)) {
    case Result::kDone:
      return true;
    case Result::kFailed:
      error = trap.message[0] != '\0' ? trap.message : "JPEG data corrupt";
      return false;
    case Result::kWrongSize:
      error = "JPEG rows do not match the block";
      return false;
  }
  return false;
}

}  // namespace velmora::receiver
