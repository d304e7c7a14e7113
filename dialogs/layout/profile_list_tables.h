// Tables of the two profile-list modes of the common dialog (13 and 15), by layout size.
#pragma once

#include "dialogs/layout/layout_tables.h"

namespace velmora::dialogs {

// The table for mode 13 or 15 at a layout size of 2, 4, ..., 20; empty for anything else.
SkinLayoutTable ProfileListLayoutTable(int mode, int layout_size, bool vista_family);

// The background picture of a profile-list dialog by its height (199 or 200, 240, ..., 560);
// 0 for any other height.
int ProfileListBackgroundBitmap(int background_height);

}  // namespace velmora::dialogs
