// Icons of one size cut from a horizontal strip, drawn with the magenta colour key.
#pragma once

#include <memory>

#include "platform/gfx/canvas.h"

namespace velmora::platform {

class ImageList {
 public:
  ImageList(std::shared_ptr<const Surface> strip, Size icon);
  int count() const;
  Size icon_size() const { return icon_; }
  // Draws icon `index` with its top-left at `at`; nothing for an index outside the list.
  void Draw(Canvas& canvas, int index, Point at) const;

 private:
  std::shared_ptr<const Surface> strip_;
  Size icon_;
};

}  // namespace velmora::platform
