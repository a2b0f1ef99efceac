// SPDX-License-Identifier: MIT
// The canvas forwarding to its device, bitmaps from the driver, and BitBlt.
#include <gtest/gtest.h>

#include "support/RecordingCanvas.h"
#include "vcl50/Graphics.h"

namespace {

using hebdora::testing::Op;
using hebdora::testing::RecordingDriver;
using hebdora::testing::ScopedRecordingDriver;
using vcl::TBitmap;
using vcl::TCanvas;
using vcl::TPoint;
using vcl::TRect;

// Draws through TCanvas, TBitmap and BitBlt onto devices of a RecordingDriver and then reads the
// driver's log, where a call shows up as an entry with its operation, device id, rectangle or
// point, text, and the pen, brush and font in force. Canvases built by hand take a device from
// NewDevice, while a TBitmap gets its own from a driver passed to it or from the one installed
// globally. ScopedRecordingDriver installs such a global driver for its scope, so it has to be
// declared before the bitmaps that should use it.
TEST(TCanvas, ForwardsPrimitivesWithTheStateTheyWereDrawnIn) {
  RecordingDriver driver;
  auto device = driver.NewDevice();
  TCanvas canvas(device.get());
  canvas.Brush().Color = vcl::clAqua;
  canvas.Pen().Color = vcl::clRed;
  canvas.Rectangle(1, 2, 30, 40);
  canvas.Font().Size = 12;
  canvas.TextOut(5, 6, "Sun");
  canvas.TextRect(vcl::Rect(0, 0, 10, 10), 2, 3, "9:00");
  canvas.MoveTo(0, 14);
  canvas.LineTo(700, 14);
  canvas.LineTo(700, 20);

  const auto& log = driver.Log();
  // Six drawing calls give five entries, because MoveTo only changes the pen position and reaches
  // no device.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].op, Op::Rectangle);
  EXPECT_EQ(log[0].rect, vcl::Rect(1, 2, 30, 40));
  EXPECT_EQ(log[0].brush.Color, vcl::clAqua);
  EXPECT_EQ(log[0].pen.Color, vcl::clRed);
  // The rectangle was drawn before the size was set to 12, so its entry holds the earlier size 8.
  // An entry is a snapshot, not a view of the canvas's current font.
  EXPECT_EQ(log[0].font.Size, 8);
  EXPECT_EQ(log[1].op, Op::TextOut);
  EXPECT_EQ(log[1].at, (TPoint{5, 6}));
  EXPECT_EQ(log[1].text, "Sun");
  EXPECT_EQ(log[1].font.Size, 12);
  EXPECT_EQ(log[2].op, Op::TextRect);
  EXPECT_EQ(log[2].rect, vcl::Rect(0, 0, 10, 10));
  EXPECT_EQ(log[2].at, (TPoint{2, 3}));
  EXPECT_EQ(log[3].op, Op::Line);
  // A line is logged as a rectangle whose first corner is the start and second the end, here
  // (0,14) to (700,14).
  EXPECT_EQ(log[3].rect, vcl::Rect(0, 14, 700, 14));
  EXPECT_EQ(log[4].rect, vcl::Rect(700, 14, 700, 20));  // from where the last line ended
  EXPECT_EQ(canvas.PenPos(), (TPoint{700, 20}));
  for (const auto& call : log) EXPECT_EQ(call.device, device->Id());
}

TEST(TCanvas, WithoutADeviceDrawsNothingButStillMovesThePen) {
  TCanvas canvas;
  canvas.Rectangle(0, 0, 5, 5);
  canvas.TextOut(0, 0, "x");
  canvas.TextRect(vcl::Rect(0, 0, 5, 5), 0, 0, "x");
  canvas.MoveTo(1, 1);
  canvas.LineTo(-4, 9);
  // The position is kept by the canvas itself, so LineTo updates it even with no device to draw
  // on.
  EXPECT_EQ(canvas.PenPos(), (TPoint{-4, 9}));
  EXPECT_EQ(canvas.Handle(), nullptr);
}

TEST(TCanvas, AssigningFontBrushAndPenCopiesEveryAttribute) {
  TCanvas canvas;
  vcl::TFont font;
  font.Name = "Serif";
  font.Size = 14;
  font.Color = vcl::clNavy;
  font.Style = vcl::fsBold | vcl::fsItalic;
  vcl::TPen pen;
  pen.Color = vcl::clGray;
  pen.Style = vcl::TPenStyle::psDot;
  pen.Width = 3;
  pen.Mode = vcl::TPenMode::pmXor;
  vcl::TBrush brush;
  brush.Color = vcl::clYellow;
  brush.Style = vcl::TBrushStyle::bsClear;
  canvas.SetFont(font);
  canvas.SetPen(pen);
  canvas.SetBrush(brush);
  EXPECT_EQ(canvas.Font(), font);
  EXPECT_EQ(canvas.Pen(), pen);
  EXPECT_EQ(canvas.Brush(), brush);
  font.Size = 20;  // a copy, not a reference
  EXPECT_EQ(canvas.Font().Size, 14);
}

TEST(TBitmap, TakesItsSurfaceFromTheDriverInstalledAtCreation) {
  {
    TBitmap none;  // no driver: no surface, sizes still kept
    EXPECT_EQ(none.Device(), nullptr);
    EXPECT_EQ(none.Canvas().Handle(), nullptr);
    none.SetWidth(10);
    EXPECT_EQ(none.Width(), 10);
  }
  // A weak pointer watches the driver without keeping it alive, so the checks below see only the
  // references held by the scope and the bitmap.
  std::weak_ptr<vcl::TGraphicsDriver> driverAlive;
  // Held by a raw pointer so that the bitmap outlives the scope that installs the driver and is
  // destroyed at a chosen moment.
  TBitmap* bitmap = nullptr;
  {
    ScopedRecordingDriver driver;
    EXPECT_NE(vcl::GraphicsDriver(), nullptr);
    bitmap = new TBitmap;
    driverAlive = vcl::GraphicsDriver();
    ASSERT_NE(bitmap->Device(), nullptr);
    EXPECT_EQ(bitmap->Canvas().Handle(), bitmap->Device());
    // Both calls must give the same canvas object, or a brush set through one call would be lost
    // in the next.
    EXPECT_EQ(&bitmap->Canvas(), &bitmap->Canvas());
  }
  EXPECT_EQ(vcl::GraphicsDriver(), nullptr);  // restored
  EXPECT_FALSE(driverAlive.expired());        // the bitmap keeps its driver
  bitmap->Canvas().Rectangle(0, 0, 1, 1);     // and may still draw
  delete bitmap;
  // The bitmap held the last reference, so deleting it releases the driver too.
  EXPECT_TRUE(driverAlive.expired());
}

TEST(TBitmap, ResizesTheSurfaceOnlyWhenTheSizeChangesAndNeverBelowZero) {
  ScopedRecordingDriver driver;
  TBitmap bitmap;
  bitmap.SetWidth(700);
  bitmap.SetHeight(400);
  bitmap.SetWidth(700);  // unchanged: no call
  bitmap.SetHeight(-5);  // clamped to 0
  bitmap.SetHeight(-1);  // still 0: no call
  bitmap.SetWidth(0);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 0);
  const auto& log = driver->Log();
  ASSERT_EQ(log.size(), 4u);
  // Each entry carries both dimensions, also when one setter changed only one of them. The six
  // calls give 700x0, 700x400, nothing, 700x0, nothing and 0x0, hence four entries.
  const TRect expected[] = {{0, 0, 700, 0}, {0, 0, 700, 400}, {0, 0, 700, 0}, {0, 0, 0, 0}};
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].op, Op::SetSize);
    EXPECT_EQ(log[i].rect, expected[i]) << i;
  }
}

