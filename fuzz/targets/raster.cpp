// The Qt raster device's primitives with random canvas state and coordinates
// anywhere in the 32-bit range: nothing is drawn outside the area a primitive
// covers, a rectangle's interior takes the brush, and a copy moves pixels
// unchanged.
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzContract.h"
#include "hebdora/qt/driver/QtRasterDevice.h"

namespace {

constexpr int kSide = 24;


QRect Covered(vcl::Int64 x1, vcl::Int64 y1, vcl::Int64 x2, vcl::Int64 y2) {
  const vcl::Int64 left = std::max<vcl::Int64>(x1, -1), top = std::max<vcl::Int64>(y1, -1);
  const vcl::Int64 right = std::min<vcl::Int64>(x2, kSide + 1);
  const vcl::Int64 bottom = std::min<vcl::Int64>(y2, kSide + 1);
  if (right <= left || bottom <= top) return {};
  return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
               QPoint(static_cast<int>(right - 1), static_cast<int>(bottom - 1)));
}

// Pixels outside area are those of before.
void RequireUntouchedOutside(const QImage& before, const QImage& after, const QRect& area,
                             const char* what) {
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (area.contains(x, y)) continue;
      FUZZ_REQUIRE(before.pixel(x, y) == after.pixel(x, y),
                   std::string(what) + " drew outside at " + std::to_string(x) + "," +
                       std::to_string(y));
    }
  }
}

vcl::Integer ConsumeCoordinate(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return input.ConsumeIntegralInRange(-4, kSide + 4);
  return input.ConsumeIntegral<vcl::Integer>();
}

vcl::TColor ConsumeColor(FuzzedDataProvider& input) {
  if (input.ConsumeIntegralInRange(0, 7) == 0) return 0x80000000u | input.ConsumeIntegralInRange(0, 40);
  return input.ConsumeIntegral<vcl::TColor>() & 0x00FFFFFFu;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Made once and never destroyed: libFuzzer ends the process with exit(),
  // after which Qt's own statics are no longer there to tear it down.
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  static_cast<void>(app);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  vclqt::QtRasterDevice device(kSide, kSide);
  vclqt::QtRasterDevice other(kSide, kSide);
  other.Fill(QColor(10, 20, 30));
  vcl::TCanvas canvas(&device);
  for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step) {
    canvas.Pen().Color = ConsumeColor(input);
    canvas.Pen().Width = input.ConsumeIntegralInRange(-2, 6);
    canvas.Pen().Style = static_cast<vcl::TPenStyle>(input.ConsumeIntegralInRange(0, 3));
    canvas.Pen().Mode = static_cast<vcl::TPenMode>(input.ConsumeIntegralInRange(0, 2));
    canvas.Brush().Color = ConsumeColor(input);
    canvas.Brush().Style = static_cast<vcl::TBrushStyle>(input.ConsumeIntegralInRange(0, 1));
    canvas.Font().Size = input.ConsumeIntegralInRange(-3, 40);
    canvas.Font().Style = input.ConsumeIntegral<std::uint8_t>() & 0x0F;
    canvas.Font().Color = ConsumeColor(input);
    const QImage before = device.Image().copy();
    const vcl::Integer x1 = ConsumeCoordinate(input), y1 = ConsumeCoordinate(input);
    const vcl::Integer x2 = ConsumeCoordinate(input), y2 = ConsumeCoordinate(input);
    switch (input.ConsumeIntegralInRange(0, 5)) {
      case 0: {
        device.Rectangle(canvas, x1, y1, x2, y2);
        const QImage after = device.Image().copy();
        RequireUntouchedOutside(before, after, Covered(x1, y1, x2, y2), "Rectangle");
        // The interior beyond the outline takes the brush colour.
        const vcl::Int64 inset = std::max(1, static_cast<int>(canvas.Pen().Width));
        const vcl::Int64 ix = vcl::Int64{x1} + inset, iy = vcl::Int64{y1} + inset;
        if (canvas.Pen().Mode == vcl::TPenMode::pmCopy && canvas.Brush().Style == vcl::TBrushStyle::bsSolid &&
            (canvas.Brush().Color & 0x80000000u) == 0 && ix >= 0 && iy >= 0 && ix < kSide &&
            iy < kSide && ix < vcl::Int64{x2} - inset && iy < vcl::Int64{y2} - inset) {
          const vcl::TColor c = canvas.Brush().Color;
          FUZZ_REQUIRE(after.pixel(static_cast<int>(ix), static_cast<int>(iy)) ==
                           qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF),
                       "Rectangle interior is not the brush colour");
        }
        break;
      }
      case 1: {
        device.Line(canvas, {x1, y1}, {x2, y2});
        const vcl::Int64 w = std::max(1, static_cast<int>(canvas.Pen().Width));
        RequireUntouchedOutside(before, device.Image().copy(),
                                Covered(std::min(x1, x2), std::min(y1, y2),
                                        vcl::Int64{std::max(x1, x2)} + w, vcl::Int64{std::max(y1, y2)} + w),
                                "Line");
        break;
      }
      case 2:
        device.TextOut(canvas, x1, y1, input.ConsumeRandomLengthString(12));
        break;
      case 3: {
        const vcl::TRect clip{x1, y1, x2, y2};
        device.TextRect(canvas, clip, ConsumeCoordinate(input), ConsumeCoordinate(input),
                        input.ConsumeRandomLengthString(12));
        RequireUntouchedOutside(before, device.Image().copy(), Covered(x1, y1, x2, y2), "TextRect");
        break;
      }
      case 4: {
        const vcl::Integer w = input.ConsumeIntegralInRange(-2, kSide + 2);
        const vcl::Integer h = input.ConsumeIntegralInRange(-2, kSide + 2);
        const QImage source = other.Image().copy();
        device.CopyRect(x1, y1, w, h, other, x2, y2);
        const QImage after = device.Image().copy();
        RequireUntouchedOutside(before, after, Covered(x1, y1, vcl::Int64{x1} + w, vcl::Int64{y1} + h),
                                "CopyRect");
        for (int y = 0; y < kSide; ++y) {
          for (int x = 0; x < kSide; ++x) {
            const vcl::Int64 sx = vcl::Int64{x2} + (x - vcl::Int64{x1});
            const vcl::Int64 sy = vcl::Int64{y2} + (y - vcl::Int64{y1});
            if (x < x1 || y < y1 || x >= vcl::Int64{x1} + w || y >= vcl::Int64{y1} + h) continue;
            if (sx < 0 || sy < 0 || sx >= kSide || sy >= kSide) continue;
            FUZZ_REQUIRE(after.pixel(x, y) == source.pixel(static_cast<int>(sx), static_cast<int>(sy)),
                         "CopyRect changed a pixel");
          }
        }
        break;
      }
      default:
        // A copy within the same device, overlapping blocks included.
        device.CopyRect(x1, y1, input.ConsumeIntegralInRange(-2, kSide + 2),
                        input.ConsumeIntegralInRange(-2, kSide + 2), device, x2, y2);
        break;
    }
  }
  device.SetSize(input.ConsumeIntegralInRange(-5, 40), input.ConsumeIntegralInRange(-5, 40));
  return 0;
}
