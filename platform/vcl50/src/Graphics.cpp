// SPDX-License-Identifier: MIT
#include "vcl50/Graphics.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace vcl {

// Drawing calls on a canvas go to the device it points at and do nothing when there is none. A
// bitmap owns such a device, made by a graphics driver, and lends it to its canvas. One shared
// driver, kept behind a mutex, serves bitmaps built without one of their own; a host driver can
// replace it later.
TCanvasDevice::~TCanvasDevice() = default;
void TCanvasDevice::SetSize(Integer, Integer) {}
void* TCanvasDevice::KindState(const void*) noexcept { return nullptr; }

TGraphicsDriver::~TGraphicsDriver() = default;

// ---- TCanvas --------------------------------------------------------------------

void TCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
  if (FDevice != nullptr) FDevice->Rectangle(*this, x1, y1, x2, y2);
}

void TCanvas::TextOut(Integer x, Integer y, const String& text) {
  if (FDevice != nullptr) FDevice->TextOut(*this, x, y, text);
}

void TCanvas::TextRect(const TRect& rect, Integer x, Integer y, const String& text) {
  if (FDevice != nullptr) FDevice->TextRect(*this, rect, x, y, text);
}

void TCanvas::LineTo(Integer x, Integer y) {
  const TPoint to{x, y};
  if (FDevice != nullptr) FDevice->Line(*this, FPenPos, to);
  // The pen moves even without a device, so a later line starts from the right point.
  FPenPos = to;
}

void BitBlt(TCanvas& dest, Integer x, Integer y, Integer width, Integer height, TCanvas& source,
            Integer xSrc, Integer ySrc, Cardinal rop) {
  if (rop != SRCCOPY) return;
  TCanvasDevice* to = dest.Handle();
  TCanvasDevice* from = source.Handle();
  if (to == nullptr || from == nullptr) return;
  to->CopyRect(x, y, width, height, *from, xSrc, ySrc);
}

// ---- The graphics driver -----------------------------------------------------------

namespace {

std::mutex& DriverMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<TGraphicsDriver>& InstalledDriver() {
  static std::shared_ptr<TGraphicsDriver> driver;
  return driver;
}

}  // namespace

std::shared_ptr<TGraphicsDriver> SetGraphicsDriver(std::shared_ptr<TGraphicsDriver> driver) {
  std::lock_guard lock(DriverMutex());
  // The swap hands the previous driver back to the caller, so it is never destroyed while the
  // mutex is held.
  InstalledDriver().swap(driver);
  return driver;
}

std::shared_ptr<TGraphicsDriver> GraphicsDriver() {
  std::lock_guard lock(DriverMutex());
  return InstalledDriver();
}

// ---- TBitmap --------------------------------------------------------------------

TBitmap::TBitmap() : TBitmap(GraphicsDriver()) {}

// FOwnDriver is kept for good, as the driver SetHostDriver returns to when given null.
TBitmap::TBitmap(std::shared_ptr<TGraphicsDriver> driver) : FOwnDriver(std::move(driver)) {
  UseDriver(FOwnDriver);
}

TBitmap::~TBitmap() { FCanvas.SetHandle(nullptr); }

void TBitmap::SetHostDriver(std::shared_ptr<TGraphicsDriver> driver) {
  UseDriver(driver != nullptr ? std::move(driver) : FOwnDriver);
}

void TBitmap::UseDriver(std::shared_ptr<TGraphicsDriver> driver) {
  if (driver == FDriver) return;
  std::unique_ptr<TCanvasDevice> device;
  if (driver != nullptr) {
    device = driver->CreateBitmapDevice();
    // The new surface takes over the size only; no pixels are copied.
    if (device != nullptr && (FWidth != 0 || FHeight != 0)) device->SetSize(FWidth, FHeight);
  }
  // Nothing is changed until the new surface exists.
  FCanvas.SetHandle(device.get());
  // The canvas already points elsewhere when this frees the old device, and FDriver still holds
  // the driver that made it.
  FDevice = std::move(device);
  FDriver = std::move(driver);
}

void TBitmap::SetWidth(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == FWidth) return;
  // Resized before the field is set, so if SetSize throws, FWidth keeps its old value.
  if (FDevice != nullptr) FDevice->SetSize(value, FHeight);
  FWidth = value;
}

void TBitmap::SetHeight(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == FHeight) return;
  if (FDevice != nullptr) FDevice->SetSize(FWidth, value);
  FHeight = value;
}

}  // namespace vcl
