// SPDX-License-Identifier: MIT
#include "support/RecordingCanvas.h"

namespace hebdora::testing {

void RecordingDevice::Record(Op op, const vcl::TCanvas* c, vcl::TRect rect, vcl::TPoint at,
                             vcl::String text, int source) {
  DrawCall call{op, FId, rect, at, std::move(text), {}, {}, {}, source};
  if (c != nullptr) {
    call.font = c->Font();
    call.brush = c->Brush();
    call.pen = c->Pen();
  }
  FLog->push_back(std::move(call));
}

void RecordingDevice::Rectangle(const vcl::TCanvas& c, vcl::Integer x1, vcl::Integer y1,
                                vcl::Integer x2, vcl::Integer y2) {
  Record(Op::Rectangle, &c, {x1, y1, x2, y2}, {}, {});
}

void RecordingDevice::TextOut(const vcl::TCanvas& c, vcl::Integer x, vcl::Integer y,
                              const vcl::String& text) {
  Record(Op::TextOut, &c, {}, {x, y}, text);
}

void RecordingDevice::TextRect(const vcl::TCanvas& c, const vcl::TRect& rect, vcl::Integer x,
                               vcl::Integer y, const vcl::String& text) {
  Record(Op::TextRect, &c, rect, {x, y}, text);
}

void RecordingDevice::Line(const vcl::TCanvas& c, vcl::TPoint from, vcl::TPoint to) {
  Record(Op::Line, &c, {from.X, from.Y, to.X, to.Y}, {}, {});
}

void RecordingDevice::CopyRect(vcl::Integer x, vcl::Integer y, vcl::Integer w, vcl::Integer h,
                               vcl::TCanvasDevice& source, vcl::Integer sx, vcl::Integer sy) {
  const auto* rec = dynamic_cast<const RecordingDevice*>(&source);
  Record(Op::CopyRect, nullptr, {x, y, vcl::WrapAdd(x, w), vcl::WrapAdd(y, h)}, {sx, sy}, {},
         rec ? rec->Id() : 0);
}

void RecordingDevice::SetSize(vcl::Integer width, vcl::Integer height) {
  Record(Op::SetSize, nullptr, {0, 0, width, height}, {}, {});
}

}  // namespace hebdora::testing
