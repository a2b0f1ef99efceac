// SPDX-License-Identifier: MIT
// The Qt raster device's primitives with random canvas state, coordinates
// anywhere in the 32-bit range and a random device pixel ratio: nothing is
// drawn outside the device pixels a primitive covers (a logical edge e at
// round(r x e)), a rectangle's interior takes the brush, a copy between
// surfaces of one ratio moves pixels unchanged, and a ratio out of range is
// refused with the surface unchanged.
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzContract.h"
#include "hebdora/qt/driver/QtRasterDevice.h"

namespace {

constexpr int kSide = 24;  // logical pixels

// The device pixel of logical edge e at ratio r, round(r x e) in doubles as
// the device computes it.
vcl::Int64 Edge(qreal r, vcl::Int64 e) {
  return static_cast<vcl::Int64>(std::floor(static_cast<double>(e) * r + 0.5));
}

// Device pixels from logical edges [x1, x2) x [y1, y2), widened by slack
// device pixels on every side, clipped to a margin around the image.
QRect Covered(qreal r, vcl::Int64 x1, vcl::Int64 y1, vcl::Int64 x2, vcl::Int64 y2, int slack = 0) {
  const vcl::Int64 side = Edge(r, kSide);
  const vcl::Int64 left = std::max<vcl::Int64>(Edge(r, x1) - slack, -1);
  const vcl::Int64 top = std::max<vcl::Int64>(Edge(r, y1) - slack, -1);
  const vcl::Int64 right = std::min<vcl::Int64>(Edge(r, x2) + slack, side + 1);
  const vcl::Int64 bottom = std::min<vcl::Int64>(Edge(r, y2) + slack, side + 1);
  if (right <= left || bottom <= top) return {};
  return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
               QPoint(static_cast<int>(right - 1), static_cast<int>(bottom - 1)));
}

// Pixels outside area are those of before.
void RequireUntouchedOutside(const QImage& before, const QImage& after, const QRect& area,
                             const char* what) {
  FUZZ_REQUIRE(before.size() == after.size(), std::string(what) + " resized the image");
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (area.contains(x, y)) continue;
      FUZZ_REQUIRE(before.pixel(x, y) == after.pixel(x, y),
                   std::string(what) + " drew outside at " + std::to_string(x) + "," +
                       std::to_string(y) + " (area " + std::to_string(area.left()) + "," +
                       std::to_string(area.top()) + " " + std::to_string(area.width()) + " x " +
                       std::to_string(area.height()) + " of " + std::to_string(after.width()) +
                       " x " + std::to_string(after.height()) + ")");
    }
  }
}

qreal ConsumeRatio(FuzzedDataProvider& input) {
  static const qreal kRatios[] = {1, 1, 1, 1.25, 1.5, 2, 3};
  if (input.ConsumeBool()) return input.PickValueInArray(kRatios);
  return input.ConsumeFloatingPointInRange<qreal>(vclqt::QtRasterDevice::kMinRatio,
                                                  vclqt::QtRasterDevice::kMaxRatio);
}

vcl::Integer ConsumeCoordinate(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return input.ConsumeIntegralInRange(-4, kSide + 4);
  return input.ConsumeIntegral<vcl::Integer>();
}

