/*
 * Checks that SharedLibrary refuses a bare file name, shows a failed load through IsLoaded() and
 * gives null for symbols it cannot find, and that PluginPath names a library beside the program.
 */
#include "platform/core/shared_library.h"

#include <gtest/gtest.h>

using velmora::platform::SharedLibrary;

TEST(SharedLibraryTest, LoadsByAbsolutePathOnly) {
  SharedLibrary relative("libm.so.6");
  EXPECT_FALSE(relative.IsLoaded());
  EXPECT_NE(relative.error().find("absolute"), std::string::npos);

  SharedLibrary missing("/nonexistent/libNothing.so");
  EXPECT_FALSE(missing.IsLoaded());
  // A lookup is allowed after a failed load and gives null.
  EXPECT_EQ(missing.Symbol<void()>("anything"), nullptr);

  SharedLibrary libm("/lib/x86_64-linux-gnu/libm.so.6");
  ASSERT_TRUE(libm.IsLoaded()) << libm.error();
  auto* cosine = libm.Symbol<double(double)>("cos");
  ASSERT_NE(cosine, nullptr);
  // Calling through the pointer proves that the symbol is usable.
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(libm.Symbol<void()>("no_such_entry_point"), nullptr);
}

TEST(SharedLibraryTest, PluginPathIsNextToTheProgram) {
  const auto path = velmora::platform::PluginPath("PicPack");
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "libPicPack.so");
  EXPECT_EQ(path.parent_path(), velmora::platform::ProgramFolder());
}
