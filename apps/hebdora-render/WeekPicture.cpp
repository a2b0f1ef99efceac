// SPDX-License-Identifier: MIT
#include "WeekPicture.h"

#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QTimeZone>
#include <cmath>
#include <iostream>

#include "CalDavFetch.h"
#include "Quote.h"
#include "SampleCalendars.h"
#include "hebdora/qt/CalendarModel.h"
#include "hebdora/qt/WeekView.h"
#include "vcl50/SysUtils.h"

namespace hebdora::render {

namespace {

using apps::Printable;
using apps::Quote;

constexpr const char* kProgram = "hebdora-render";
constexpr std::size_t kMessageLimit = 300;

// The locale of --locale: Qt falls back to "C" for a name it does not know.
QLocale LocaleOf(const std::string& name) {
  const QLocale locale(QString::fromStdString(name));
  if (locale.language() == QLocale::C && name != "C" && name != "POSIX")
    throw UsageError{"--locale: " + Quote(name) + " is not a locale Qt knows (try de_DE or en_US)"};
  return locale;
}

// Warns of the problems a load reported from before on.
void WarnOfProblems(const CalendarModel& model, std::size_t before) {
  const auto& problems = model.calendars().Problems();
  for (std::size_t i = before; i < problems.size(); ++i) {
    const auto& problem = problems[i];
    std::cerr << kProgram << ": warning: " << Quote(problem.File);
    if (problem.Line > 0) std::cerr << ':' << problem.Line;
    std::cerr << ": " << Printable(problem.Message, kMessageLimit) << '\n';
  }
}

void LoadCalendars(const Options& options, CalendarModel& model) {
  if (!options.caldav.empty()) {
    // The shown days' resources (and a margin of as many days on each side).
    for (const FetchedResource& resource : FetchCalDav(options, model.first(), model.days())) {
      const std::size_t before = model.calendars().Problems().size();
      model.addText(resource.text, QString::fromStdString(resource.calendar));
      WarnOfProblems(model, before);
    }
  }
  if (options.ics.empty() && options.caldav.empty()) {
    for (const auto& sample : apps::SampleCalendars()) {
      model.addText(
          QByteArray(sample.text.data(), static_cast<qsizetype>(sample.text.size())),
          QString::fromUtf8(sample.name.data(), static_cast<qsizetype>(sample.name.size())));
    }
    return;
  }
  for (const std::string& path : options.ics) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      throw UsageError{"--ics: " + Quote(path) + " is a directory"};
    const std::size_t before = model.calendars().Problems().size();
    if (!model.addFile(QString::fromStdString(path))) {
      const auto& problem = model.calendars().Problems().back();
      std::string where = Quote(path);
      if (problem.Line > 0) where += ":" + std::to_string(problem.Line);
      throw UsageError{"--ics: " + where + ": " + Printable(problem.Message, kMessageLimit)};
    }
    WarnOfProblems(model, before);
  }
}

QDate DateOf(vcl::TDateTime day) {
  vcl::Word y = 0, m = 0, d = 0;
  vcl::DecodeDate(day, y, m, d);
  return QDate(y, m, d);
}

std::optional<QByteArray> Png(WeekView& view, double scale, std::string& error) {
  QImage image(QSize(std::lround(view.width() * scale), std::lround(view.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(view.palette().color(QPalette::Window));
  view.render(&image);
  image.setDevicePixelRatio(1);
  const int dotsPerMetre = static_cast<int>(std::lround(96 * scale / 0.0254));
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
    error = writer.errorString().toStdString();
    return std::nullopt;
  }
  return bytes;
}

QByteArray Pdf(WeekView& view, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Hebdora"));
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QSizeF(view.width() * 72.0 / 96.0, view.height() * 72.0 / 96.0),
                                 QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    view.render(&painter);
  }
  return bytes;
}

QPageSize::PageSizeId PageSizeOf(const std::string& name) {
  if (name == "A3") return QPageSize::A3;
  if (name == "A5") return QPageSize::A5;
  if (name == "Letter") return QPageSize::Letter;
  if (name == "Legal") return QPageSize::Legal;
  return QPageSize::A4;
}

// The week laid out for a printed page (WeekView::print), not the picture.
std::optional<QByteArray> Page(WeekView& view, const Options& options, const QString& title,
                               std::string& error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  bool printed = false;
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Hebdora"));
    writer.setResolution(300);
    writer.setPageSize(QPageSize(PageSizeOf(*options.page)));
    writer.setPageOrientation(options.portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printed = view.print(&writer);
  }
  if (!printed) {
    error = "the page could not be printed";
    return std::nullopt;
  }
  return bytes;
}

QByteArray Svg(WeekView& view, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setTitle(title);
    generator.setResolution(96);
    generator.setSize(view.size());
    generator.setViewBox(QRect(QPoint(), view.size()));
    QPainter painter(&generator);
    view.render(&painter);
  }
  return bytes;
}

}  // namespace

std::optional<QByteArray> RenderWeekView(const Options& options, std::string& error) {
  WeekView view;
  if (options.locale) {
    const QLocale locale = LocaleOf(*options.locale);
    view.setLocale(locale);
    view.setLayoutDirection(locale.textDirection());
  }
  if (options.zone) {
    const QTimeZone zone(QByteArray::fromStdString(*options.zone));
    if (!zone.isValid())
      throw UsageError{"--zone: " + Quote(*options.zone) +
                       " is not a time zone (an IANA name such as Europe/Berlin)"};
    view.setTimeZone(zone);
  }
  view.setShowWeekNumbers(true);
  // A picture: nothing to scroll with.
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setDays(options.days);
  view.setWeek(options.week ? DateOf(*options.week) : QDate::currentDate());

  CalendarModel model;
  model.follow(&view);
  if (options.zone && model.timeZone() != view.timeZone())
    throw UsageError{"--zone: " + Quote(*options.zone) +
                     " is not a zone the calendars can be shown in"};
  LoadCalendars(options, model);
  for (const ical::SeriesCut& cut : model.cuts())
    std::cerr << kProgram << ": "
              << Printable(cut.Text(model.options().MaxOccurrencesPerEvent), kMessageLimit) << '\n';
  if (model.leftOut() > 0)
    std::cerr << kProgram << ": " << model.leftOut() << " events beyond the limit of "
              << model.options().MaxEvents << " are not shown\n";
  view.setModel(&model);

  const int width = options.given.count("--size") ? options.width : 1000;
  const int height = options.given.count("--size") ? options.height : 700;
  view.resize(width, height);
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.show();
  QCoreApplication::processEvents();
  if (options.hours) {
    // The grid's height (a page of its scroll bar, as in every Qt scroll
    // area) over the minutes asked for; the header stays above it.
    const auto [from, to] = *options.hours;
    const int grid = view.verticalScrollBar()->pageStep();
    view.setHourHeight(static_cast<int>(std::floor(grid * 60.0 / (to - from))));
    view.setScrollTime(QTime(from / 60, from % 60));
  } else {
    const int minute = options.scrollMinute.value_or(8 * 60);
    view.setScrollTime(QTime(minute / 60, minute % 60));
  }
  QCoreApplication::processEvents();

  const QString title = QStringLiteral("Hebdora week");
  const QString out = QString::fromStdString(options.out);
  if (options.page) return Page(view, options, title, error);
  if (out.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) return Pdf(view, title);
  if (out.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) return Svg(view, title);
  return Png(view, options.scale, error);
}

}  // namespace hebdora::render
