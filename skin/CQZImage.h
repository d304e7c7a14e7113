// A picture element: one frame of an image strip. It ignores the mouse.
#pragma once

#include "skin/CQZin.h"
#include "skin/SkinElementClass.h"

class CQZImage : public CQZin {
 public:
  CQZImage();

  // Draws frame m_nFrame with the colour key when visible.
  int Draw() override;
  // Shows frame `frame` (0 outside the strip) and keeps it for later repaints; draws it at once
  // when the element is visible. Returns 0.
  int ShowFrame(int frame);

  int m_nFrame = 0;

 protected:
  void OnLButtonDown(uint32_t, velmora::platform::Point) override {}
  void OnLButtonUp(uint32_t, velmora::platform::Point) override {}
  void OnMove(int, int) override {}
};
