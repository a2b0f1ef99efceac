// SPDX-License-Identifier: MIT
// The control object: defaults, construction and destruction, property writers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ControlTesting.h"
#include "hebdora/Hebdora.h"
#include "support/RecordingCanvas.h"

namespace hebdora {
namespace {

using control_test::Counting;
using testing::RecordingHost;
using testing::ScopedRecordingDriver;

// Follows a control from construction to destruction and sorts its property writers by effect. The
// user filter writers paint at once, a changed appointment colour sends a notification and a
// deferred repaint, and the others only store their value. Counting sees direct paints,
// RecordingHost counts the deferred ones and the recording driver logs canvas calls. Where a
// driver is used it is declared before the control, so it is in place first and outlives it.
// Record lifetime is watched through weak references, which do not prolong it.
TEST(ControlLifecycle, NewControlHasItsDefaultsAndPaintsNothing) {
  ScopedRecordingDriver driver;
  const TDateTime before = vcl::Now();
  auto c = std::make_unique<THebdora>(nullptr);
  const TDateTime after = vcl::Now();

  EXPECT_EQ(c->Times()->Count(), 0);
  EXPECT_EQ(c->UserColors().Count(), 0);
  EXPECT_EQ(c->DayStart(), "8:00");
  EXPECT_EQ(c->DayEnd(), "17:00");
  EXPECT_EQ(c->ApptColor(), vcl::clAqua);
  EXPECT_EQ(c->ApptColor(), 0x00FFFF00u);
  EXPECT_TRUE(c->ShowAllUsers());
  EXPECT_EQ(c->ShowUser(), "");
  // The moment of creation, time of day included.
  EXPECT_GE(c->WeekDate(), before);
  EXPECT_LE(c->WeekDate(), after);
  EXPECT_EQ(c->DayDate(), 0.0);
  EXPECT_FALSE(c->InAppt());
  EXPECT_FALSE(c->OnPaint());
  EXPECT_FALSE(c->OnOverAppt());
  EXPECT_FALSE(c->OnOffAppt());
  // Constructing draws nothing anywhere.
  for (const auto& call : driver->Log()) EXPECT_EQ(call.op, testing::Op::SetSize);
}

// Holds weak references to records so a test can see when each is released.
struct Watch {
  std::vector<std::weak_ptr<vcl::TObject>> refs;
  void AllOf(const vcl::TStringList& list) {
    // An entry without an object gives a reference that is expired from the start, so it never
    // counts as alive.
    for (const auto& e : list.Entries()) refs.push_back(e.Object);
  }
  int Alive() const {
    int n = 0;
    for (const auto& r : refs) n += r.expired() ? 0 : 1;
    return n;
  }
};

TEST(ControlLifecycle, DestructionReleasesEveryRecordAndPaintsNothing) {
  ScopedRecordingDriver driver;
  RecordingHost host(*driver);
  // Held by pointer so the test can destroy it while the host, driver and handler variables still
  // exist to record any reaction.
  auto c = std::make_unique<THebdora>(nullptr);
  c->Bind(&host);
  int paintEvents = 0;
  c->SetOnPaint([&](vcl::TObject*) { ++paintEvents; });
  {
    // The list must die before the control does; otherwise it would keep the three appointments
    // alive and the final count would be 3, not 0.
    vcl::TStringList incoming;  // records that pass to the control
    for (int day : {1, 3, 3})
      incoming.AddObject(vcl::IntToStr(day), std::make_shared<TApptTimes>());
    c->SetTimes(&incoming);
  }
  c->SetUserColor("ann", vcl::clRed);
  c->SetUserColor("bob", vcl::clBlue);
  Watch watch;
  watch.AllOf(*c->Times());
  watch.AllOf(c->UserColors());
  // Three appointments and two colours. Without this check, an empty watch list would make the
  // later zero meaningless.
  ASSERT_EQ(watch.Alive(), 5);
  const auto logged = driver->Log().size();

  c.reset();

  EXPECT_EQ(watch.Alive(), 0);
  EXPECT_EQ(driver->Log().size(), logged);
  EXPECT_EQ(paintEvents, 0);
  EXPECT_EQ(host.Invalidations, 0);
}

TEST(ControlLifecycle, OwnerDestroysTheControlWithItsRecords) {
  auto owner = std::make_unique<vcl::TComponent>(nullptr);
  // The owner deletes this control, so the test must not, and the pointer is not used after the
  // owner is reset.
  auto* c = new THebdora(owner.get());
  c->SetUserColor("ann", vcl::clRed);
  std::weak_ptr<vcl::TObject> colour = c->UserColors().Objects(0);
  owner.reset();
  EXPECT_TRUE(colour.expired());
}

TEST(ControlLifecycle, WritersRaiseTheControlsOwnPaintEvent) {
  ScopedRecordingDriver driver;
  THebdora c(nullptr);
  c.SetBounds(0, 0, 700, 400);
  int own = 0, base = 0;
  c.SetOnPaint([&](vcl::TObject* sender) {
    EXPECT_EQ(sender, &c);
    ++own;
  });
  // The qualified call reaches the inherited property, which THebdora's own SetOnPaint hides. With
  // a handler on each, the counts show which one a paint raises.
  c.vcl::TPaintBox::SetOnPaint([&](vcl::TObject*) { ++base; });

  c.SetShowAll(true);
  c.SetUser("ann");
  c.SetWeekDate(36526.0);      // stored only
  c.SetApptColor(vcl::clRed);  // deferred: unbound, nothing repaints
  EXPECT_EQ(own, 2);
  EXPECT_EQ(base, 0);
}

// A bound control that counts paints, colour notifications and the host's
// deferred repaints.
class Writers : public ::testing::Test {
 protected:
  void SetUp() override { c.Bind(&host); }
  void TearDown() override { c.Bind(nullptr); }

