// SPDX-License-Identifier: MIT
// WeekView::print: an A4 page laid out for the page at the printer's
// resolution: the date range, every title whole, the hours from the first to
// the last event (at least the working hours), and nothing but vectors.
#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <optional>

#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/WeekView.h"

namespace {

using hebdora::WeekView;

std::optional<QString> RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput());
}

const QDate kMonday(2026, 1, 12);

void Add(QStandardItemModel& model, const QString& title, int day, QTime from, int lastDay,
         QTime to, bool allDay = false) {
  auto* item = new QStandardItem(title);
  item->setData(QDateTime(kMonday.addDays(day), from, QTimeZone::utc()), hebdora::StartRole);
  item->setData(QDateTime(kMonday.addDays(lastDay), to, QTimeZone::utc()), hebdora::EndRole);
  item->setData(allDay, hebdora::AllDayRole);
  item->setData(QStringLiteral("Work"), hebdora::CalendarRole);
  model.appendRow(item);
}

class WeekViewPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three side by side, a short one, one before and one after the working
    // hours, a bar over three days and titles longer than their boxes.
    Add(model, "Architecture review", 0, {9, 0}, 0, {10, 30});
    Add(model, "Budget", 0, {9, 30}, 0, {11, 0});
    Add(model, "Interview with the candidate from Lisbon", 0, {10, 0}, 0, {10, 45});
    Add(model, "Call", 1, {12, 0}, 1, {12, 10});
    Add(model, "Early flight", 2, {5, 40}, 2, {7, 15});
    Add(model, "Late dinner", 3, {20, 0}, 3, {22, 30});
    Add(model, "Trade fair", 2, {0, 0}, 5, {0, 0}, true);
    Add(model, "Offsite", 4, {0, 0}, 5, {0, 0}, true);
    view.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    view.setTimeZone(QTimeZone::utc());
    view.setModel(&model);
    view.resize(700, 500);
    view.setWeek(kMonday);
  }

  // Prints to an A4 PDF at dpi and gives its text, read back by pdftotext.
  QString PrintedText(int dpi, QPageLayout::Orientation orientation = QPageLayout::Portrait) {
    const QString pdf = dir.filePath(QStringLiteral("week-%1.pdf").arg(dpi));
    {
      QPdfWriter writer(pdf);
      writer.setResolution(dpi);
      writer.setPageSize(QPageSize(QPageSize::A4));
      writer.setPageOrientation(orientation);
      writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
      EXPECT_TRUE(view.print(&writer));
    }
    last = pdf;
    const auto text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text) << "pdftotext (poppler-utils) did not run";
    // Ligatures (the "fl" of "flight" is one glyph) as their letters.
    return text.value_or(QString()).normalized(QString::NormalizationForm_KC).simplified();
  }

  QTemporaryDir dir;
  QString last;
  QStandardItemModel model;
  WeekView view;
};

TEST_F(WeekViewPrint, TheA4PageHoldsTheDateRangeEveryTitleAndTheHoursOfTheEvents) {
  for (const int dpi : {72, 300, 1200}) {
    for (const auto orientation : {QPageLayout::Landscape, QPageLayout::Portrait}) {
      const QString text = PrintedText(dpi, orientation);
      const std::string where = std::to_string(dpi) + " dpi, orientation " +
                                std::to_string(int(orientation)) + ":\n" + text.toStdString();
      EXPECT_TRUE(text.contains("Monday, 12 January 2026")) << where;
      EXPECT_TRUE(text.contains("Sunday, 18 January 2026")) << where;
      // Titles may be wrapped over lines, but every word is there, whole;
      // in a column too narrow for a word (three side by side on a portrait
      // page) it is broken, but no letter is lost.
      QString letters = text;
      letters.remove(' ');
      for (int row = 0; row < model.rowCount(); ++row) {
        const QString title = model.item(row)->text();
        if (orientation == QPageLayout::Landscape) {
          for (const QString& word : title.split(' '))
            EXPECT_TRUE(text.contains(word)) << word.toStdString() << " at " << where;
        }
        EXPECT_TRUE(letters.contains(QString(title).remove(' ')))
            << title.toStdString() << " at " << where;
      }
      // From the early flight's hour to the late dinner's end.
      for (const char* label : {"05:00", "08:00", "17:00", "22:00"})
        EXPECT_TRUE(text.contains(label)) << label << " at " << where;
      EXPECT_FALSE(text.contains("04:00")) << where;
      EXPECT_FALSE(text.contains("23:00")) << where;
      EXPECT_TRUE(letters.contains("09:00–10:30")) << where;
    }
  }
  // Vectors stay vectors: no picture of the screen in the file.
  const auto images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), last});
  ASSERT_TRUE(images) << "pdfimages (poppler-utils) did not run";
  EXPECT_EQ(images->split('\n', Qt::SkipEmptyParts).size(), 2) << images->toStdString();
}

TEST_F(WeekViewPrint, NotesBeyondTheFirstPageGoOnOnTheNext) {
  // A hundred and fifty at once: every box too narrow for its text.
  model.clear();
  for (int i = 0; i < 150; ++i)
    Add(model, QStringLiteral("Meeting %1").arg(i), 2, {9, 0}, 2, {10, 0});
  const QString text = PrintedText(300, QPageLayout::Landscape);
  for (int i = 0; i < 150; ++i) {
    const QString title = QStringLiteral("09:00–10:00 Meeting %1").arg(i);
    EXPECT_TRUE(text.contains(title)) << title.toStdString();
  }
  const auto info = RunTool(QStringLiteral("pdfinfo"), {last});
  ASSERT_TRUE(info) << "pdfinfo (poppler-utils) did not run";
  const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(*info);
  ASSERT_TRUE(pages.hasMatch()) << info->toStdString();
  EXPECT_GE(pages.captured(1).toInt(), 2);
}

TEST_F(WeekViewPrint, AnEmptyWeekShowsTheWorkingHoursAndANullDeviceIsRefused) {
  model.clear();
  view.setWorkdayStart(QTime(7, 0));
  view.setWorkdayEnd(QTime(19, 0));
  view.setDays(3);
  const QString text = PrintedText(300);
  EXPECT_TRUE(text.contains("Monday, 12 January 2026")) << text.toStdString();
  EXPECT_TRUE(text.contains("Wednesday, 14 January 2026")) << text.toStdString();
  EXPECT_TRUE(text.contains("07:00") && text.contains("18:00")) << text.toStdString();
  EXPECT_FALSE(text.contains("06:00") || text.contains("20:00")) << text.toStdString();
  EXPECT_FALSE(view.print(nullptr));

  // The calendar's last and first weeks print, or are refused; nothing throws.
  for (const QDate date : {QDate(9999, 12, 31), QDate(1, 1, 1)}) {
    view.setWeek(date);
    QPdfWriter writer(dir.filePath(QStringLiteral("edge.pdf")));
    EXPECT_NO_THROW(view.print(&writer)) << date.toString(Qt::ISODate).toStdString();
  }
}

}  // namespace
