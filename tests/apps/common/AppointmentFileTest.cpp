// SPDX-License-Identifier: MIT
// The appointment file reader: fields, comments, bad lines, line bounds, byte-order mark, time
// texts that the control can paint, and writing files the reader reads back.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "AppointmentFile.h"
#include "support/RecordingCanvas.h"

namespace {

using hebdora::apps::Appointment;
using hebdora::apps::AppointmentFileError;
using hebdora::apps::kMaxFileBytes;
using hebdora::apps::kMaxLineBytes;
using hebdora::apps::ReadAppointments;
using hebdora::apps::WriteAppointments;

std::vector<Appointment> Read(const std::string& text) {
  std::istringstream in(text);
  return ReadAppointments(in);
}

// The line number of the error reading text gives, 0 when it reads.
int ErrorLine(const std::string& text, std::string* message = nullptr) {
  try {
    Read(text);
    return 0;
  } catch (const AppointmentFileError& e) {
    if (message != nullptr) *message = e.what();
    return e.Line;
  }
}

TEST(AppointmentFileReader, BoundsTheLengthOfEveryLine) {
  const std::string fits = "1\t8:00\t9:00\t" + std::string(kMaxLineBytes - 12, 'x');
  ASSERT_EQ(fits.size(), kMaxLineBytes);
  const struct {
    std::string text;
    int line;
  } cases[] = {
      {fits + "\n", 0},
      {fits, 0},  // no line end at the end of the file
      {fits + "\r\n", 0},
      {fits + "x\n", 1},
      {fits + "\r", 0},  // the carriage return of a last line without its line feed
      {"# ok\n\n" + fits + "y", 3},
      {"#" + std::string(kMaxLineBytes, '#') + "\n", 1},  // comments too
      {std::string(1 << 20, '\0'), 1},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(ErrorLine(c.text, &message), c.line) << c.text.size() << " bytes";
    if (c.line != 0) {
      EXPECT_EQ(message, "line " + std::to_string(c.line) + ": longer than the limit of " +
                             std::to_string(kMaxLineBytes) + " bytes");
    }
  }
  EXPECT_EQ(Read(fits + "\r\n")[0].Text, std::string(kMaxLineBytes - 12, 'x'));
}

// The whole file is bounded too, comments and line ends counted, so that a
// file of many short lines cannot fill memory.
TEST(AppointmentFileReader, BoundsTheLengthOfTheFile) {
  const std::string comment = "#" + std::string(1022, '-') + "\n";  // 1 KiB
  std::string full;
  for (std::size_t i = 0; i < kMaxFileBytes / comment.size() - 1; ++i) full += comment;
  const std::string last = "6\t9:00\t10:00\tLast";
  full += last + std::string(kMaxFileBytes - full.size() - last.size() - 1, 'x') + "\n";
  ASSERT_EQ(full.size(), kMaxFileBytes);
  const int lines = static_cast<int>(kMaxFileBytes / comment.size());
  EXPECT_EQ(ErrorLine(full), 0);
  std::string message;
  EXPECT_EQ(ErrorLine(full + "\n", &message), lines + 1);
  EXPECT_EQ(message, "line " + std::to_string(lines + 1) +
                         ": the file is longer than the limit of 4194304 bytes");
  EXPECT_EQ(ErrorLine(full.substr(0, full.size() - 1) + "x\n"), lines);
  EXPECT_EQ(ErrorLine(full + "# more"), lines + 1);
}

TEST(AppointmentFileReader, SkipsAByteOrderMarkAtTheStartOnly) {
  const std::string bom = "\xEF\xBB\xBF";
  auto list = Read(bom + "2\t9:00\t10:00\tReview\n");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Day, 2);
  EXPECT_EQ(Read(bom + "# comment\n").size(), 0u);
  EXPECT_EQ(Read(bom).size(), 0u);
  EXPECT_EQ(ErrorLine("2\t9:00\t10:00\n" + bom + "2\t9:00\t10:00\n"), 2);
  // Only one mark is skipped; text behind it keeps any other.
  EXPECT_EQ(ErrorLine(bom + bom + "2\t9:00\t10:00\n"), 1);
  list = Read(bom + "3\t9:00\t10:00\t" + bom + "x\n");
  EXPECT_EQ(list.at(0).Text, bom + "x");
}