  // Members are destroyed in reverse order, so the control goes before the host, and the host
  // before the driver it refers to.
  ScopedRecordingDriver driver;
  RecordingHost host{*driver};
  Counting c{nullptr};
};

TEST_F(Writers, ApptColorNotifiesOnlyOnAChange) {
  c.SetApptColor(vcl::clAqua);  // the value it already has
  EXPECT_EQ(c.colorChanges, 0);
  EXPECT_EQ(host.Invalidations, 0);

  c.SetApptColor(vcl::clRed);
  EXPECT_EQ(c.ApptColor(), vcl::clRed);
  EXPECT_EQ(c.colorChanges, 1);
  EXPECT_EQ(host.Invalidations, 1);  // deferred repaint, no direct paint
  EXPECT_EQ(c.paints, 0);

  c.SetApptColor(vcl::clRed);
  c.SetApptColor(vcl::clBlack);
  EXPECT_EQ(c.ApptColor(), vcl::clBlack);
  // Repeating red adds nothing and black is the second change, so three calls after the default
  // give 2.
  EXPECT_EQ(c.colorChanges, 2);
  EXPECT_EQ(host.Invalidations, 2);
  EXPECT_EQ(c.paints, 0);
}

TEST_F(Writers, UserFilterWritersPaintOnEveryCall) {
  c.SetShowAll(true);  // unchanged
  EXPECT_EQ(c.paints, 1);
  c.SetShowAll(false);
  c.SetShowAll(false);
  EXPECT_FALSE(c.ShowAllUsers());
  // One paint from the unchanged true and two from the pair of false calls: there is no equality
  // check as in SetApptColor.
  EXPECT_EQ(c.paints, 3);

  c.SetUser("");  // unchanged
  c.SetUser("Ann");
  c.SetUser("Ann");
  EXPECT_EQ(c.ShowUser(), "Ann");
  EXPECT_EQ(c.paints, 6);
  EXPECT_EQ(host.Invalidations, 0);
  EXPECT_EQ(c.colorChanges, 0);
}

TEST_F(Writers, DirectlyStoredPropertiesPaintNothing) {
  c.SetWeekDate(36526.75);
  // Times are not parsed on assignment, so a bad text raises nothing here.
  c.SetDayStart("not a time");  // stored unchecked
  c.SetDayEnd("");
  c.SetOnPaint([](vcl::TObject*) {});
  c.SetOnOffAppt([](vcl::TObject*) {});
  c.SetOnOverAppt([](vcl::TObject*, Integer&, Integer&, String) {});

  EXPECT_EQ(c.WeekDate(), 36526.75);
  EXPECT_EQ(c.DayStart(), "not a time");
  EXPECT_EQ(c.DayEnd(), "");
  EXPECT_TRUE(c.OnPaint());
  EXPECT_TRUE(c.OnOffAppt());
  EXPECT_TRUE(c.OnOverAppt());
  EXPECT_EQ(c.paints, 0);
  EXPECT_EQ(host.Invalidations, 0);
}

TEST_F(Writers, PaintErrorReachesTheCallerWithTheValueKept) {
  c.failPaint = true;
  EXPECT_THROW(c.SetShowAll(false), vcl::EConvertError);
  // The value is assigned before the paint, so it survives the exception.
  EXPECT_FALSE(c.ShowAllUsers());
  EXPECT_THROW(c.SetUser("bob"), vcl::EConvertError);
  EXPECT_EQ(c.ShowUser(), "bob");
  // Counting increments before it throws, so failed paints are included.
  EXPECT_EQ(c.paints, 2);
}

}  // namespace
}  // namespace hebdora
