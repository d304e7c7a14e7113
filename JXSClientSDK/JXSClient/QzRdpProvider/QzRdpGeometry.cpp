/*
 * Converts pointer coordinates axis by axis, combining the offset between two areas with their
 * size ratio.
 */
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpGeometry.h"

#include <cstdint>
#include <limits>

namespace {

bool MapAxis(int64_t reference_origin, int64_t reference_length, int64_t target_origin,
             int64_t target_length, int64_t value, int* mapped) {
  // Reference 0 with length 3840, target 1920 with length 1920: value 32768 gives 32768 + 16384 =
  // 49152, the middle of the right half.
  const int64_t result = ((target_origin - reference_origin) * 65536) / reference_length +
                         (value * target_length) / reference_length;
  if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max())
    return false;
  *mapped = static_cast<int>(result);
  return true;
}

}  // namespace

bool QzRdpMapToVirtualDesktop(const velmora::platform::ScreenRect& reference,
                              const velmora::platform::ScreenRect& target, int x, int y,
                              int* mapped_x, int* mapped_y) {
  if (reference.width <= 0 || reference.height <= 0)
    return false;
  // Held in locals so that a failing y axis leaves both outputs unwritten.
  int mx = 0, my = 0;
  if (!MapAxis(reference.x, reference.width, target.x, target.width, x, &mx) ||
      !MapAxis(reference.y, reference.height, target.y, target.height, y, &my))
    return false;
  *mapped_x = mx;
  *mapped_y = my;
  return true;
}
