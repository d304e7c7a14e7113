// The login name the user's environment gives (USERNAME, then USER; "" without either): what the
// composition root gives the common dialogs for their empty user-name fields.
#pragma once

#include <string>

namespace velmora::dialogs {

std::string EnvironmentLoginName();

}  // namespace velmora::dialogs
