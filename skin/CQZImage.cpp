/*
 * Paints the chosen frame of a strip into the owning dialog's back buffer.
 */
#include "skin/CQZImage.h"

#include "skin/SkinDrawing.h"

CQZImage::CQZImage() {
  m_strType = std::string(skin_type_name::kImage);
}

int CQZImage::Draw() {
  if (Image() == nullptr || m_bVisible != 1)
    return 0;
  if (auto target = FindDrawTarget()) {
    DrawFrameKeyed(m_nFrameCount, m_nFrame, target->canvas, Image(), kSkinColorKey, target->x,
                   target->y);
  }
  return 0;
}

int CQZImage::ShowFrame(int frame) {
  if (frame < 0 || frame >= m_nFrameCount)
    frame = 0;
  m_nFrame = frame;
  if (m_bVisible == 1) {
    // Only the back buffer changes here. Unlike the button's Redraw, this does not invalidate the
    // dialog, so showing the new frame is left to the caller.
    if (auto target = FindDrawTarget()) {
      DrawFrameKeyed(m_nFrameCount, frame, target->canvas, Image(), kSkinColorKey, target->x,
                     target->y);
    }
  }
  return 0;
}
