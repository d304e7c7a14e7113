/*
 * Builds the list of skin pictures, giving each an id, a size, a frame count, a matte colour and a
 * function that paints one frame. Nothing is drawn while the list is built: the painters are
 * closures stored in the specs and run later, once per frame number. Most pictures share the
 * painting functions placed before the list, which take the frame number as the control's state
 * and often a scale, so one drawing serves both interface sizes. Inside a painter the order of
 * fills matters, because later shapes cover earlier ones.
 */
#include "catalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "icons.h"
#include "palette.h"

namespace skin_art {
namespace {

namespace pal = palette;
using icons::Place;

// Frames of a four-state strip.
enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

using IconFn = std::function<void(Canvas&, Place, Color)>;

// The gradient spans a fixed 80 rows of the picture, not the height of the shape. A button 37
// pixels high therefore still has about 5% white mixed in at its foot, while one 86 high reaches
// the plain colour.
Paint Lit(Color c) {
  return VerticalGradient(0, Mix(c, pal::kWhite, 0.10f), 80, c);
}

// The stroke is the scaled base stroke or 11% of the icon's size, whichever is larger, so big
// glyphs keep their weight: at size 20 it is never below 2.2.
Place IconPlace(float cx, float cy, float size, float scale) {
  return Place{cx, cy, size, std::max(pal::kStroke * scale, size * 0.11f)};
}

// Round media control: a filled disc with an icon.
enum class Role { kSecondary, kPrimary, kToggle };

// The role picks the face in the normal and hover frames. The pressed frame takes the deep accent
// whatever the role.
void RoundControl(Canvas& c, int state, float w, float h, float scale, Role role,
                  const IconFn& icon) {
  // Taking two off leaves one pixel free around the disc. The smaller side decides: a 78 x 52
  // picture gets a disc 50 across with 14 empty pixels on either side, and an icon of size 20.
  const float d = std::min(w, h) - 2;
  const float cx = w / 2, cy = h / 2, r = d / 2;
  Color face, ink = pal::kInk;
  switch (state) {
    case kNormal:
      face = role == Role::kPrimary ? pal::kAccent : pal::kSurface;
      break;
    case kHover:
      face = role == Role::kPrimary ? pal::kAccentHigh : pal::kSurfaceHigh;
      ink = pal::kWhite;
      break;
    case kPressed:
      face = pal::kAccentDeep;
      ink = pal::kWhite;
      break;
    default:
      if (role == Role::kToggle) {  // the play mode that runs
        face = pal::kAccent;
        ink = pal::kWhite;
      } else {
        face = pal::kSurfaceLow;
        ink = pal::kInkDisabled;
      }
  }
  c.Fill(Circle(cx, cy, r), Lit(face));
  if (role == Role::kToggle && state == kDisabled) {
    c.Fill(Ring(cx, cy, r - scale * 1.5f, scale), pal::kAccentHigh);
  }
  icon(c, IconPlace(cx, cy, d * 0.4f, scale), ink);
}

// Small title-row control: only the glyph at rest, a disc behind it under the mouse.
void TitleControl(Canvas& c, int state, float w, float h, float scale, bool danger,
                  const IconFn& icon) {
  // There is no margin here, unlike RoundControl: at 13 x 13 the disc has radius 6.5 and touches
  // the picture's edges, with a glyph of size 7.15.
  const float cx = w / 2, cy = h / 2, r = std::min(w, h) / 2;
  Color ink = pal::kInkMuted;
  if (state == kHover || state == kPressed) {
    // The danger flag changes only the disc behind the glyph; the ink turns white in both cases.
    const Color face = danger ? (state == kHover ? pal::kDanger : pal::kDangerDeep)
                              : (state == kHover ? pal::kSurfaceHigh : pal::kAccentDeep);
    c.Fill(Circle(cx, cy, r), face);
    ink = pal::kWhite;
  } else if (state == kDisabled) {
    ink = pal::kInkDisabled;
  }
  // The place is filled in by hand, because IconPlace would apply its minimum stroke; here the
  // stroke follows the scale alone.
  icon(c, Place{cx, cy, r * 1.1f, pal::kStroke * scale * 0.9f}, ink);
}

// One quarter of the split-screen pad, numbered in its outer corner.
void SplitTile(Canvas& c, int state, float w, float h, float scale, int quarter) {
  Color face = pal::kSurface, ink = pal::kInkMuted;
  if (state == kHover) {
    face = pal::kSurfaceHigh;
    ink = pal::kInk;
  } else if (state == kPressed) {
    face = pal::kAccentDeep;
    ink = pal::kWhite;
  } else if (state == kDisabled) {  // the quarter that plays
    face = pal::kAccent;
    ink = pal::kWhite;
  }
  // The tile stops one pixel short of each edge, so neighbouring quarters placed side by side keep
  // a visible gap.
  c.Fill(RoundRect(1, 1, w - 2, h - 2, pal::kRadius * scale), Lit(face));
  const float pad = 4 * scale;
  const float gw = 5 * scale, gh = 7 * scale;
  // Even quarters are on the left and the first two are on top. In a 40 x 26 tile at scale 1,
  // quarter 3 puts its 5 x 7 digit at x = 40 - 4 - 5 = 31 and y = 26 - 4 - 7 = 15, the bottom
  // right corner, and shows a 4.
  const float x = (quarter % 2 == 0) ? pad : w - pad - gw;
  const float y = (quarter < 2) ? pad : h - pad - gh;
  icons::Digit(c, quarter + 1, x, y, scale, ink);
}

// The full-screen play button that sits on the middle of the split pad.
void CentrePlay(Canvas& c, int state, float w, float h, float scale) {
  // The navy disc must go down first, since the coloured one is smaller by two scaled pixels and
  // leaves the rest as a rim. At 37 x 28 the radii are 13 and 11.
  const float r = std::min(w, h) / 2 - 1;
  c.Fill(Circle(w / 2, h / 2, r), pal::kNavy);  // a gap between the disc and the pad
  const float inner = r - 2 * scale;
  Color face = pal::kAccent, ink = pal::kWhite;
  if (state == kHover)
    face = pal::kAccentHigh;
  if (state == kPressed)
    face = pal::kAccentDeep;
  c.Fill(Circle(w / 2, h / 2, inner), Lit(face));
  // The disabled frame keeps the normal face and white ink, so this ring is all that tells the two
  // apart.
  if (state == kDisabled) {  // full screen plays
    c.Fill(Ring(w / 2, h / 2, inner - 1.5f * scale, scale), pal::kWhite, 0.7f);
  }
  icons::Play(c, IconPlace(w / 2, h / 2, inner * 0.9f, scale), ink);
}

// A mode tab of the left column; `selected` paints the picture of the panel shown.
void ModeTab(Canvas& c, int state, float w, float h, float column, float scale, bool selected,
             Color accent, const IconFn& icon) {
  // The tab is kept inside the column even when its picture is wider. With a 57-pixel picture, a
  // 50-pixel column and scale 1, tw is 42 and cx is 25, the middle of the column; the pixels to
  // the right stay empty.
  const float inset = 4 * scale;
  const float tw = std::min(w, column) - 2 * inset;
  const float cx = inset + tw / 2, cy = h / 2;
  Color ink = pal::kInkMuted;
  // Selection is tested before the state, so a selected tab looks the same for any frame number.
  // The selected pictures have one frame for that reason.
  if (selected) {
    c.Fill(RoundRect(inset, inset, tw, h - 2 * inset, pal::kRadius * scale), Lit(pal::kSurface));
    // A short accent bar on the tab's left edge, 18 scaled pixels high and centred by starting 9
    // above the middle. It has to follow the tab's fill or it would be covered.
    c.Fill(RoundRect(inset, h / 2 - 9 * scale, 3 * scale, 18 * scale, 1.5f * scale), accent);
    ink = Mix(accent, pal::kWhite, 0.25f);
  } else if (state == kHover || state == kPressed) {
    c.Fill(RoundRect(inset, inset, tw, h - 2 * inset, pal::kRadius * scale),
           state == kHover ? pal::kSurface : pal::kSurfaceHigh);
    ink = pal::kInk;
  } else if (state == kDisabled) {
    ink = pal::kInkDisabled;
  }
  // The icon takes half of the tab's shorter side, so a lower picture gets a smaller one: at scale
  // 2 and column 80, a height of 87 gives 32 and a height of 56 gives 20.
  icon(c, IconPlace(cx, cy, std::min(tw, h - 2 * inset) * 0.5f, scale), ink);
}

// Soft glow: stacked faint discs.
void Glow(Canvas& c, float cx, float cy, float radius, Color tint, float strength) {
  // The discs share a centre and grow in tenths of the radius, so the middle lies under all ten
  // and the outermost band under one. With strength 0.10 each adds 1%, which makes the tint fade
  // from nearly 10% to 1%.
  for (int i = 1; i <= 10; ++i) {
    c.Fill(Circle(cx, cy, radius * i / 10.0f), tint, strength / 10.0f);
  }
}

// The tint reaches the picture through the glow alone; gradient, column and highlight are the same
// for every look. A column width of 0 leaves the column and its dividing line out.
void MainBackground(Canvas& c, float w, float h, float column, float scale, Color tint) {
  c.FillFrame(VerticalGradient(0, pal::kNavyTop, h, pal::kNavyBottom));
  Glow(c, w * 0.6f, h * 0.55f, h * 1.1f, tint, 0.10f);
  if (column > 0) {
    // Painted over the glow at 85%, so a little of the tint still shows through the column.
    c.Fill(RoundRect(0, 0, column, h, 0), pal::kColumn, 0.85f);
    c.Fill(RoundRect(column, 0, scale, h, 0), pal::kSurface, 0.8f);
  }
  c.Fill(RoundRect(0, 0, w, scale, 0), pal::kWhite, 0.06f);  // top highlight
}

void DialogBackground(Canvas& c, float w, float h) {
  c.FillFrame(Solid(pal::kBody));
  // The title band has a fixed height whatever the dialog's size, and the accent line lies
  // directly under it, outside the band.
  c.Fill(RoundRect(0, 0, w, pal::kTitleBand, 0),
         VerticalGradient(0, pal::kNavyTop, pal::kTitleBand, pal::kNavy));
  c.Fill(RoundRect(0, pal::kTitleBand, w, 2, 0), pal::kAccent);
  // Hairline frame so the borderless window has an edge on any desktop.
  c.Fill(Subtract(RoundRect(0, 0, w, h, 0), RoundRect(1, 1, w - 2, h - 2, 0)), pal::kNavyBottom);
}

// The track may be lower than its picture: top and height place it, and the remaining rows stay
// unpainted for the colour key.
void Track(Canvas& c, float w, float top, float height) {
  c.Fill(RoundRect(0, top, w, height, height / 2), pal::kTrack);
  // Cutting away the same shape moved down by one pixel leaves a thin sliver along the upper edge,
  // which becomes a faint highlight.
  c.Fill(Subtract(RoundRect(0, top, w, height, height / 2),
                  RoundRect(0, top + 1, w, height - 1, height / 2)),
         pal::kWhite, 0.08f);
}

// Drawn stretched without colour key: opaque, the fill in the middle rows, track colour around.
void TrackFill(Canvas& c, float w, float h, Color fill) {
  // The whole frame is covered first, because without a colour key any unpainted pixel would show.
  // The ends stay square, as rounded ones would be distorted by the stretching.
  c.FillFrame(Solid(pal::kTrack));
  c.Fill(RoundRect(0, h * 0.2f, w, h * 0.6f, 0),
         VerticalGradient(h * 0.2f, Mix(fill, pal::kWhite, 0.2f), h * 0.8f, fill));
}

// The centre is given apart from the picture's size, because some knob pictures have empty rows
// below the knob.
void Knob(Canvas& c, float cx, float cy, float r) {
  c.Fill(Circle(cx, cy, r), pal::kWhite);
  c.Fill(Circle(cx, cy, r * 0.45f), pal::kAccent);
}

// The shape is 20 scaled pixels larger than the picture to the right and below, so those sides run
// off the frame and only the top left corner is seen rounded. The flat mixed colour must match the
// matte of the signal pictures laid on top.
void ConnectionBadge(Canvas& c, float w, float h, float scale, Color tint) {
  c.Fill(RoundRect(0, 0, w + 20 * scale, h + 20 * scale, 10 * scale),
         Solid(Mix(pal::kSurface, tint, 0.18f)));
}

// Frame 0 lights none of the four bars, frame 1 lights all in the accent colour and frame 2 all in
// teal. The bars fill 70% of the width and 56% of the height, centred.
void ConnectionSignal(Canvas& c, int frame, float w, float h) {
  const Color on = frame == 1 ? pal::kAccentHigh : pal::kTeal;
  const float bw = w * 0.7f, bh = h * 0.56f;
  icons::Bars(c, (w - bw) / 2, (h - bh) / 2, bw, bh, 4, frame == 0 ? 0 : 4, on, pal::kInkMuted);
}

// Status pictures (86 x 60) above the status text.
void StatusDisc(Canvas& c, Color face, const IconFn& icon) {
  // The coordinates are fixed for the 86 x 60 frame: 43 is its horizontal middle, and radius 19
  // covers rows 10 to 48, leaving the space below empty.
  c.Fill(Circle(43, 29, 19), Lit(face));
  icon(c, IconPlace(43, 29, 20, 1.4f), pal::kWhite);
}

void LightButton(Canvas& c, int state, float w, float h, const IconFn& icon) {
  Color border = pal::kBodyLine, face = pal::kWhite, ink = pal::kBodyInk;
  if (state == kHover) {
    border = pal::kAccent;
    face = Rgb(0xE6F1FC);
  } else if (state == kPressed) {
    border = pal::kAccentDeep;
    face = pal::kAccent;
    ink = pal::kWhite;
  } else if (state == kDisabled) {
    face = pal::kBody;
    ink = pal::kBodyDisabled;
  }
  // The border is a full rectangle with the face laid over it one pixel in. The inner radius is
  // one less so that both corners curve round the same centre and the line keeps an even width.
  c.Fill(RoundRect(0, 0, w, h, pal::kRadius), border);
  c.Fill(RoundRect(1, 1, w - 2, h - 2, pal::kRadius - 1), face);
  icon(c, IconPlace(w / 2, h / 2, h * 0.5f, 1), ink);
}

// Paints the face and border only; the caption is no part of the picture. The states follow the
// same order as in the other strips.
void CaptionButton(Canvas& c, int state, float w, float h) {
  Color face = pal::kAccent, border = pal::kAccentDeep;
  if (state == kHover)
    face = pal::kAccentHigh;
  if (state == kPressed)
    face = pal::kAccentDeep, border = Rgb(0x1D5C99);
  if (state == kDisabled)
    face = Rgb(0xCCD4DF), border = Rgb(0xB5BFCC);
  c.Fill(RoundRect(0, 0, w, h, pal::kRadius), border);
  c.Fill(RoundRect(1, 1, w - 2, h - 2, pal::kRadius - 1),
         VerticalGradient(0, Mix(face, pal::kWhite, 0.18f), h, face));
}

// Meant for 64 x 64 pictures: centre 32 and radius 27 leave 5 pixels on each side. The stroke of 5
// is given directly, since 11% of size 30 would be only 3.3.
void MessageDisc(Canvas& c, Color face, const IconFn& glyph) {
  c.Fill(Circle(32, 32, 27), Lit(face));
  glyph(c, Place{32, 32, 30, 5}, pal::kWhite);
}

// The parameter type fixes the exact signature, so a drawing function with further arguments
// cannot be passed here and needs a lambda, as Speaker does.
IconFn Fn(void (*f)(Canvas&, Place, Color)) {
  return f;
}

}  // namespace

std::vector<ImageSpec> SkinImageCatalogue() {
  std::vector<ImageSpec> list;
  // The helper may hold the list by reference because it is used only inside this function. The
  // painters outlive the function and must capture by value; a reference to a loop variable or
  // local table would dangle by the time they run.
  const auto add = [&](int id, int w, int h, int frames, Color matte,
                       std::function<void(Canvas&, int)> paint) {
    list.push_back(ImageSpec{id, w, h, frames, matte, std::move(paint)});
  };
  const Color kOnNavy = pal::kNavy;
  const IconFn play = Fn(icons::Play), pause = Fn(icons::Pause), stop = Fn(icons::Stop),
               refresh = Fn(icons::Refresh), power = Fn(icons::Power), open = Fn(icons::Folder),
               menu = Fn(icons::Menu), minimize = Fn(icons::Minimize), close = Fn(icons::Close),
               monitor = Fn(icons::Monitor), camera = Fn(icons::VideoCamera);
  const IconFn speaker = [](Canvas& c, Place p, Color ink) { icons::Speaker(c, p, ink, false); };
  const IconFn muted = [](Canvas& c, Place p, Color ink) { icons::Speaker(c, p, ink, true); };

  // Window backgrounds: the main window (presentation and disconnected look; video look) and
  // the picture the window keeps as its own.
  constexpr float kColumnA = 50, kColumnB = 80;
  for (const auto& [id, w, h, column, scale, tint] :
       {std::tuple{5000, 320, 86, kColumnA, 1.0f, pal::kAccent},
        std::tuple{5009, 320, 86, kColumnA, 1.0f, pal::kAccent},
        std::tuple{5013, 320, 86, kColumnA, 1.0f, pal::kTeal},
        std::tuple{5125, 640, 172, kColumnB, 2.0f, pal::kAccent},
        std::tuple{5159, 640, 172, kColumnB, 2.0f, pal::kTeal}}) {
    add(id, w, h, 1, kOnNavy,
        [=](Canvas& c, int) { MainBackground(c, w, h, column, scale, tint); });
  }

  // Title row: menu, minimise, close, separator; the video panel's set (the second id of each
  // pair) is the same picture.
  for (const auto& [ids, size, scale] :
       {std::tuple{std::array{5026, 5027, 5025, 5061, 5043, 5044, 5042, 5065}, 13, 1.0f},
        std::tuple{std::array{5126, 5128, 5129, 5127, 5161, 5160, 5163, 5164}, 22, 2.0f}}) {
    // The order must match the first three ids of each group of four in the arrays; the fourth is
    // the separator, which has no glyph.
    const IconFn glyphs[] = {menu, minimize, close};
    for (int k = 0; k < 8; ++k) {
      // The eight ids are two runs of the same four pictures. Index 6 gives kind 2, so 5042 is the
      // close button of the second run and gets the danger colours.
      const int kind = k % 4;
      if (kind == 3) {
        // The separator's line lands on whole pixels at both scales: x = 3 and width 1 in a
        // 7-pixel picture, x = 6 and width 2 in a 14-pixel one.
        const int sep_w = static_cast<int>(7 * scale);
        add(ids[k], sep_w, size, 1, kOnNavy, [=](Canvas& c, int) {
          c.Fill(RoundRect(sep_w / 2.0f - scale / 2, 2 * scale, scale, size - 4 * scale, 0),
                 pal::kSurfaceHigh);
        });
      } else {
        const IconFn glyph = glyphs[kind];
        add(ids[k], size, size, 4, kOnNavy,
            [=](Canvas& c, int f) { TitleControl(c, f, size, size, scale, kind == 2, glyph); });
      }
    }
  }

  // Connection status pictures (both interface sizes use the same ones).
  add(5080, 83, 60, 4, kOnNavy, [](Canvas& c, int f) {
    // The frame number plus one is passed as the wave count, so the four frames go from 1 to 4 and
    // the strip can run as an animation.
    icons::Waves(c, icons::Place{41.5f, 27, 40, 3.2f}, f + 1, pal::kAccentHigh, pal::kSurfaceHigh);
  });
  add(5074, 86, 60, 2, kOnNavy, [=](Canvas& c, int f) {
    c.Fill(Circle(20, 29, 13), Lit(pal::kSurface));
    icons::Monitor(c, IconPlace(20, 29, 14, 1), pal::kInk);
    c.Fill(Circle(66, 29, 13), Lit(pal::kSurface));
    icons::Waves(c, icons::Place{66, 29, 18, 1.6f}, 4, pal::kInk, pal::kInk);
    // The dots sit at x = 36, 43 and 50, between the two discs, which end at 33 and begin at 53.
    // Frame 0 lights the outer two and frame 1 the middle one, so alternating the frames makes
    // them appear to move.
    for (int i = 0; i < 3; ++i) {
      const bool lit = (f == 0) ? (i != 1) : (i == 1);
      c.Fill(Circle(36 + 7 * i, 29, 2.2f), lit ? pal::kAccentHigh : pal::kSurfaceHigh);
    }
  });
  add(5073, 86, 60, 1, kOnNavy,
      [](Canvas& c, int) { StatusDisc(c, pal::kTeal, Fn(icons::Check)); });
  add(5075, 86, 60, 1, kOnNavy,
      [](Canvas& c, int) { StatusDisc(c, pal::kDanger, Fn(icons::Close)); });
  add(5079, 86, 60, 1, kOnNavy,
      [](Canvas& c, int) { StatusDisc(c, pal::kAccent, Fn(icons::Padlock)); });

  // Caption button (main window and every dialog).
  add(5021, 72, 23, 4, pal::kBody, [](Canvas& c, int f) { CaptionButton(c, f, 72, 23); });

  // Presentation panel.
  struct Round {
    int id, w, h;
    float scale;
    Role role;
    IconFn icon;
  };
  // Width and height need not be equal, since RoundControl centres its disc in whatever it gets. A
  // new entry must give the scale of its interface size, because the stroke is worked out from it.
  const Round rounds[] = {
      {5030, 37, 37, 1, Role::kSecondary, pause},
      {5031, 37, 37, 1, Role::kSecondary, play},
      {5038, 45, 45, 1, Role::kPrimary, stop},
      {5037, 37, 37, 1, Role::kSecondary, refresh},
      {5116, 37, 37, 1, Role::kSecondary, power},
      {5136, 78, 52, 2, Role::kSecondary, pause},
      {5176, 78, 52, 2, Role::kSecondary, play},
      {5137, 86, 86, 2, Role::kPrimary, stop},
      {5138, 76, 76, 2, Role::kSecondary, refresh},
      {5139, 76, 76, 2, Role::kSecondary, power},
      // Video panel.
      {5049, 43, 45, 1, Role::kPrimary, play},
      {5048, 43, 45, 1, Role::kPrimary, pause},
      {5050, 35, 37, 1, Role::kSecondary, stop},
      {5045, 35, 37, 1, Role::kSecondary, open},
      {5052, 23, 23, 1, Role::kSecondary, speaker},
      {5051, 23, 23, 1, Role::kSecondary, muted},
      {5141, 86, 87, 2, Role::kPrimary, play},
      {5142, 70, 70, 2, Role::kPrimary, pause},
      {5144, 70, 70, 2, Role::kSecondary, stop},
      {5143, 70, 70, 2, Role::kSecondary, open},
      {5145, 64, 46, 2, Role::kSecondary, speaker},
      {5162, 64, 46, 2, Role::kSecondary, speaker},
      {5174, 64, 46, 2, Role::kSecondary, muted},
  };
  // The entry is copied into the closure, icon included, as the table is gone when the function
  // returns.
  for (const Round& r : rounds) {
    add(r.id, r.w, r.h, 4, kOnNavy,
        [r](Canvas& c, int f) { RoundControl(c, f, r.w, r.h, r.scale, r.role, r.icon); });
  }
  for (const auto& [first, w, h, scale] :
       {std::tuple{5032, 40, 26, 1.0f}, std::tuple{5132, 78, 52, 2.0f}}) {
    // The four tiles take consecutive ids in reading order, 5032 to 5035 and 5132 to 5135. The ids
    // that follow, 5036 and 5136, belong to other pictures.
    for (int q = 0; q < 4; ++q) {
      add(first + q, w, h, 4, kOnNavy, [=](Canvas& c, int f) { SplitTile(c, f, w, h, scale, q); });
    }
  }
  add(5036, 37, 28, 4, kOnNavy, [](Canvas& c, int f) { CentrePlay(c, f, 37, 28, 1); });
  add(5131, 54, 41, 4, kOnNavy, [](Canvas& c, int f) { CentrePlay(c, f, 54, 41, 2); });

  // Mode column: buttons (four states) and the pictures of the panel shown.
  struct Tab {
    int id, w, h, frames;
    float column, scale;
    bool selected;
    Color accent;
    IconFn icon;
  };
  // The unselected tabs have four frames and the selected ones a single frame, which ModeTab
  // relies on only through the selected flag. The matte below is the column's colour, because the
  // tabs lie on it.
  const Tab tabs[] = {
      {5047, 57, 43, 4, kColumnA, 1, false, pal::kAccent, monitor},
      {5029, 57, 43, 4, kColumnA, 1, false, pal::kTeal, camera},
      {5028, 57, 43, 1, kColumnA, 1, true, pal::kAccent, monitor},
      {5046, 57, 43, 1, kColumnA, 1, true, pal::kTeal, camera},
      {5153, 110, 87, 4, kColumnB, 2, false, pal::kAccent, monitor},
      {5154, 80, 86, 4, kColumnB, 2, false, pal::kTeal, camera},
      {5155, 110, 56, 1, kColumnB, 2, true, pal::kAccent, monitor},
      {5156, 110, 85, 1, kColumnB, 2, true, pal::kTeal, camera},
  };
  for (const Tab& t : tabs) {
    add(t.id, t.w, t.h, t.frames, pal::kColumn, [t](Canvas& c, int f) {
      ModeTab(c, f, t.w, t.h, t.column, t.scale, t.selected, t.accent, t.icon);
    });
  }

  // Sliders: tracks (colour-keyed), fills (drawn stretched, opaque) and knobs.
  add(5069, 219, 10, 1, kOnNavy, [](Canvas& c, int) { Track(c, 219, 0, 10); });
  add(5072, 63, 10, 1, kOnNavy, [](Canvas& c, int) { Track(c, 63, 0, 10); });
  // The large tracks keep the 10-pixel thickness of the small ones and start at row 7 of 20, while
  // the large fills below scale with the picture and cover rows 4 to 16.
  add(5146, 416, 20, 1, kOnNavy, [](Canvas& c, int) { Track(c, 416, 7, 10); });
  add(5147, 114, 20, 1, kOnNavy, [](Canvas& c, int) { Track(c, 114, 7, 10); });
  add(5068, 204, 10, 1, kOnNavy, [](Canvas& c, int) { TrackFill(c, 204, 10, pal::kAccent); });
  add(5071, 53, 10, 1, kOnNavy, [](Canvas& c, int) { TrackFill(c, 53, 10, pal::kTeal); });
  add(5149, 399, 20, 1, kOnNavy, [](Canvas& c, int) { TrackFill(c, 399, 20, pal::kAccent); });
  add(5148, 100, 20, 1, kOnNavy, [](Canvas& c, int) { TrackFill(c, 100, 20, pal::kTeal); });
  add(5067, 10, 10, 1, kOnNavy, [](Canvas& c, int) { Knob(c, 5, 5, 5); });
  add(5070, 10, 10, 1, kOnNavy, [](Canvas& c, int) { Knob(c, 5, 5, 5); });
  // The knob keeps radius 5 in the large pictures and is centred across the width, but stays at
  // the top: rows 0 to 10 are used and the rest is left for the colour key.
  add(5151, 17, 13, 1, kOnNavy, [](Canvas& c, int) { Knob(c, 8.5f, 5, 5); });
  add(5150, 17, 14, 1, kOnNavy, [](Canvas& c, int) { Knob(c, 8.5f, 5, 5); });

  // Connection corner: badge under the blinking signal picture.
  add(5076, 59, 36, 1, kOnNavy,
      [](Canvas& c, int) { ConnectionBadge(c, 59, 36, 1, pal::kAccent); });
  add(5082, 59, 36, 1, kOnNavy, [](Canvas& c, int) { ConnectionBadge(c, 59, 36, 1, pal::kTeal); });
  add(5140, 66, 51, 1, kOnNavy,
      [](Canvas& c, int) { ConnectionBadge(c, 66, 51, 2, pal::kAccent); });
  add(5152, 66, 51, 1, kOnNavy, [](Canvas& c, int) { ConnectionBadge(c, 66, 51, 2, pal::kTeal); });
  // This repeats the mix in ConnectionBadge. If the 0.18 changes in one place it must change in
  // the other, or the signal's edges will be blended against a colour the badge no longer has.
  const Color kOnBadge = Mix(pal::kSurface, pal::kAccent, 0.18f);
  add(5077, 25, 27, 3, kOnBadge, [](Canvas& c, int f) { ConnectionSignal(c, f, 25, 27); });
  add(5157, 49, 49, 3, kOnBadge, [](Canvas& c, int f) { ConnectionSignal(c, f, 49, 49); });
  // The desktop icon painter also reads picture 5178 and crops its first frame to 48 x 48. The
  // frame must not become smaller than that, and the bars must stay clear of the last row and
  // column; they end near 42 across and 38 down.
  add(5178, 49, 49, 3, Mix(pal::kSurface, pal::kTeal, 0.18f),
      [](Canvas& c, int f) { ConnectionSignal(c, f, 49, 49); });

  // Login-code digits, one frame per digit.
  const Color video_ink = Mix(pal::kInk, pal::kTeal, 0.35f);
  for (const auto& [id, scale, ink] :
       {std::tuple{5059, 1.0f, pal::kInk}, std::tuple{5063, 1.0f, video_ink},
        std::tuple{5175, 2.0f, pal::kInk}, std::tuple{5177, 2.0f, video_ink}}) {
    const int w = static_cast<int>(5 * scale), h = static_cast<int>(7 * scale);
    // The frame number is the digit itself, 0 to 9. The picture is exactly one 5 x 7 glyph at its
    // scale, so any spacing between digits has to come from whoever places them.
    add(id, w, h, 10, kOnNavy, [=](Canvas& c, int f) { icons::Digit(c, f, 0, 0, scale, ink); });
  }

  // Dialog backgrounds.
  for (const auto& [id, w, h] :
       {std::tuple{5094, 350, 222}, std::tuple{5095, 350, 200}, std::tuple{5096, 453, 148},
        std::tuple{5108, 459, 178}, std::tuple{5115, 453, 362}, std::tuple{5118, 350, 256},
        std::tuple{5165, 350, 240}, std::tuple{5166, 350, 280}, std::tuple{5167, 350, 320},
        std::tuple{5168, 350, 360}, std::tuple{5169, 350, 400}, std::tuple{5170, 350, 440},
        std::tuple{5171, 350, 480}, std::tuple{5172, 350, 520}, std::tuple{5173, 350, 560}}) {
    // The last nine sizes, 5165 to 5173, share the width 350 and rise in steps of 40 from 240 to
    // 560.
    add(id, w, h, 1, pal::kBody, [=](Canvas& c, int) { DialogBackground(c, w, h); });
  }
  // The reconnect notice lies over the main window and looks like it.
  add(5109, 320, 86, 1, kOnNavy, [](Canvas& c, int) {
    // Column width 0 drops the mode column, which leaves the left side free for the waves.
    MainBackground(c, 320, 86, 0, 1, pal::kAccent);
    icons::Waves(c, icons::Place{52, 38, 44, 3.2f}, 3, pal::kAccentHigh, pal::kSurfaceHigh);
  });

  // Dialog controls.
  add(5024, 19, 29, 4, pal::kNavyTop, [](Canvas& c, int f) {
    Color ink = pal::kInk;
    if (f == kHover || f == kPressed) {
      // The square runs from 1 to 18 across and 6 to 23 down, so its centre is 9.5, 14.5, the same
      // point the cross is drawn around. Moving one means moving the other.
      c.Fill(RoundRect(1, 6, 17, 17, pal::kRadius), f == kHover ? pal::kDanger : pal::kDangerDeep);
      ink = pal::kWhite;
    } else if (f == kDisabled) {
      ink = pal::kInkDisabled;
    }
    icons::Close(c, Place{9.5f, 14.5f, 9, pal::kStroke}, ink);
  });
  add(5018, 27, 21, 4, pal::kBody, [=](Canvas& c, int f) { LightButton(c, f, 27, 21, refresh); });
  add(5019, 27, 21, 4, pal::kBody,
      [](Canvas& c, int f) { LightButton(c, f, 27, 21, Fn(icons::Plus)); });
  add(5020, 27, 21, 4, pal::kBody,
      [](Canvas& c, int f) { LightButton(c, f, 27, 21, Fn(icons::Minus)); });
  add(5093, 16, 16, 1, pal::kBody, [](Canvas& c, int) {
    icons::Key(c, Place{8, 8, 14, pal::kStroke}, pal::kBodyInk);
  });

  // Message icons: stop, information, people, question, warning.
  add(5054, 64, 64, 1, pal::kBody, [](Canvas& c, int) {
    std::vector<Point> octagon;
    // The half step of 22.5 degrees turns the octagon so that it has flat sides at the top and
    // bottom instead of points. The first corner falls at about 57.9, 42.7.
    for (int i = 0; i < 8; ++i) {
      const float a = (i * 45.0f + 22.5f) * 3.14159265f / 180.0f;
      octagon.push_back({32 + 28 * std::cos(a), 32 + 28 * std::sin(a)});
    }
    c.Fill(RoundedPolygon(octagon, 3), Lit(pal::kDanger));
    c.Fill(RoundRect(17, 28.5f, 30, 7, 2), pal::kWhite);
  });
  add(5055, 64, 64, 1, pal::kBody,
      [](Canvas& c, int) { MessageDisc(c, pal::kAccent, Fn(icons::InfoGlyph)); });
  add(5056, 64, 64, 1, pal::kBody, [](Canvas& c, int) {
    c.Fill(Circle(32, 32, 27), Lit(pal::kTeal));
    icons::Person(c, Place{24, 32, 20, 2}, Mix(pal::kWhite, pal::kTeal, 0.25f));
    // This disc separates the two figures: it hides the part of the rear person that would touch
    // the front one, so it must be painted between them.
    c.Fill(Circle(38, 37, 12.5f), Mix(pal::kTeal, pal::kWhite, 0.1f));
    icons::Person(c, Place{38, 37, 22, 2}, pal::kWhite);
  });
  add(5057, 64, 64, 1, pal::kBody,
      [](Canvas& c, int) { MessageDisc(c, pal::kAccent, Fn(icons::QuestionGlyph)); });
  add(5058, 64, 64, 1, pal::kBody, [](Canvas& c, int) {
    c.Fill(RoundedPolygon({{32, 5}, {60, 56}, {4, 56}}, 5), Lit(pal::kAmber));
    icons::ExclamationGlyph(c, Place{32, 36, 30, 5}, pal::kDark);
  });

  // Access-point list icons: signal levels 0-4, then the same with a padlock.
  for (int locked = 0; locked < 2; ++locked) {
    for (int level = 0; level <= 4; ++level) {
      // Open networks get 5098 to 5102 and locked ones 5103 to 5107; a locked network at level 3
      // is 5098 + 5 + 3 = 5106. Another level would shift the locked range and run into 5108, a
      // dialog background.
      add(5098 + locked * 5 + level, 16, 16, 1, pal::kListBackground, [=](Canvas& c, int) {
        // The bars are narrower when a padlock shares the 16 pixels. It is centred at 12.5 and
        // painted last, so it covers the end of the bars where they meet.
        const float width = locked ? 10 : 13;
        icons::Bars(c, 1.5f, 2, width, 12, 4, level, pal::kGreen, Rgb(0xB3C3D6));
        if (locked) {
          icons::Padlock(c, Place{12.5f, 11, 7, 1.2f}, pal::kDark);
        }
      });
    }
  }
  // The entries are added by theme, so the order by id is made here. The sort is not stable and
  // duplicates are not checked: two entries with one id would both stay, in no fixed order.
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return list;
}

}  // namespace skin_art
