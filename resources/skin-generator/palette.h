// The one palette, corner radius and stroke width of the skin. Sizes are for the compact
// interface; the large interface doubles them.
#pragma once

#include "raster.h"

namespace skin_art::palette {

inline const Color kInk = Rgb(0xEAF0F8);          // icons and glyphs on dark surfaces
inline const Color kInkMuted = Rgb(0x9AA9C2);     // resting icons of secondary controls
inline const Color kInkDisabled = Rgb(0x56637D);  // unavailable controls
inline const Color kNavyTop = Rgb(0x27354F);      // window background, top
inline const Color kNavyBottom = Rgb(0x131B2C);   // window background, bottom
inline const Color kNavy = Rgb(0x1C263D);         // the colour most pictures sit on
inline const Color kColumn = Rgb(0x161F33);       // the mode column of the main window
inline const Color kSurface = Rgb(0x2D3B5A);      // a control at rest
inline const Color kSurfaceHigh = Rgb(0x3B4C72);  // a control under the mouse
inline const Color kSurfaceLow = Rgb(0x222C44);   // a disabled control
inline const Color kAccent = Rgb(0x3D9BEA);
inline const Color kAccentHigh = Rgb(0x63B3F3);
inline const Color kAccentDeep = Rgb(0x2673BD);
inline const Color kTeal = Rgb(0x2CC0AE);
inline const Color kTealDeep = Rgb(0x1E8F82);
inline const Color kDanger = Rgb(0xE5534B);
inline const Color kDangerDeep = Rgb(0xB93A33);
inline const Color kAmber = Rgb(0xF2A93B);
inline const Color kGreen = Rgb(0x36B872);
inline const Color kTrack = Rgb(0x0E1526);
inline const Color kBody = Rgb(0xEEF3F9);      // dialog body
inline const Color kBodyLine = Rgb(0xC6D2E1);  // dialog rules and light button borders
inline const Color kBodyInk = Rgb(0x2673BD);   // icons on the dialog body
inline const Color kBodyDisabled = Rgb(0xA7B3C4);
inline const Color kListBackground = Rgb(0xDBECFF);  // the list control's own background
inline const Color kWhite = Rgb(0xFFFFFF);
inline const Color kDark = Rgb(0x3E3A39);

inline constexpr float kRadius = 4.0f;   // corner radius
inline constexpr float kStroke = 1.5f;   // icon stroke width
inline constexpr float kTitleBand = 32;  // height of a dialog's title band

}  // namespace skin_art::palette