TEST(BitBlt, CopiesBetweenTwoSurfacesOnlyForSrcCopy) {
  ScopedRecordingDriver driver;
  TBitmap source;
  auto screen = driver->NewDevice();
  TCanvas dest(screen.get());
  TCanvas detached;

  // The target is given as position and size but logged as corners: 3+70 and 4+40 give
  // (3,4,73,44). The source point (1,2) goes into the entry's position.
  vcl::BitBlt(dest, 3, 4, 70, 40, source.Canvas(), 1, 2, vcl::SRCCOPY);
  vcl::BitBlt(dest, 0, 0, 70, 40, source.Canvas(), 0, 0, 0x00660046);  // another raster operation
  vcl::BitBlt(detached, 0, 0, 70, 40, source.Canvas(), 0, 0, vcl::SRCCOPY);
  // A canvas without a device at either end makes the copy do nothing, without raising.
  vcl::BitBlt(dest, 0, 0, 70, 40, detached, 0, 0, vcl::SRCCOPY);

  const auto& log = driver->Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].op, Op::CopyRect);
  EXPECT_EQ(log[0].device, screen->Id());
  // The downcast holds because the bitmap was created while the recording driver was installed, so
  // its device is one of that driver's.
  EXPECT_EQ(log[0].source, static_cast<hebdora::testing::RecordingDevice*>(source.Device())->Id());
  EXPECT_EQ(log[0].rect, vcl::Rect(3, 4, 73, 44));
  EXPECT_EQ(log[0].at, (TPoint{1, 2}));
}

