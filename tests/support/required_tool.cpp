/*
 * Lets an environment variable decide whether a missing tool skips a test or fails it.
 */
#include "tests/support/required_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace velmora::testing {

bool ToolsRequired() {
  const char* value = std::getenv(kRequireToolsVariable);
  return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

void ReportMissingTool(const std::string& tool) {
  // GTEST_FAIL returns from this function, so the skip is reached only when tools are optional.
  if (ToolsRequired())
    GTEST_FAIL() << tool << " is missing; this test run requires it (" << kRequireToolsVariable
                 << " is set)";
  GTEST_SKIP() << tool << " is not available";
}

}  // namespace velmora::testing
