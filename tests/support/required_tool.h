// Tests that need an outside tool (Xvfb, MediaInfo, sox, ffmpeg) skip without it on a developer's
// quick run. The full test command (scripts/test.sh) installs every tool and sets
// VELMORA_REQUIRE_TOOLS=1: there a missing tool fails the test and names the tool, because ctest
// would count a skip as a pass.
#pragma once

#include <string>

namespace velmora::testing {

inline constexpr const char* kRequireToolsVariable = "VELMORA_REQUIRE_TOOLS";

// True when VELMORA_REQUIRE_TOOLS is set to anything but "" or "0".
bool ToolsRequired();

// Records a skip of the current test, or a fatal failure naming `tool` when tools are required.
// Use VELMORA_SKIP_WITHOUT_TOOL, which also returns.
void ReportMissingTool(const std::string& tool);

}  // namespace velmora::testing

// In a test body, SetUp or another void function of a test: ends it for a missing tool.
#define VELMORA_SKIP_WITHOUT_TOOL(tool)          \
  do {                                           \
    ::velmora::testing::ReportMissingTool(tool); \
    return;                                      \
  } while (0)
