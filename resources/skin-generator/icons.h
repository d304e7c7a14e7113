// Icons built from lines, arcs, circles and rounded polygons, each centred on (cx, cy) and
// `size` pixels across.
#pragma once

#include "raster.h"

namespace skin_art::icons {

struct Place {
  float cx, cy, size;
  float stroke;  // line width of outlined icons
};

void Play(Canvas& c, Place p, Color ink);
void Pause(Canvas& c, Place p, Color ink);
void Stop(Canvas& c, Place p, Color ink);
void Refresh(Canvas& c, Place p, Color ink);
void Power(Canvas& c, Place p, Color ink);
void Folder(Canvas& c, Place p, Color ink);
void Speaker(Canvas& c, Place p, Color ink, bool muted);
void Menu(Canvas& c, Place p, Color ink);
void Minimize(Canvas& c, Place p, Color ink);
void Close(Canvas& c, Place p, Color ink);
void Monitor(Canvas& c, Place p, Color ink);
void VideoCamera(Canvas& c, Place p, Color ink);
void Plus(Canvas& c, Place p, Color ink);
void Minus(Canvas& c, Place p, Color ink);
void Check(Canvas& c, Place p, Color ink);
void Padlock(Canvas& c, Place p, Color ink);
void Key(Canvas& c, Place p, Color ink);
// Waves of a wireless signal; `lit` of the dot and three waves (0..4) in `on`, the rest `off`.
void Waves(Canvas& c, Place p, int lit, Color on, Color off);
// Ascending signal bars, `lit` of `count` in `on`.
void Bars(Canvas& c, float x, float y, float w, float h, int count, int lit, Color on, Color off);
void InfoGlyph(Canvas& c, Place p, Color ink);
void QuestionGlyph(Canvas& c, Place p, Color ink);
void ExclamationGlyph(Canvas& c, Place p, Color ink);
void Person(Canvas& c, Place p, Color ink);
// A digit of the 5 x 7 pixel font at (x, y), each font pixel `scale` pixels wide.
void Digit(Canvas& c, int digit, float x, float y, float scale, Color ink);

}  // namespace skin_art::icons
