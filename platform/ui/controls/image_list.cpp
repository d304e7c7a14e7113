/*
 * Draws one icon of a strip by turning its index into a source rectangle.
 */
#include "platform/ui/controls/image_list.h"

namespace velmora::platform {

ImageList::ImageList(std::shared_ptr<const Surface> strip, Size icon)
    : strip_(std::move(strip)), icon_(icon) {}

int ImageList::count() const {
  if (!strip_ || icon_.width <= 0)
    return 0;
  // Whole icons count: a strip 100 wide with icons 16 wide gives 6. Without a strip the count is
  // 0, which also keeps Draw from dereferencing it.
  return strip_->width() / icon_.width;
}

void ImageList::Draw(Canvas& canvas, int index, Point at) const {
  if (index < 0 || index >= count())
    return;
  ImageAttributes keyed;
  keyed.color_key = kMagentaKey;
  const Rect source = Rect::FromXywh(index * icon_.width, 0, icon_.width, icon_.height);
  canvas.DrawImage(*strip_, source, Rect::FromXywh(at.x, at.y, icon_.width, icon_.height), keyed);
}

}  // namespace velmora::platform
