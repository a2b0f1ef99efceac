// The sample week and the appointment file reader shared by the applications.
#include <gtest/gtest.h>

#include <sstream>

#include "SampleWeek.h"
#include "support/RecordingCanvas.h"

namespace {

using hebdora::apps::AppointmentFileError;
using hebdora::apps::ReadAppointments;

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

TEST(AppointmentFile, ReadsFieldsSkippingCommentsAndBlankLines) {
  std::istringstream in(
      "# a comment\n"
      "\n"
      "0\t8:00\t9:00\n"
      "6\t13:30\t14:00\tDentist\tann\tbring card\r\n"
      "  \t \n");
  const auto list = ReadAppointments(in);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Day, 0);
  EXPECT_EQ(list[0].End, "9:00");
  EXPECT_EQ(list[0].Text, "");
  EXPECT_EQ(list[1].Day, 6);
  EXPECT_EQ(list[1].Start, "13:30");
  EXPECT_EQ(list[1].Text, "Dentist");
  EXPECT_EQ(list[1].User, "ann");
  EXPECT_EQ(list[1].Misc, "bring card");
}

TEST(AppointmentFile, BadLinesAreReportedWithTheirNumber) {
  const struct {
    const char* text;
    int line;
  } cases[] = {
      {"7\t8:00\t9:00\n", 1},
      {"-1\t8:00\t9:00\n", 1},
      {"x\t8:00\t9:00\n", 1},
      {"# ok\n1\t8:00\n", 2},
      {"1\t8:00\t9:00\ta\tb\tc\td\n", 1},
      {"1\t8:00\t9:00\n2\t8:7x\t9:00\n", 2},
      {"1\t8:00\t24:00\n", 1},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    try {
      ReadAppointments(in);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const AppointmentFileError& e) {
      EXPECT_EQ(e.Line, c.line) << c.text;
    }
  }
}

}  // namespace
