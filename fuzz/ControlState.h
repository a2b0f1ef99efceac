// SPDX-License-Identifier: MIT
// A THebdora driven into random states by the input: properties, sizes,
// appointments, user colours, filters and pointer moves, drawing through the
// recording driver onto a recording host. Each action checks the contract of
// the call it makes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DateFormats.h"
#include "FuzzContract.h"
#include "PaintModel.h"
#include "hebdora/Hebdora.h"
#include "support/RecordingCanvas.h"

namespace hebdora::fuzz {

// Texts that reach the control's time, day and user fields: the usual ones,
// the edge cases of the scale and the parsers, and whatever the input gives.
inline std::string ConsumeTimeText(FuzzedDataProvider& input) {
  static const char* const kTimes[] = {
      "8:00",  "17:00", "0:00",          "23:59",           "23:59:59", "12:00",      " 9:00",
      "9:00 ", "10:30", "8:30",          "24:00",           "x",        "",           "9:7x",
      "13:45", "00:00", "3/1/2000 8:00", "12/29/1899 8:00", "12:00:30", "0:00:00.001"};
  if (input.ConsumeBool()) return input.PickValueInArray(kTimes);
  return input.ConsumeRandomLengthString(16);
}

inline std::string ConsumeShortText(FuzzedDataProvider& input) {
  static const char* const kTexts[] = {"", "ann", "ANN", "bob", "0", "6", "7", " 3", "x"};
  if (input.ConsumeBool()) return input.PickValueInArray(kTexts);
  return input.ConsumeRandomLengthString(8);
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

  // Runs a call that paints once and holds the paint to the model: it
  // completes or raises exactly the error the model names; one that
  // completes copies the bitmap to the screen once and raises OnPaint once,
  // one that fails copies nothing and raises no OnPaint; the columns it
  // reached hold their dates in tDays and PaintedDays, the others keep theirs;
  // the boxes it drew have the model's extents and every other record keeps
  // its own (a new one 0 and 0). Gives whether the paint completed.
  template <typename F>
  bool Painting(const char* what, F&& call) {
    struct Kept {
      std::shared_ptr<vcl::TObject> record;  // held, so no new record takes its address
      vcl::Integer top, bottom;
    };
    std::vector<Kept> kept;
    for (const auto& entry : control_->Times()->Entries()) {
      if (const auto* r = dynamic_cast<const TApptTimes*>(entry.Object.get())) {
        kept.push_back({entry.Object, r->iTop, r->iBottom});
      }
    }
    const auto daysBefore = tDays;
    const auto paintedBefore = control_->PaintedDays();
    const std::size_t logged = driver_->Log().size();
    const int paints = paints_;

    const Outcome got = OutcomeOf(what, call);
    const PaintExpectation want = PaintModel::Of(*control_);
    const bool done = got == Outcome::Completes;
    FUZZ_REQUIRE(got == want.outcome, std::string(what) + ": the paint " + Name(got) +
                                          ", the model " + Name(want.outcome));
    FUZZ_REQUIRE(Copies(logged) == (done ? 1 : 0), std::string(what) + ": copies to the screen");
    FUZZ_REQUIRE(paints_ - paints == (done ? 1 : 0), std::string(what) + ": OnPaint count");
    for (std::size_t i = 0; i < 7; ++i) {
      const bool reached = i < static_cast<std::size_t>(want.columns);
      const double day = reached ? want.days[i] : paintedBefore[i];
      FUZZ_REQUIRE(control_->PaintedDays()[i] == day && tDays[i] == (reached ? day : daysBefore[i]),
                   std::string(what) + ": the date of column " + std::to_string(i));
    }
    for (const auto& entry : control_->Times()->Entries()) {
      const auto* r = dynamic_cast<const TApptTimes*>(entry.Object.get());
      if (r == nullptr) continue;
      vcl::Integer top = 0, bottom = 0;
      for (const Kept& k : kept) {
        if (k.record.get() == r) top = k.top, bottom = k.bottom;
      }
      for (std::size_t k = 0; k < want.drawn.size(); ++k) {
        if (want.drawn[k] == r) top = want.tops[k], bottom = want.bottoms[k];
      }
      FUZZ_REQUIRE(r->iTop == top && r->iBottom == bottom,
                   std::string(what) + ": extent " + std::to_string(r->iTop) + ".." +
                       std::to_string(r->iBottom) + ", not " + std::to_string(top) + ".." +
                       std::to_string(bottom));
    }
    driver_->Log().clear();
    return done;
  }

  // Runs a call that must not paint and must not raise.
  template <typename F>
  void NotPainting(const char* what, F&& call) {
    const std::size_t logged = driver_->Log().size();
    const int paints = paints_;
    FUZZ_REQUIRE(Returns<>(what, call), std::string(what) + " raised");
    FUZZ_REQUIRE(Copies(logged) == 0 && paints_ == paints, std::string(what) + " painted");
    driver_->Log().clear();
  }

  // One action chosen by the input.
  void Act(FuzzedDataProvider& input) {
    THebdora& c = *control_;
    switch (input.ConsumeIntegralInRange(0, 13)) {
      case 0: {
        const vcl::Integer w = input.ConsumeIntegralInRange(-3, 3000);
        const vcl::Integer h = input.ConsumeIntegralInRange(-3, 3000);
        NotPainting("SetBounds", [&] { c.SetBounds(0, 0, w, h); });
        break;
      }
      case 1: {
        const std::string text = ConsumeTimeText(input);
        NotPainting("SetDayStart", [&] { c.SetDayStart(text); });
        break;
      }
      case 2: {
        const std::string text = ConsumeTimeText(input);
        NotPainting("SetDayEnd", [&] { c.SetDayEnd(text); });
        break;
      }
      case 3: {
        const double value = ConsumeDateValue(input);
        NotPainting("SetWeekDate", [&] { c.SetWeekDate(value); });
        FUZZ_REQUIRE(
            std::bit_cast<std::uint64_t>(c.WeekDate()) == std::bit_cast<std::uint64_t>(value),
            "SetWeekDate did not store");
        break;
      }
      case 4:
        SetTime(input);
        break;
      case 5:
        SetTimes(input);
        break;
      case 6:
        ClearTimes();
        break;
      case 7: {
        const std::string user = ConsumeShortText(input);
        const auto colour = input.ConsumeIntegral<vcl::TColor>();
        const vcl::Integer before = c.UserColors().Count();
        NotPainting("SetUserColor", [&] { c.SetUserColor(user, colour); });
        const auto& entry = c.UserColors().Entries().back();
        const auto* r = dynamic_cast<const TUserColor*>(entry.Object.get());
        FUZZ_REQUIRE(c.UserColors().Count() == before + 1 && entry.Text == user && r != nullptr &&
                         r->Color == colour,
                     "SetUserColor did not add the colour");
        break;
      }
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
      case 11: {
        const auto colour = input.ConsumeIntegral<vcl::TColor>();
        const bool differs = colour != c.ApptColor();
        const int asked = host_.Invalidations;
        NotPainting("SetApptColor", [&] { c.SetApptColor(colour); });
        FUZZ_REQUIRE(c.ApptColor() == colour, "SetApptColor did not store");
        FUZZ_REQUIRE(host_.Invalidations - asked == (differs ? 1 : 0),
                     "a different colour asks for one repaint, the same for none");
        break;
      }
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
    FUZZ_REQUIRE(
        Returns<>("WM_MOUSEMOVE", [&] { c.Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(x, y)); }),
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
  int Copies(std::size_t from) const {
    int copies = 0;
    const auto& log = driver_->Log();
    for (std::size_t i = from; i < log.size(); ++i) {
      if (log[i].op == testing::Op::CopyRect && log[i].device == host_.ScreenId()) ++copies;
    }
    return copies;
  }

  void SetTime(FuzzedDataProvider& input) {
    THebdora& c = *control_;
    const vcl::Integer day = input.ConsumeIntegralInRange(-2, 8);
    const std::string start = ConsumeTimeText(input), end = ConsumeTimeText(input);
    const std::string text = ConsumeShortText(input), user = ConsumeShortText(input);
    const std::string misc = ConsumeShortText(input);
    const vcl::Integer before = c.Times()->Count();
    if (day < 0 || day > 6) {
      NotPainting("SetTime of an ignored day",
                  [&] { c.SetTime(day, start, end, text, user, misc); });
      FUZZ_REQUIRE(c.Times()->Count() == before, "an ignored day changed Times");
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
    const vcl::TStringList* value = input.ConsumeBool() ? &list : nullptr;
    NotPainting("SetTimes", [&] { control_->SetTimes(value); });
    const auto& taken = control_->Times()->Entries();
    FUZZ_REQUIRE(taken.size() == (value != nullptr ? list.Entries().size() : 0),
                 "SetTimes took another count");
    for (std::size_t i = 0; i < taken.size(); ++i) {
      FUZZ_REQUIRE(
          taken[i].Text == list.Entries()[i].Text && taken[i].Object == list.Entries()[i].Object,
          "SetTimes did not take the entries as they are");
    }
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
