/*
 * Looks up the login name in the process environment, taking a variable set to empty text as
 * missing.
 */
#include "dialogs/common_dialog/environment_login_name.h"

#include <cstdlib>

namespace velmora::dialogs {

std::string EnvironmentLoginName() {
  for (const char* variable : {"USERNAME", "USER"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0')
      return value;
  }
  return "";
}

}  // namespace velmora::dialogs
