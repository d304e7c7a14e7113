// Absolute pointer coordinates (0..65535 over a reference area) re-aimed at a target area.
#pragma once

#include "platform/input/input_events.h"

// Coordinates over `reference` that land where (x, y) would land over `target`:
// X = ((T.x - R.x) * 65536) / R.width + (x * T.width) / R.width, likewise Y, each division
// truncating toward zero, in 64 bits. False (nothing written) for a reference without area or a
// result outside the 32-bit range.
bool QzRdpMapToVirtualDesktop(const velmora::platform::ScreenRect& reference,
                              const velmora::platform::ScreenRect& target, int x, int y,
                              int* mapped_x, int* mapped_y);
