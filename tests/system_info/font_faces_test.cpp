/*
 * Checks the list of installed font faces and the lookup by name against the fonts of the machine
 * it runs on, which must include DejaVu Sans.
 */
#include "base/system_info/font_faces.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace {

using velmora::base::EnumFontFaces;
using velmora::base::IsFontInstalled;

TEST(FontFacesTest, InstalledFacesAreListedOnceAndMatchedExactly) {
  const std::vector<std::string> faces = EnumFontFaces();
  ASSERT_FALSE(faces.empty());
  // A set drops duplicates, so equal sizes mean that no face is listed twice.
  EXPECT_EQ(std::set<std::string>(faces.begin(), faces.end()).size(), faces.size());
  // DejaVu Sans comes in several styles; it is one face.
  EXPECT_EQ(std::count(faces.begin(), faces.end(), "DejaVu Sans"), 1);
  EXPECT_TRUE(IsFontInstalled("DejaVu Sans"));
  EXPECT_FALSE(IsFontInstalled("dejavu sans"));
  EXPECT_FALSE(IsFontInstalled("DejaVu"));
  EXPECT_FALSE(IsFontInstalled("No Such Face 4711"));
}

}  // namespace