vcl::TColor ConsumeColor(FuzzedDataProvider& input) {
  if (input.ConsumeIntegralInRange(0, 7) == 0)
    return 0x80000000u | input.ConsumeIntegralInRange(0, 40);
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
  const qreal r = ConsumeRatio(input);
  const qreal otherRatio = input.ConsumeBool() ? r : ConsumeRatio(input);
  vclqt::QtRasterDevice device(kSide, kSide);
  vclqt::QtRasterDevice other(kSide, kSide);
  device.SetDevicePixelRatio(r);
  other.SetDevicePixelRatio(otherRatio);
  other.Fill(QColor(10, 20, 30));
  FUZZ_REQUIRE(
      device.Image().width() == Edge(r, kSide) && device.Image().height() == Edge(r, kSide),
      "device size at ratio " + std::to_string(r));

  // A ratio out of range is refused and changes nothing.
  const qreal refused = input.ConsumeBool() ? vclqt::QtRasterDevice::kMaxRatio * 1.01
                                            : input.ConsumeFloatingPointInRange<qreal>(-9, 0.2);
  FUZZ_REQUIRE(!hebdora::fuzz::Returns<vcl::Exception>(
                   "SetDevicePixelRatio", [&] { device.SetDevicePixelRatio(refused); }),
               "ratio " + std::to_string(refused) + " was taken");
  FUZZ_REQUIRE(device.DevicePixelRatio() == r, "a refused ratio changed the surface");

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
    // Device pixels of the pen: max(1, round(r x max(1, Width))).
    const vcl::Int64 penWidth = std::max<vcl::Int64>(1, canvas.Pen().Width);
    const vcl::Int64 thickness = std::max<vcl::Int64>(1, Edge(r, penWidth));
    switch (input.ConsumeIntegralInRange(0, 5)) {
      case 0: {
        device.Rectangle(canvas, x1, y1, x2, y2);
        const QImage after = device.Image().copy();
        RequireUntouchedOutside(before, after, Covered(r, x1, y1, x2, y2), "Rectangle");
        // The interior beyond the outline takes the brush colour. The fill
        // leaves one thickness of device pixels to the outline; a dashed or
        // dotted one covers the device pixels of its logical rings, which
        // at some ratios reach further in.
        const bool solid = canvas.Pen().Style == vcl::TPenStyle::psSolid;
        const auto inner = [&](vcl::Int64 from) {
          const vcl::Int64 fill = Edge(r, from) + thickness;
          return solid ? fill : std::max(fill, Edge(r, from + penWidth));
        };
        const auto outer = [&](vcl::Int64 to) {
          const vcl::Int64 fill = Edge(r, to) - thickness;
          return solid ? fill : std::min(fill, Edge(r, to - penWidth));
        };
        const vcl::Int64 ix = inner(x1), iy = inner(y1);
        const vcl::Int64 side = Edge(r, kSide);
        if (canvas.Pen().Mode == vcl::TPenMode::pmCopy &&
            canvas.Brush().Style == vcl::TBrushStyle::bsSolid &&
            (canvas.Brush().Color & 0x80000000u) == 0 && ix >= 0 && iy >= 0 && ix < side &&
            iy < side && ix < outer(x2) && iy < outer(y2)) {
          const vcl::TColor c = canvas.Brush().Color;
          FUZZ_REQUIRE(after.pixel(static_cast<int>(ix), static_cast<int>(iy)) ==
                           qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF),
                       "Rectangle interior is not the brush colour at ratio " + std::to_string(r) +
                           ": " + std::to_string(x1) + "," + std::to_string(y1) + " to " +
                           std::to_string(x2) + "," + std::to_string(y2) + ", pen " +
                           std::to_string(canvas.Pen().Width) + " style " +
                           std::to_string(static_cast<int>(canvas.Pen().Style)) + ", pixel " +
                           std::to_string(ix) + "," + std::to_string(iy));
        }
        break;
      }
      case 1: {
        device.Line(canvas, {x1, y1}, {x2, y2});
        // The pen's square reaches Width logical pixels down and right of
        // each point; a device pixel of slack for the rounding of the steps.
        RequireUntouchedOutside(
            before, device.Image().copy(),
            Covered(r, std::min(x1, x2), std::min(y1, y2), vcl::Int64{std::max(x1, x2)} + penWidth,
                    vcl::Int64{std::max(y1, y2)} + penWidth, 1),
            "Line");
        break;
      }
      case 2:
        device.TextOut(canvas, x1, y1, input.ConsumeRandomLengthString(12));
        FUZZ_REQUIRE(device.Image().size() == before.size(), "TextOut resized the image");
        break;
      case 3: {
        const vcl::TRect clip{x1, y1, x2, y2};
        device.TextRect(canvas, clip, ConsumeCoordinate(input), ConsumeCoordinate(input),
                        input.ConsumeRandomLengthString(12));
        RequireUntouchedOutside(before, device.Image().copy(), Covered(r, x1, y1, x2, y2),
                                "TextRect");
        break;
      }
      case 4: {
        const vcl::Integer w = input.ConsumeIntegralInRange(-2, kSide + 2);
        const vcl::Integer h = input.ConsumeIntegralInRange(-2, kSide + 2);
        const QImage source = other.Image().copy();
        device.CopyRect(x1, y1, w, h, other, x2, y2);
        const QImage after = device.Image().copy();
        RequireUntouchedOutside(
            before, after, Covered(r, x1, y1, vcl::Int64{x1} + w, vcl::Int64{y1} + h), "CopyRect");
        if (otherRatio != r) break;  // scaled between ratios
        const vcl::Int64 dx = Edge(r, x1), dy = Edge(r, y1);
        const vcl::Int64 sx0 = Edge(r, x2), sy0 = Edge(r, y2);
        const vcl::Int64 right = Edge(r, vcl::Int64{x1} + w), bottom = Edge(r, vcl::Int64{y1} + h);
        for (int y = 0; y < after.height(); ++y) {
          for (int x = 0; x < after.width(); ++x) {
            if (x < dx || y < dy || x >= right || y >= bottom) continue;
            const vcl::Int64 sx = sx0 + (x - dx), sy = sy0 + (y - dy);
            if (sx < 0 || sy < 0 || sx >= source.width() || sy >= source.height()) continue;
            FUZZ_REQUIRE(
                after.pixel(x, y) == source.pixel(static_cast<int>(sx), static_cast<int>(sy)),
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
  const vcl::Integer w = input.ConsumeIntegralInRange(-5, 40);
  const vcl::Integer h = input.ConsumeIntegralInRange(-5, 40);
  device.SetSize(w, h);
  // An image without pixels reads as 0 x 0.
  const bool pixels = Edge(r, w) > 0 && Edge(r, h) > 0;
  FUZZ_REQUIRE(device.Width() == (pixels ? w : 0) && device.Height() == (pixels ? h : 0),
               "SetSize " + std::to_string(w) + " x " + std::to_string(h));
  return 0;
}
