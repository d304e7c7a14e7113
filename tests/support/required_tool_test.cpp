#include "tests/support/required_tool.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velmora::testing {
namespace {

// Sets the variable for one test and puts the caller's value back.
class RequireToolsVariable {
 public:
  explicit RequireToolsVariable(const char* value) {
    if (const char* old = std::getenv(kRequireToolsVariable))
      old_ = old;
    if (value)
      setenv(kRequireToolsVariable, value, 1);
    else
      unsetenv(kRequireToolsVariable);
  }
  ~RequireToolsVariable() {
    if (old_)
      setenv(kRequireToolsVariable, old_->c_str(), 1);
    else
      unsetenv(kRequireToolsVariable);
  }

 private:
  std::optional<std::string> old_;
};

TEST(RequiredTool, OnlyASetNonZeroVariableRequiresTools) {
  const struct {
    const char* value;
    bool required;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const auto& c : cases) {
    RequireToolsVariable variable(c.value);
    EXPECT_EQ(ToolsRequired(), c.required) << (c.value ? c.value : "(unset)");
  }
}

TEST(RequiredTool, AMissingToolFailsByNameWhenRequired) {
  RequireToolsVariable variable("1");
  EXPECT_FATAL_FAILURE(ReportMissingTool("sox"), "sox is missing");
}

}  // namespace
}  // namespace velmora::testing