TEST(TBitmap, AnExplicitDriverIsUsedInPlaceOfTheDefault) {
  ScopedRecordingDriver fallback;
  auto own = std::make_shared<RecordingDriver>();
  TBitmap explicitly(own);
  // An explicit null means no driver at all. It does not fall back to the installed one, unlike
  // the default constructor below.
  TBitmap none(nullptr);
  TBitmap byDefault;
  EXPECT_EQ(explicitly.Driver(), own);
  explicitly.Canvas().Rectangle(0, 0, 2, 2);
  EXPECT_EQ(own->Log().size(), 1u);
  EXPECT_EQ(none.Device(), nullptr);
  EXPECT_NE(byDefault.Device(), nullptr);
  // The default bitmap has a surface from this driver, yet the log is empty: creating a surface is
  // not recorded, and the rectangle went to the other driver.
  EXPECT_TRUE(fallback->Log().empty());

  // A host driver and back: a new surface each time the driver changes, none
  // when it stays the same.
  auto host = std::make_shared<RecordingDriver>();
  none.SetHostDriver(host);
  const vcl::TCanvasDevice* hosted = none.Device();
  ASSERT_NE(hosted, nullptr);
  none.SetHostDriver(host);
  // The same address shows that the surface was kept, and with it whatever had been drawn there.
  EXPECT_EQ(none.Device(), hosted);
  // Taking the host driver away returns the bitmap to the driver it was built with, which is none
  // here, so the surface goes and the canvas is detached again.
  none.SetHostDriver(nullptr);
  EXPECT_EQ(none.Device(), nullptr);
  EXPECT_EQ(none.Canvas().Handle(), nullptr);
}

TEST(GraphicsDriver, SetReturnsThePreviousDriver) {
  auto first = std::make_shared<RecordingDriver>();
  auto second = std::make_shared<RecordingDriver>();
  // The driver found here is put back by the last call, since the setting is global and would
  // otherwise reach later tests.
  auto before = vcl::SetGraphicsDriver(first);
  EXPECT_EQ(vcl::SetGraphicsDriver(second), first);
  EXPECT_EQ(vcl::GraphicsDriver(), second);
  EXPECT_EQ(vcl::SetGraphicsDriver(before), second);
}

}  // namespace
