// SPDX-License-Identifier: MIT
// The appointment and user-colour store: order, day keys, fields and the
// ownership of records shared with a caller's list.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "ControlTesting.h"
#include "hebdora/Hebdora.h"

namespace hebdora {
namespace {

using control_test::Counting;

// Drives the appointment and colour lists of one control through its writers and reads them back
// through Times() and UserColors(). The fixture builds a fresh Counting control for each test, and
// tests that need setup calls reset its paint count just before the step they measure. That count
// tells the writers apart: ClearTimes and an accepted SetTime paint once, SetTimes and
// SetUserColor not at all. Ownership shows in weak_ptr and use_count, since the lists hold records
// by shared_ptr. This helper yields null both for an entry without an object and for one of
// another type.
std::shared_ptr<TApptTimes> ApptAt(const THebdora& c, Integer i) {
  return std::dynamic_pointer_cast<TApptTimes>(c.Times()->Objects(i));
}

class Store : public ::testing::Test {
 protected:
  Counting c{nullptr};
};

TEST_F(Store, SetTimeIgnoresDaysOutsideTheWeek) {
  // -1 and 7 are the nearest values outside 0 to 6; the two extremes would upset a check that did
  // arithmetic on the day before comparing it.
  for (Integer day : {-1, 7, INT_MIN, INT_MAX}) {
    c.SetTime(day, "9:00", "10:00", "x", "ann", "m");
    EXPECT_EQ(c.Times()->Count(), 0) << day;
  }
  EXPECT_EQ(c.paints, 0);
}

TEST_F(Store, SetTimeAppendsUnderTheDayKeyInCallOrder) {
  // The days are neither sorted nor unique, so a list that sorted its entries or dropped
  // duplicates would fail: day 3 must come back at indexes 0 and 2.
  for (Integer day : {3, 1, 3, 0, 6}) c.SetTime(day, "9:00", "10:00", "same", "ann", "m");

  ASSERT_EQ(c.Times()->Count(), 5);
  const char* keys[] = {"3", "1", "3", "0", "6"};
  for (Integer i = 0; i < 5; ++i) {
    EXPECT_EQ(c.Times()->Strings(i), keys[i]);
    EXPECT_NE(ApptAt(c, i), nullptr);
  }
  // Identical appointments are distinct records.
  EXPECT_NE(c.Times()->Objects(0), c.Times()->Objects(2));
  EXPECT_EQ(c.paints, 5);
}

TEST_F(Store, SetTimeStoresEachTextInItsField) {
  c.SetTime(2, "9:00", "10:30", "Review", "ann", "ref 17");
  ASSERT_EQ(c.Times()->Count(), 1);
  EXPECT_EQ(c.Times()->Strings(0), "2");
  const auto a = ApptAt(c, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->sStart, "9:00");
  EXPECT_EQ(a->sEnd, "10:30");
  EXPECT_EQ(a->sText, "Review");
  EXPECT_EQ(a->sUser, "ann");
  EXPECT_EQ(a->sMisc, "ref 17");
  // Both extents stay zero because the counting Paint lays nothing out.
  EXPECT_EQ(a->iTop, 0);
  EXPECT_EQ(a->iBottom, 0);
}

TEST_F(Store, SetTimeKeepsTheAppointmentWhenThePaintFails) {
  c.failPaint = true;
  // The record is added before the paint runs and is not rolled back, so the exception leaves the
  // bad text in the list.
  EXPECT_THROW(c.SetTime(4, "bad", "10:00", "x", "ann", ""), vcl::EConvertError);
  ASSERT_EQ(c.Times()->Count(), 1);
  EXPECT_EQ(ApptAt(c, 0)->sStart, "bad");
}

TEST_F(Store, ClearTimesReleasesEveryRecordAndPaintsOnce) {
  c.ClearTimes();  // empty list: still one paint
  EXPECT_EQ(c.paints, 1);

  c.SetTime(1, "9:00", "10:00", "a", "ann", "");
  c.SetTime(5, "9:00", "10:00", "b", "bob", "");
  std::weak_ptr<vcl::TObject> first = c.Times()->Objects(0);
  std::weak_ptr<vcl::TObject> second = c.Times()->Objects(1);
  // The first clear and the two SetTime calls have brought the count to 3.
  c.paints = 0;

  c.ClearTimes();
  EXPECT_EQ(c.Times()->Count(), 0);
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(second.expired());
  EXPECT_EQ(c.paints, 1);
}

TEST_F(Store, SetTimesSharesTheSourceEntriesWithoutPainting) {
  c.SetTime(0, "8:00", "9:00", "own", "ann", "");
  std::weak_ptr<vcl::TObject> own = c.Times()->Objects(0);
  c.paints = 0;

  vcl::TStringList source;
  source.AddObject("4", std::make_shared<TApptTimes>());
  source.AddObject("2", std::make_shared<TApptTimes>());
  source.AddObject("4", std::make_shared<TApptTimes>());
  c.SetTimes(&source);

  ASSERT_EQ(c.Times()->Count(), 3);
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(c.Times()->Strings(i), source.Strings(i));
    // Comparing shared_ptr values compares addresses, so an equal copy would fail here.
    EXPECT_EQ(c.Times()->Objects(i), source.Objects(i));  // the same record, not a copy
  }
  EXPECT_TRUE(own.expired());  // nobody else held the control's own record
  EXPECT_EQ(source.Count(), 3);
  EXPECT_EQ(c.paints, 0);
}

TEST_F(Store, SharedRecordOutlivesClearTimesForTheCaller) {
  vcl::TStringList source;
  auto record = std::make_shared<TApptTimes>();
  record->sText = "kept";
  source.AddObject("3", record);
  c.SetTimes(&source);
  ASSERT_EQ(record.use_count(), 3);  // here, source and the control

  c.ClearTimes();
  EXPECT_EQ(c.Times()->Count(), 0);
  // Clearing drops the control's reference and no other, so the count falls from 3 to 2.
  EXPECT_EQ(record.use_count(), 2);
  EXPECT_EQ(std::dynamic_pointer_cast<TApptTimes>(source.Objects(0))->sText, "kept");
}

TEST_F(Store, RecordsTakenInLiveUntilTheControlLetsGo) {
  std::weak_ptr<vcl::TObject> taken;
  {
    vcl::TStringList source;
    source.AddObject("6", std::make_shared<TApptTimes>());
    taken = source.Objects(0);
    c.SetTimes(&source);
  }
  ASSERT_FALSE(taken.expired());
  // The shared_ptr from lock() is a temporary that dies with this statement, so it cannot keep the
  // record alive past ClearTimes.
  EXPECT_EQ(c.Times()->Objects(0), taken.lock());
  c.ClearTimes();
  EXPECT_TRUE(taken.expired());
}

TEST_F(Store, SetTimesWithItsOwnListChangesNothing) {
  c.SetTime(2, "9:00", "10:00", "a", "ann", "");
  c.SetTime(3, "9:00", "10:00", "b", "ann", "");
  const auto first = c.Times()->Objects(0);
  c.paints = 0;

  // Source and target are the same list here; clearing the target before reading the source would
  // lose both entries.
  c.SetTimes(c.Times());
  ASSERT_EQ(c.Times()->Count(), 2);
  EXPECT_EQ(c.Times()->Objects(0), first);
  EXPECT_EQ(c.Times()->Strings(1), "3");
  EXPECT_EQ(c.paints, 0);
}

TEST_F(Store, SetTimesWithNoListEmptiesIt) {
  c.SetTime(2, "9:00", "10:00", "a", "ann", "");
  std::weak_ptr<vcl::TObject> record = c.Times()->Objects(0);
  c.paints = 0;

  // Null acts as an empty list, and unlike ClearTimes this route does not paint.
  c.SetTimes(nullptr);
  EXPECT_EQ(c.Times()->Count(), 0);
  EXPECT_TRUE(record.expired());
  EXPECT_EQ(c.paints, 0);
}

TEST_F(Store, EntriesWithoutAnAppointmentRecordAreKeptAndClearedSafely) {
  vcl::TStringList source;
  source.Add("4");                                        // a bare text, as a stored form gives
  source.AddObject("5", std::make_shared<TUserColor>());  // an object of another type
  source.AddObject("1", std::make_shared<TApptTimes>());
  c.SetTimes(&source);

  ASSERT_EQ(c.Times()->Count(), 3);
  EXPECT_EQ(c.Times()->Objects(0), nullptr);
  // Entry 1 does hold an object; the null comes from the failed cast to TApptTimes.
  EXPECT_EQ(ApptAt(c, 1), nullptr);
  EXPECT_NE(ApptAt(c, 2), nullptr);

  c.ClearTimes();
  EXPECT_EQ(c.Times()->Count(), 0);
  EXPECT_EQ(c.paints, 1);
}

TEST_F(Store, TimesIsTheControlsOwnList) {
  // Adding through the pointer changes the live list but bypasses SetTime, so no paint follows.
  c.Times()->AddObject("2", std::make_shared<TApptTimes>());
  EXPECT_EQ(c.Times()->Count(), 1);
  EXPECT_EQ(c.paints, 0);
}

TEST_F(Store, UserColoursAppendInOrderWithoutPainting) {
  c.SetUserColor("ann", vcl::clRed);
  // Names differing only in case are not merged: both entries stay, and a lookup by name reaches
  // the earlier one.
  c.SetUserColor("Ann", vcl::clBlue);
  c.SetUserColor("", vcl::clBlack);

  const auto& colours = c.UserColors();
  ASSERT_EQ(colours.Count(), 3);
  const struct {
    const char* name;
    TColor color;
  } expected[] = {{"ann", vcl::clRed}, {"Ann", vcl::clBlue}, {"", vcl::clBlack}};
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(colours.Strings(i), expected[i].name);
    const auto rec = std::dynamic_pointer_cast<TUserColor>(colours.Objects(i));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Color, expected[i].color);
  }
  // The painter's lookup finds the first entry of a name in any letter case.
  EXPECT_EQ(colours.IndexOf("ANN"), 0);
  EXPECT_EQ(c.paints, 0);
}

}  // namespace
}  // namespace hebdora
