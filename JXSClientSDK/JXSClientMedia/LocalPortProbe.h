// Whether a program accepts TCP connections on a port of this machine (127.0.0.1).
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/core/clock.h"

// One connection attempt; true when it is accepted within the time-out. The connection is closed
// at once.
bool ConnectsToLocalPort(uint16_t port, std::chrono::milliseconds timeout);

// Tries again every 30 ms until a connection is accepted or the time-out has passed.
bool ProbeLocalPort(uint16_t port, std::chrono::milliseconds timeout,
                    velmora::platform::Clock& clock);
