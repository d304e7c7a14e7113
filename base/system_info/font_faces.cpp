/*
 * Lists font families from a fontconfig configuration loaded afresh on each call, so every check
 * by name costs a full load. Early returns give an empty list, and the owning pointers free what
 * was made.
 */
#include "base/system_info/font_faces.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <unordered_set>

namespace velmora::base {

std::vector<std::string> EnumFontFaces() {
  std::vector<std::string> faces;
  // A private configuration, released afterwards: the shared one of FcInit is never freed.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                               &FcConfigDestroy);
  if (!config)
    return faces;
  // An empty pattern matches every font; the object set limits the result to family names.
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                  &FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FAMILY, nullptr), &FcObjectSetDestroy);
  if (!pattern || !objects)
    return faces;
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
      FcFontList(config.get(), pattern.get(), objects.get()), &FcFontSetDestroy);
  if (!fonts)
    return faces;
  std::unordered_set<std::string> seen;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    // One font can carry several family names, so n counts up until fontconfig reports no match.
    for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch;
         ++n) {
      // The string belongs to the font set, so it is copied.
      std::string name(reinterpret_cast<const char*>(family));
      if (seen.insert(name).second)
        faces.push_back(std::move(name));
    }
  }
  return faces;
}

bool IsFontInstalled(const std::string& face_name) {
  for (const std::string& face : EnumFontFaces())
    if (face == face_name)
      return true;
  return false;
}

}  // namespace velmora::base
