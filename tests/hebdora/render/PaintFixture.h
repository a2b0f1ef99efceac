// SPDX-License-Identifier: MIT
// Shared fixture of the painting tests: a control of 700 x 400 showing the
// week of 1 March 2000 on a recording driver, bound to a recording host so the
// copy to the screen shows up in the log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "hebdora/Hebdora.h"
#include "support/RecordingCanvas.h"

namespace hebdora::render_test {

using testing::DrawCall;
using testing::Op;
using testing::RecordingDevice;
using testing::RecordingHost;
using testing::ScopedRecordingDriver;

inline std::shared_ptr<TApptTimes> MakeAppt(const String& start, const String& end,
                                            const String& text = "", const String& user = "") {
  auto r = std::make_shared<TApptTimes>();
  r->sStart = start;
  r->sEnd = end;
  r->sText = text;
  r->sUser = user;
  return r;
}

// The calls one appointment box makes, in order, for column edge x, column
// width c and the offsets yT and yB of its start and end.
struct ExpectedBox {
  vcl::Integer x, c, yT, yB;
  String timeText, text;
  TColor color;
};

class PaintFixture : public ::testing::Test {
 protected:
  // The driver must be installed before the control: the bitmap takes its
  // surface from it when the control is made.
  ScopedRecordingDriver driver;
  RecordingHost host{*driver};
  THebdora control{nullptr};
  int bitmapId = 0;
  int paints = 0;

  PaintFixture() {
    control.Bind(&host);
    control.SetBounds(0, 0, 700, 400);
    control.SetWeekDate(vcl::EncodeDate(2000, 3, 1));
    control.SetOnPaint([this](TObject*) { ++paints; });
    if (auto* dev = dynamic_cast<RecordingDevice*>(control.Buffer().Device())) bitmapId = dev->Id();
  }
  ~PaintFixture() override { control.Bind(nullptr); }

  // Clears the log and the paint count, then paints through the host's entry.
  void Repaint() {
    driver->Log().clear();
    paints = 0;
    control.PaintControl();
  }

  void Add(const String& key, std::shared_ptr<TApptTimes> r) {
    control.Times()->AddObject(key, std::move(r));
  }

  std::vector<DrawCall> On(int device, Op op) {
    std::vector<DrawCall> out;
    for (const DrawCall& call : driver->Log())
      if (call.device == device && call.op == op) out.push_back(call);
    return out;
  }
  std::vector<DrawCall> Bitmap(Op op) { return On(bitmapId, op); }
  std::vector<DrawCall> ScreenCopies() { return On(host.ScreenId(), Op::CopyRect); }

  // The bitmap's drawing calls (sizing left out) before and after the rule.
  std::vector<DrawCall> BitmapDrawing() {
    std::vector<DrawCall> out;
    for (const DrawCall& call : driver->Log())
      if (call.device == bitmapId && call.op != Op::SetSize) out.push_back(call);
    return out;
  }
  std::vector<DrawCall> GridCalls() {
    auto all = BitmapDrawing();
    auto rule =
        std::find_if(all.begin(), all.end(), [](const DrawCall& c) { return c.op == Op::Line; });
    return {all.begin(), rule};
  }
  std::vector<DrawCall> BoxCalls() {
    auto all = BitmapDrawing();
    auto rule =
        std::find_if(all.begin(), all.end(), [](const DrawCall& c) { return c.op == Op::Line; });
    if (rule == all.end()) return {};
    return {rule + 1, all.end()};
  }

  // Compares the appointment pass's calls with the boxes expected, in order.
  static void ExpectBoxes(const std::vector<DrawCall>& calls,
                          const std::vector<ExpectedBox>& boxes) {
    ASSERT_EQ(calls.size(), boxes.size() * 4);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "box " << i);
      const ExpectedBox& b = boxes[i];
      // The platform's unchecked 32-bit arithmetic, so extreme cases wrap here too.
      const auto at = [](vcl::Integer base, vcl::Integer delta) {
        return vcl::WrapAdd(base, delta);
      };
      const vcl::Integer edge = at(b.x, b.c);
      const vcl::Integer right = at(edge, -5);
      const DrawCall& first = calls[4 * i];
      const DrawCall& area = calls[4 * i + 1];
      const DrawCall& rightShadow = calls[4 * i + 2];
      const DrawCall& bottomShadow = calls[4 * i + 3];

      EXPECT_EQ(first.op, Op::TextRect);
      EXPECT_EQ(first.rect, vcl::Rect(at(b.x, 5), at(b.yT, 15), right, at(b.yB, 15)));
      EXPECT_EQ(first.at, (vcl::TPoint{at(b.x, 6), at(b.yT, 16)}));
      EXPECT_EQ(first.text, b.timeText);
      EXPECT_EQ(first.brush.Color, b.color);
      EXPECT_EQ(first.font.Size, 7);

      EXPECT_EQ(area.op, Op::TextRect);
      EXPECT_EQ(area.rect, vcl::Rect(at(b.x, 5), at(b.yT, 26), right, at(b.yB, 15)));
      EXPECT_EQ(area.at, (vcl::TPoint{at(b.x, 6), at(b.yT, 26)}));
      EXPECT_EQ(area.text, b.text);
      EXPECT_EQ(area.brush.Color, b.color);
      EXPECT_EQ(area.font.Size, 7);

      EXPECT_EQ(rightShadow.op, Op::Rectangle);
      EXPECT_EQ(rightShadow.rect, vcl::Rect(right, at(b.yT, 17), at(edge, -3), at(b.yB, 17)));
      EXPECT_EQ(rightShadow.brush.Color, vcl::clBlack);

      EXPECT_EQ(bottomShadow.op, Op::Rectangle);
      EXPECT_EQ(bottomShadow.rect, vcl::Rect(at(b.x, 7), at(b.yB, 15), right, at(b.yB, 17)));
      EXPECT_EQ(bottomShadow.brush.Color, vcl::clBlack);
    }
  }
};

}  // namespace hebdora::render_test
