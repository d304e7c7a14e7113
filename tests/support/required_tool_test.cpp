/*
 * Checks how the variable is read, that a missing tool then fails by name, and that test sources
 * elsewhere do not skip directly. The first two set the variable through a guard object, so the
 * outcome does not depend on how the run was started. The last one reads the source tree as text
 * and needs no tool.
 */
#include "tests/support/required_tool.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace velmora::testing {
namespace {

// Sets the variable for one test and puts the caller's value back.
class RequireToolsVariable {
 public:
  explicit RequireToolsVariable(const char* value) {
    // Copied before the change below, since setenv may invalidate the pointer getenv returned.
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
  // Empty when the variable was unset, which the destructor restores differently from a variable
  // set to "".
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
  // The macro catches the fatal failure and looks for this text within its message, so the test
  // itself passes.
  EXPECT_FATAL_FAILURE(ReportMissingTool("sox"), "sox is missing");
}

// A bare skip passes unseen under ctest; every test goes through VELMORA_SKIP_WITHOUT_TOOL.
TEST(RequiredTool, NoTestSkipsOnItsOwn) {
  namespace fs = std::filesystem;
  const fs::path tests = fs::path(VELMORA_SOURCE_DIR) / "tests";
  const fs::path here = fs::path(VELMORA_SOURCE_DIR) / "tests" / "support";
  std::string bare;
  for (const auto& entry : fs::recursive_directory_iterator(tests)) {
    const fs::path& path = entry.path();
    // Files directly in this folder are left out because the helper and this test contain the
    // searched word themselves.
    if (!entry.is_regular_file() || path.parent_path() == here ||
        (path.extension() != ".cpp" && path.extension() != ".h"))
      continue;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find("GTEST_SKIP") != std::string::npos)
      bare += " " + fs::relative(path, tests).string();
  }
  EXPECT_EQ(bare, "") << "use VELMORA_SKIP_WITHOUT_TOOL (tests/support/required_tool.h) in:"
                      << bare;
}

}  // namespace
}  // namespace velmora::testing
