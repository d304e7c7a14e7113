// The power policy of the program's own numbered scheme: no idle action on mains power, display
// and disks never switched off, no forced throttling.
#pragma once

#include "platform/power/power_backend.h"

namespace velmora::desktop {

platform::PowerPolicy PresentationPowerPolicy();

}  // namespace velmora::desktop