TEST(AppointmentFileReader, AcceptsExactlyTheTimesThatTheControlPaints) {
  // The paint letters a box only when its start lies above its end, so each
  // text is painted as a start (to 23:59:59) and as an end (from 0:00): the
  // control can show it when both paints succeed, and the reader must agree.
  const char* texts[] = {
      "9:00",  " 9:00",         "9:00 ",           "\t9:00",   "09:30", "9:00:15",    "9:5",
      "13:00", "3/1/2000 8:00", "12/29/1899 8:00", "3/1/2000", "8:7x",  "",           "9",
      "24:00", "+9:00",         "9:00:60",         "9.00",     "-9:00", "9:00:15.250"};
  hebdora::testing::ScopedRecordingDriver driver;
  const auto paints = [](const std::string& start, const std::string& end) {
    hebdora::THebdora week(nullptr);
    week.SetBounds(0, 0, 700, 400);
    week.SetDayStart("0:00");
    week.SetDayEnd("23:59");
    try {
      week.SetTime(2, start, end, "x", "", "");
      return true;
    } catch (const vcl::Exception&) {
      return false;
    }
  };
  for (const std::string text : texts) {
    const bool shown = paints(text, "23:59:59") && paints("0:00", text);
    EXPECT_EQ(hebdora::apps::IsPaintableTime(text), shown) << "'" << text << "'";
    if (text.find('\t') != std::string::npos) continue;  // a tab would split the field in a file
    EXPECT_EQ(ErrorLine("2\t" + text + "\t23:59:59\n") == 0, shown) << "start '" << text << "'";
    EXPECT_EQ(ErrorLine("2\t0:00\t" + text + "\n") == 0, shown) << "end '" << text << "'";
  }
  std::string message;
  EXPECT_EQ(ErrorLine("# x\n2\t9:00\t3/1/2000 10:00\n", &message), 2);
  EXPECT_EQ(message, "line 2: end '3/1/2000 10:00' is not a time of day such as 9:00 or 13:30");
}

TEST(AppointmentFileWriter, WritesWhatTheReaderReadsBack) {
  const std::vector<Appointment> list = {
      {0, "8:00", "9:00", "", "", ""},
      {6, "13:30", "14:00", "Dentist", "ann", "bring card"},
      {3, "9:00:15", "10:00", "#not a comment", " ", "caf\xC3\xA9"},
      {4, "9:00", "10:00", "a\rb", "c\r", "\rd"},  // a carriage return inside the line stays
      // and so does one that ends it: the line then ends in "\r\n"
      {1, "8:00", "9:00", "", "", "a\r"},
      {5, "0:00", "1:00", std::string(kMaxLineBytes - 16, 'x'), "", "\r\r"},
  };
  std::ostringstream out;
  WriteAppointments(out, list);
  EXPECT_EQ(Read(out.str()), list);
  std::ostringstream again;
  WriteAppointments(again, Read(out.str()));
  EXPECT_EQ(again.str(), out.str());

  const Appointment refused[] = {
      {7, "8:00", "9:00", "", "", ""},
      {1, "8:7x", "9:00", "", "", ""},
      {1, "8:00", "3/1/2000 9:00", "", "", ""},
      {1, "8:00", "9:00", "a\tb", "", ""},
      {1, "8:00", "9:00", "", "a\nb", ""},
      {1, "8:00", "9:00", "", "", "\n"},
      {1, "8:00", "9:00", std::string(kMaxLineBytes, 'x'), "", ""},
  };
  for (const Appointment& a : refused) {
    std::ostringstream o;
    EXPECT_THROW(WriteAppointments(o, {list[1], a}), std::invalid_argument)
        << a.Start << " " << a.Text;
    EXPECT_EQ(o.str(), "");
  }
  // A file the reader would refuse is not written: "0\t8:00\t9:00\t\t\t\n" is 15 bytes.
  std::ostringstream o;
  const std::vector<Appointment> fits(kMaxFileBytes / 15, list[0]);
  WriteAppointments(o, fits);
  EXPECT_EQ(o.str().size(), fits.size() * 15);
  std::vector<Appointment> tooMany(fits.size() + 1, list[0]);
  std::ostringstream none;
  EXPECT_THROW(WriteAppointments(none, tooMany), std::invalid_argument);
  EXPECT_EQ(none.str(), "");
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
