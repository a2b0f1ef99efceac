#include "SolidFill.h"

#include <algorithm>
#include <cstdint>

namespace vclqt::detail {

void FillSolid(QImage& image, const QRect& area, QRgb rgb) {
  const QRect r = area.intersected(image.rect());
  if (r.isEmpty()) return;
  const quint32 pixel = 0xFF000000u | rgb;
  const auto bpl = static_cast<std::size_t>(image.bytesPerLine());
  uchar* row = image.bits() + static_cast<std::size_t>(r.top()) * bpl;
  for (int y = 0; y < r.height(); ++y, row += bpl) {
    auto* p = reinterpret_cast<quint32*>(row) + r.left();
    std::fill(p, p + r.width(), pixel);
  }
}

}  // namespace vclqt::detail
