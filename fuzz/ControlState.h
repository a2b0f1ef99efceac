// A THebdora driven into random states by the input: properties, sizes,
// appointments, user colours, filters and pointer moves, drawing through the
// recording driver onto a recording host. Each action checks the contract of
// the call it makes.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DateFormats.h"
#include "FuzzContract.h"
#include "hebdora/Hebdora.h"
#include "support/RecordingCanvas.h"

namespace hebdora::fuzz {

// Texts that reach the control's time, day and user fields: the usual ones,
// the edge cases of the scale and the parsers, and whatever the input gives.
inline std::string ConsumeTimeText(FuzzedDataProvider& input) {
  static const char* const kTimes[] = {"8:00",  "17:00", "0:00",  "23:59", "23:59:59", "12:00",
                                       " 9:00", "9:00 ", "10:30", "8:30",  "24:00",    "x",
                                       "",      "9:7x",  "13:45", "00:00", "3/1/2000 8:00",
                                       "12/29/1899 8:00", "12:00:30", "0:00:00.001"};
  if (input.ConsumeBool()) return input.PickValueInArray(kTimes);
  return input.ConsumeRandomLengthString(16);
}

inline std::string ConsumeShortText(FuzzedDataProvider& input) {
  static const char* const kTexts[] = {"", "ann", "ANN", "bob", "0", "6", "7", " 3", "x"};
  if (input.ConsumeBool()) return input.PickValueInArray(kTexts);
  return input.ConsumeRandomLengthString(8);
}

// The exceptions a paint may raise: the parsers' conversion errors and the
// floating-point errors of a day span of zero.
template <typename F>
bool PaintReturns(const char* what, F&& f) {
  return Returns<vcl::EConvertError, vcl::EZeroDivide, vcl::EInvalidOp>(what, f);
}

class FuzzedControl {
 public:
  FuzzedControl()
      : driver_(std::make_shared<testing::RecordingDriver>()),
        previous_(vcl::SetGraphicsDriver(driver_)),
        host_(*driver_),
        control_(std::make_unique<THebdora>(nullptr)) {
    control_->SetBounds(0, 0, 700, 400);
    control_->SetOnPaint([this](vcl::TObject* sender) {
      FUZZ_REQUIRE(sender == control_.get(), "OnPaint with another Sender");
      ++paints_;
    });
    control_->Bind(&host_);
  }
  ~FuzzedControl() {
    control_.reset();
    vcl::SetGraphicsDriver(previous_);
  }

  THebdora& Control() { return *control_; }
  testing::RecordingDriver& Driver() { return *driver_; }

  // Runs a call that paints once: a paint that completes copies the bitmap to
  // the screen once and raises OnPaint once; one that fails copies nothing
  // and raises no OnPaint. Gives whether it completed.
  template <typename F>
  bool Painting(const char* what, F&& call) {
    const std::size_t logged = driver_->Log().size();
    const int paints = paints_;
    const bool done = PaintReturns(what, call);
    int copies = 0;
    const auto& log = driver_->Log();
    for (std::size_t i = logged; i < log.size(); ++i) {
      if (log[i].op == testing::Op::CopyRect && log[i].device == host_.ScreenId()) ++copies;
    }
    FUZZ_REQUIRE(copies == (done ? 1 : 0), std::string(what) + ": " + std::to_string(copies) +
                                               " copies to the screen");
    FUZZ_REQUIRE(paints_ - paints == (done ? 1 : 0), std::string(what) + ": OnPaint count");
    if (done) {
      for (std::size_t i = 0; i < 7; ++i) {
        const double day = control_->PaintedDays()[i];
        FUZZ_REQUIRE(tDays[i] == day, "tDays differs from the painted days");
        FUZZ_REQUIRE(day == static_cast<double>(static_cast<long long>(day)), "a day with a time");
      }
    }
    driver_->Log().clear();
    return done;
  }

  // One action chosen by the input.
  void Act(FuzzedDataProvider& input) {
    THebdora& c = *control_;
    switch (input.ConsumeIntegralInRange(0, 13)) {
      case 0:
        c.SetBounds(0, 0, input.ConsumeIntegralInRange(-3, 3000),
                    input.ConsumeIntegralInRange(-3, 3000));
        break;
      case 1:
        c.SetDayStart(ConsumeTimeText(input));
        break;
      case 2:
        c.SetDayEnd(ConsumeTimeText(input));
        break;
      case 3:
        c.SetWeekDate(ConsumeDateValue(input));
        break;
      case 4:
        SetTime(input);
        break;
      case 5:
        SetTimes(input);
        break;
      case 6:
        ClearTimes();
        break;
      case 7:
        c.SetUserColor(ConsumeShortText(input), input.ConsumeIntegral<vcl::TColor>());
        break;
      case 8: {
        const bool all = input.ConsumeBool();
        Painting("SetShowAll", [&] { c.SetShowAll(all); });
        FUZZ_REQUIRE(c.ShowAllUsers() == all, "SetShowAll did not store");
        break;
      }
      case 9: {
        const std::string user = ConsumeShortText(input);
        Painting("SetUser", [&] { c.SetUser(user); });
        FUZZ_REQUIRE(c.ShowUser() == user, "SetUser did not store");
        break;
      }
      case 10:
        Painting("Paint", [&] { c.PaintControl(); });
        break;
      case 11:
        c.SetApptColor(input.ConsumeIntegral<vcl::TColor>());
        break;
      case 12:
        c.Font().Size = input.ConsumeIntegralInRange(-5, 200);
        break;
      default:
        Move(input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>());
        break;
    }
  }

