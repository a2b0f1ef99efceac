// SPDX-License-Identifier: MIT
// A graphics driver whose surfaces log every drawing call with the state it
// was made in, so geometry can be tested exactly without pixels.
#pragma once

#include <memory>
#include <vector>

#include "vcl50/Controls.h"
#include "vcl50/Graphics.h"

namespace hebdora::testing {

enum class Op { Rectangle, TextOut, TextRect, Line, CopyRect, SetSize };

struct DrawCall {
  Op op;
  int device;  // id of the surface drawn on (RecordingDevice::Id)
  // Rectangle: x1,y1,x2,y2; TextRect: the clip rect; Line: from (Left,Top) to
  // (Right,Bottom); CopyRect: x, y, x + w, y + h; SetSize: 0, 0, w, h
  vcl::TRect rect;
  vcl::TPoint at;  // TextOut/TextRect: text position; CopyRect: source origin
  vcl::String text;
  vcl::TFont font;
  vcl::TBrush brush;
  vcl::TPen pen;
  int source = -1;  // CopyRect: id of the source surface
};

using DrawLog = std::vector<DrawCall>;

class RecordingDevice : public vcl::TCanvasDevice {
 public:
  RecordingDevice(std::shared_ptr<DrawLog> log, int id) : FLog(std::move(log)), FId(id) {}
  int Id() const noexcept { return FId; }

  void Rectangle(const vcl::TCanvas& c, vcl::Integer x1, vcl::Integer y1, vcl::Integer x2,
                 vcl::Integer y2) override;
  void TextOut(const vcl::TCanvas& c, vcl::Integer x, vcl::Integer y,
               const vcl::String& text) override;
  void TextRect(const vcl::TCanvas& c, const vcl::TRect& rect, vcl::Integer x, vcl::Integer y,
                const vcl::String& text) override;
  void Line(const vcl::TCanvas& c, vcl::TPoint from, vcl::TPoint to) override;
  void CopyRect(vcl::Integer x, vcl::Integer y, vcl::Integer w, vcl::Integer h,
                vcl::TCanvasDevice& source, vcl::Integer sx, vcl::Integer sy) override;
  void SetSize(vcl::Integer width, vcl::Integer height) override;

 private:
  void Record(Op op, const vcl::TCanvas* c, vcl::TRect rect, vcl::TPoint at, vcl::String text,
              int source = -1);
  std::shared_ptr<DrawLog> FLog;
  int FId;
};

// Every bitmap made while it is installed logs into Log(); ids count from 1.
// A screen device for a control's canvas can be made with NewDevice().
class RecordingDriver : public vcl::TGraphicsDriver {
 public:
  RecordingDriver() : FLog(std::make_shared<DrawLog>()) {}
  std::unique_ptr<vcl::TCanvasDevice> CreateBitmapDevice() override { return NewDevice(); }
  std::unique_ptr<RecordingDevice> NewDevice() {
    return std::make_unique<RecordingDevice>(FLog, ++FNextId);
  }
  DrawLog& Log() noexcept { return *FLog; }

 private:
  std::shared_ptr<DrawLog> FLog;
  int FNextId = 0;
};

// Installs a RecordingDriver for the scope and restores the previous driver.
class ScopedRecordingDriver {
 public:
  ScopedRecordingDriver()
      : FDriver(std::make_shared<RecordingDriver>()), FPrevious(vcl::SetGraphicsDriver(FDriver)) {}
  ~ScopedRecordingDriver() { vcl::SetGraphicsDriver(FPrevious); }
  ScopedRecordingDriver(const ScopedRecordingDriver&) = delete;
  ScopedRecordingDriver& operator=(const ScopedRecordingDriver&) = delete;
  RecordingDriver& operator*() noexcept { return *FDriver; }
  RecordingDriver* operator->() noexcept { return FDriver.get(); }

 private:
  std::shared_ptr<RecordingDriver> FDriver;
  std::shared_ptr<vcl::TGraphicsDriver> FPrevious;
};

// A host whose screen is a recording device; counts invalidations. It offers
// BitmapDriver to the bitmaps of its controls (none by default).
class RecordingHost : public vcl::TControlHost {
 public:
  explicit RecordingHost(RecordingDriver& driver) : FScreen(driver.NewDevice()) {}
  vcl::TCanvasDevice* ScreenDevice() override { return FScreen.get(); }
  void Invalidate() override { ++Invalidations; }
  void Changed(vcl::TControl&) override { ++Changes; }
  std::shared_ptr<vcl::TGraphicsDriver> BitmapDriver() override { return OfferedDriver; }
  int ScreenId() const noexcept { return FScreen->Id(); }
  int Invalidations = 0;
  int Changes = 0;
  std::shared_ptr<vcl::TGraphicsDriver> OfferedDriver;

 private:
  std::unique_ptr<RecordingDevice> FScreen;
};

}  // namespace hebdora::testing
