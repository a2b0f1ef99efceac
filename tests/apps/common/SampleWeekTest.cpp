// SPDX-License-Identifier: MIT
// The sample week the applications show.
#include <gtest/gtest.h>

#include "SampleWeek.h"
#include "support/RecordingCanvas.h"

namespace {

TEST(SampleWeek, LoadsColoursAndAppointmentsWithoutPainting) {
  hebdora::testing::ScopedRecordingDriver driver;
  hebdora::THebdora week(nullptr);
  week.SetBounds(0, 0, 700, 400);
  driver->Log().clear();
  hebdora::apps::LoadSampleWeek(week);
  EXPECT_TRUE(driver->Log().empty()) << "loading painted";

  const auto& sample = hebdora::apps::SampleAppointments();
  ASSERT_EQ(week.Times()->Count(), static_cast<vcl::Integer>(sample.size()));
  for (std::size_t i = 0; i < sample.size(); ++i) {
    const auto& entry = week.Times()->Entries()[i];
    EXPECT_EQ(entry.Text, vcl::IntToStr(sample[i].Day));
    const auto* r = dynamic_cast<const hebdora::TApptTimes*>(entry.Object.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sStart, sample[i].Start);
    EXPECT_EQ(r->sText, sample[i].Text);
    EXPECT_EQ(r->sUser, sample[i].User);
    EXPECT_EQ(r->sMisc, sample[i].Misc);
  }
  EXPECT_EQ(week.UserColors().Count(),
            static_cast<vcl::Integer>(hebdora::apps::SampleUserColors().size()));

  // Loading again replaces the appointments rather than adding to them.
  hebdora::apps::LoadSampleWeek(week);
  EXPECT_EQ(week.Times()->Count(), static_cast<vcl::Integer>(sample.size()));
}

}  // namespace