  // A pointer move: the hint, the hover state and its events, and DayDate
  // follow the column and the extents of the last paint.
  void Move(vcl::Integer x, vcl::Integer y) {
    THebdora& c = *control_;
    const vcl::Integer width = c.Width() / 7;
    if (width < 0) {
      FUZZ_REQUIRE(Returns<>("WM_MOUSEMOVE",
                             [&] { c.Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(x, y)); }),
                   "a pointer move raised");
      return;
    }
    const vcl::Integer day = width > 0 ? (x < 0 ? 0 : std::min(6, x / width)) : (x < 0 ? 0 : 6);
    const std::string key = std::to_string(day);
    bool keyed = false, hit = false;
    for (const auto& entry : c.Times()->Entries()) {
      if (entry.Text != key) continue;
      keyed = true;
      const auto* r = dynamic_cast<const TApptTimes*>(entry.Object.get());
      if (r != nullptr && r->iTop <= y && y <= r->iBottom) hit = true;
    }
    const bool wasIn = c.InAppt();
    int overs = 0, offs = 0;
    c.SetOnOverAppt([&](vcl::TObject*, vcl::Integer&, vcl::Integer&, vcl::String) { ++overs; });
    c.SetOnOffAppt([&](vcl::TObject*) { ++offs; });
    FUZZ_REQUIRE(Returns<>("WM_MOUSEMOVE",
                           [&] { c.Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(x, y)); }),
                 "a pointer move raised");
    c.SetOnOverAppt(nullptr);
    c.SetOnOffAppt(nullptr);
    FUZZ_REQUIRE(c.Hint() == (keyed ? HintAppointments : HintOpen), "hint of column " + key);
    FUZZ_REQUIRE(c.InAppt() == hit, "hover state at " + std::to_string(y));
    FUZZ_REQUIRE(overs == (!wasIn && hit ? 1 : 0) && offs == (wasIn && !hit ? 1 : 0),
                 "hover events");
    FUZZ_REQUIRE(c.DayDate() == c.PaintedDays()[static_cast<std::size_t>(day)], "DayDate");
  }

 private:
  void SetTime(FuzzedDataProvider& input) {
    THebdora& c = *control_;
    const vcl::Integer day = input.ConsumeIntegralInRange(-2, 8);
    const std::string start = ConsumeTimeText(input), end = ConsumeTimeText(input);
    const std::string text = ConsumeShortText(input), user = ConsumeShortText(input);
    const std::string misc = ConsumeShortText(input);
    const vcl::Integer before = c.Times()->Count();
    if (day < 0 || day > 6) {
      PaintReturns("SetTime", [&] { c.SetTime(day, start, end, text, user, misc); });
      FUZZ_REQUIRE(c.Times()->Count() == before, "an ignored day changed Times");
      driver_->Log().clear();
      return;
    }
    Painting("SetTime", [&] { c.SetTime(day, start, end, text, user, misc); });
    // Kept whether or not the paint completed.
    FUZZ_REQUIRE(c.Times()->Count() == before + 1, "SetTime did not keep the appointment");
    const auto& entry = c.Times()->Entries().back();
    const auto* r = dynamic_cast<const TApptTimes*>(entry.Object.get());
    FUZZ_REQUIRE(entry.Text == std::to_string(day) && r != nullptr && r->sStart == start &&
                     r->sEnd == end && r->sText == text && r->sUser == user && r->sMisc == misc,
                 "the kept appointment differs");
  }

  void SetTimes(FuzzedDataProvider& input) {
    vcl::TStringList list;
    const int count = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
      const std::string key = ConsumeShortText(input);
      switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
          list.Add(key);
          break;
        case 1: {
          auto colour = std::make_shared<TUserColor>();
          list.AddObject(key, colour);
          break;
        }
        default: {
          auto r = std::make_shared<TApptTimes>();
          r->sStart = ConsumeTimeText(input);
          r->sEnd = ConsumeTimeText(input);
          r->sUser = ConsumeShortText(input);
          r->iTop = input.ConsumeIntegral<vcl::Integer>();
          r->iBottom = input.ConsumeIntegral<vcl::Integer>();
          list.AddObject(key, r);
        }
      }
    }
    control_->SetTimes(input.ConsumeBool() ? &list : nullptr);
  }

  void ClearTimes() {
    std::vector<std::weak_ptr<vcl::TObject>> records;
    for (const auto& entry : control_->Times()->Entries()) records.push_back(entry.Object);
    Painting("ClearTimes", [&] { control_->ClearTimes(); });
    FUZZ_REQUIRE(control_->Times()->Count() == 0, "ClearTimes left entries");
    for (const auto& r : records) FUZZ_REQUIRE(r.expired(), "ClearTimes kept a record alive");
  }

  std::shared_ptr<testing::RecordingDriver> driver_;
  std::shared_ptr<vcl::TGraphicsDriver> previous_;
  testing::RecordingHost host_;
  std::unique_ptr<THebdora> control_;
  int paints_ = 0;
};

}  // namespace hebdora::fuzz
