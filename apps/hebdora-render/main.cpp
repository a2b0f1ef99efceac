// SPDX-License-Identifier: MIT
// hebdora-render: paints one week of a THebdora into a PNG file on Qt's
// offscreen platform. Exit codes: 0 written, 1 paint or write failure,
// 2 bad command line.
#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QImageWriter>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CalDavFetch.h"
#include "Options.h"
#include "Output.h"
#include "Palette.h"
#include "Quote.h"
#include "SampleWeek.h"
#include "WeekPicture.h"
#include "hebdora/Hebdora.h"
#include "hebdora/control/DayScale.h"
#include "hebdora/ical/Calendar.h"
#include "hebdora/qt/WeekExport.h"
#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/SysUtils.h"

namespace {

using hebdora::apps::Printable;
using hebdora::apps::Quote;
using hebdora::render::Options;
using hebdora::render::UsageError;

constexpr const char* kProgram = "hebdora-render";
// Messages built from an error's own text are cut at this many bytes.
constexpr std::size_t kMessageLimit = 300;

std::vector<hebdora::apps::Appointment> LoadAppointments(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw UsageError{"--appointments: " + Quote(path) + " is a directory"};
  }
  // A regular file above the limit is refused unread; any other (a pipe, a
  // device) is cut at the limit by the reader.
  if (S_ISREG(st.st_mode) &&
      static_cast<std::uintmax_t>(st.st_size) > hebdora::apps::kMaxFileBytes) {
    throw UsageError{"--appointments: " + Quote(path) + " is " + std::to_string(st.st_size) +
                     " bytes, more than the limit of " +
                     std::to_string(hebdora::apps::kMaxFileBytes)};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError{"--appointments: cannot open " + Quote(path)};
  try {
    return hebdora::apps::ReadAppointments(in);
  } catch (const hebdora::apps::AppointmentFileError& e) {
    throw UsageError{"--appointments: " + Quote(path) + ": " + e.what()};
  }
}

// The calendars of --ics, each file one source. A file of which nothing can
// be read is a bad command line; what a file loads only in part is warned of.
hebdora::ical::CalendarSet LoadCalendars(const Options& options) {
  hebdora::ical::CalendarSet calendars;
  for (const std::string& path : options.ics) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      throw UsageError{"--ics: " + Quote(path) + " is a directory"};
    }
    const std::size_t before = calendars.Problems().size();
    if (!calendars.AddFile(path)) {
      const auto& problem = calendars.Problems().back();
      std::string where = Quote(path);
      if (problem.Line > 0) where += ":" + std::to_string(problem.Line);
      throw UsageError{"--ics: " + where + ": " + Printable(problem.Message, kMessageLimit)};
    }
    for (std::size_t i = before; i < calendars.Problems().size(); ++i) {
      const auto& problem = calendars.Problems()[i];
      std::cerr << kProgram << ": warning: " << Quote(path);
      if (problem.Line > 0) std::cerr << ':' << problem.Line;
      std::cerr << ": " << Printable(problem.Message, kMessageLimit) << '\n';
    }
  }
  return calendars;
}

// One resource of a --caldav account as one more calendar, named after
// its calendar; what it could not take is warned of.
void AddResource(hebdora::ical::CalendarSet& calendars,
                 const hebdora::render::FetchedResource& resource) {
  const std::size_t before = calendars.Problems().size();
  calendars.AddText(
      std::string_view(resource.text.constData(), static_cast<std::size_t>(resource.text.size())),
      resource.calendar);
  for (std::size_t i = before; i < calendars.Problems().size(); ++i)
    std::cerr << kProgram
              << ": warning: " << Printable(calendars.Problems()[i].Text(), kMessageLimit) << '\n';
}

std::optional<vcl::TDateTime> TimeOfDay(const std::string& text) {
  try {
    return hebdora::scale::TimeOfDay(text);
  } catch (const vcl::Exception&) {
    return std::nullopt;
  }
}

// The day span the control paints with, when both texts are times.
std::optional<vcl::Integer> DaySpan(const Options& options) {
  const auto s = TimeOfDay(options.dayStart);
  const auto e = TimeOfDay(options.dayEnd);
  if (!s || !e) return std::nullopt;
  return hebdora::scale::DaySpan(*s, *e);
}

// Names the option behind a failed paint where one can be told.
std::string DescribePaintError(const Options& options, const std::exception& error) {
  constexpr const char* kTimeHint = " is not a valid time (a time of day such as 8:00)";
  if (!TimeOfDay(options.dayStart)) return "--day-start: " + Quote(options.dayStart) + kTimeHint;
  if (!TimeOfDay(options.dayEnd)) return "--day-end: " + Quote(options.dayEnd) + kTimeHint;
  if (DaySpan(options) == 0) {
    return "--day-start/--day-end: the day span is zero: from " + Quote(options.dayStart) + " to " +
           Quote(options.dayEnd) + " there is no whole minute to scale the day by";
  }
  return "paint failed: " + Printable(error.what(), kMessageLimit);
}

// A day that ends before it starts paints, but shows no hours and no boxes.
void WarnAboutTheDay(const Options& options) {
  const auto span = DaySpan(options);
  if (span && *span < 0) {
    std::cerr << kProgram << ": warning: --day-end " << Quote(options.dayEnd)
              << " is before --day-start " << Quote(options.dayStart)
              << ": the day span is negative, so no hours or appointments are shown\n";
  }
}

std::optional<QByteArray> EncodePng(const QImage& image, std::string& error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) {
    error = writer.errorString().toStdString();
    return std::nullopt;
  }
  return bytes;
}

enum class Format { Png, Pdf, Svg };

// The output format by the extension of --out, in any case; PNG for
// everything else, standard output included.
Format FormatOf(const std::string& out) {
  const QString name = QString::fromStdString(out);
  if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) return Format::Pdf;
  if (name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) return Format::Svg;
  return Format::Png;
}

// Qt's own diagnostics: notes about the environment of a headless run (such as
// a missing runtime directory) are dropped, real warnings keep one line each.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (message.startsWith(QLatin1String("QStandardPaths:"))) return;
  std::cerr << kProgram << ": Qt: " << Printable(message.toStdString(), kMessageLimit) << '\n';
}

// Writes the finished picture where --out says and prints its path.
int WritePicture(const Options& options, const std::optional<QByteArray>& bytes,
                 const std::string& error) {
  if (!bytes) {
    std::cerr << kProgram << ": cannot encode the picture: " << error << '\n';
    return 1;
  }
  if (const auto failed = hebdora::render::WriteOutput(
          options.out,
          std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())))) {
    std::cerr << kProgram << ": cannot write " << Quote(options.out) << ": "
              << Printable(*failed, kMessageLimit) << '\n';
    return 1;
  }
  if (options.out != "-") std::cout << Printable(options.out, std::string::npos) << '\n';
  return 0;
}

// The week view draws through QWidget, so it runs on a QApplication; the
// classic control keeps the QGuiApplication its pictures were made on.
int RenderWeek(const Options& options, int& qtArgc, char** qtArgv) {
  if (options.scale != 1 && FormatOf(options.out) != Format::Png) {
    throw UsageError{
        "--scale: a PDF or SVG is drawn as vectors, sharp at any size; --scale is "
        "for PNG output"};
  }
  QApplication app(qtArgc, qtArgv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  if (options.darkPalette) QApplication::setPalette(hebdora::apps::DarkPalette());
  std::string error;
  const std::optional<QByteArray> bytes = hebdora::render::RenderWeekView(options, error);
  return WritePicture(options, bytes, error);
}

int Render(const Options& options, char* program) {
  qInstallMessageHandler(QtMessage);
  // The offscreen platform needs no display; an explicit choice is respected.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt sees only the program name: the arguments are ours, and a value such
  // as a user named "-platform" must not be read as one of Qt's options.
  int qtArgc = 1;
  char* qtArgv[] = {program, nullptr};
  if (options.view == Options::View::Week) return RenderWeek(options, qtArgc, qtArgv);
  QGuiApplication app(qtArgc, qtArgv);
  QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  if (options.darkPalette) QGuiApplication::setPalette(hebdora::apps::DarkPalette());
  const bool dark = hebdora::apps::IsDarkPalette(QGuiApplication::palette());

  std::vector<hebdora::apps::Appointment> appointments;
  if (options.appointments) appointments = LoadAppointments(*options.appointments);
  hebdora::ical::CalendarSet calendars;
  if (!options.ics.empty()) calendars = LoadCalendars(options);
  if (!options.caldav.empty()) {
    // The control shows Sunday to Saturday.
    const vcl::TDateTime when = options.week.value_or(vcl::Now());
    vcl::Word y = 0, m = 0, d = 0;
    vcl::DecodeDate(when - (vcl::DayOfWeek(when) - 1), y, m, d);
    for (const auto& resource : hebdora::render::FetchCalDav(options, QDate(y, m, d), 7))
      AddResource(calendars, resource);
  }
  const bool fromCalendars = !options.ics.empty() || !options.caldav.empty();

  const Format format = FormatOf(options.out);
  if (options.scale != 1 && format != Format::Png) {
    throw UsageError{
        "--scale: a PDF or SVG is drawn as vectors, sharp at any size; --scale is "
        "for PNG output"};
  }

  // Bitmaps take their surface from the driver installed when they are made,
  // so the driver comes before the control.
  auto driver = std::make_shared<vclqt::QtGraphicsDriver>();
  driver->setDevicePixelRatio(options.scale);
  vcl::SetGraphicsDriver(driver);
  vclqt::QtImageHost host;  // declared first: the control unbinds before the host goes
  host.screen().SetDevicePixelRatio(options.scale);
  hebdora::THebdora week(nullptr);
  week.Font().Name = "DejaVu Sans";
  // The rules in the palette's text colour, as the widget draws them.
  week.Canvas().Pen().Color = vcl::clWindowText;
  week.SetBounds(0, 0, options.width, options.height);
  if (options.week) week.SetWeekDate(*options.week);
  if (fromCalendars) {
    // Filled below, once the control is bound and its hours are set.
  } else if (options.appointments) {
    hebdora::apps::SetAppointments(week, appointments);
    for (const auto& c : hebdora::apps::SampleUserColors(dark)) week.SetUserColor(c.User, c.Color);
    week.SetApptColor(hebdora::apps::SampleApptColor(dark));
  } else {
    hebdora::apps::LoadSampleWeek(week, dark);
  }
  host.bind(week);

  try {
    if (fromCalendars) {
      // All-day events span the shown hours, so these come first.
      week.SetDayStart(options.dayStart);
      week.SetDayEnd(options.dayEnd);
      hebdora::ical::FillOptions fill;
      fill.Zone = options.zone.value_or(std::string());
      fill.DarkPalette = dark;
      hebdora::ical::FillResult filled;
      try {
        filled = calendars.FillWeek(week, options.week.value_or(vcl::Now()), fill);
      } catch (const hebdora::ical::Error& e) {
        throw UsageError{"--zone: " + Printable(e.what(), kMessageLimit)};
      }
      // Nothing is left out without a word.
      for (const hebdora::ical::SeriesCut& cut : filled.Cuts)
        std::cerr << kProgram << ": "
                  << Printable(cut.Text(fill.MaxOccurrencesPerEvent), kMessageLimit) << '\n';
      if (filled.LeftOut > 0)
        std::cerr << kProgram << ": " << filled.LeftOut << " appointments beyond the limit of "
                  << fill.MaxAppointments << " are not shown\n";
    }
    if (options.user) {
      week.SetShowAll(false);
      week.SetUser(*options.user);  // both writers paint; the final paint follows below
    }
    week.SetDayStart(options.dayStart);
    week.SetDayEnd(options.dayEnd);
    week.PaintControl();
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << DescribePaintError(options, e) << '\n';
    return 1;
  }
  WarnAboutTheDay(options);

  if (options.exportIcs) {
    const auto exported = hebdora::ical::ExportWeek(week, week.WeekDate());
    for (const std::string& skipped : exported.Skipped)
      std::cerr << kProgram << ": warning: not exported: " << Printable(skipped, kMessageLimit)
                << '\n';
    if (const auto failed = hebdora::render::WriteOutput(*options.exportIcs, exported.Text)) {
      std::cerr << kProgram << ": cannot write " << Quote(*options.exportIcs) << ": "
                << Printable(*failed, kMessageLimit) << '\n';
      return 1;
    }
    if (*options.exportIcs != "-")
      std::cout << Printable(*options.exportIcs, std::string::npos) << '\n';
    if (!options.outGiven) return 0;
  }

  std::string error;
  std::optional<QByteArray> bytes;
  switch (format) {
    case Format::Png:
      bytes = EncodePng(host.image(), error);
      break;
    case Format::Pdf:
    case Format::Svg:
      try {
        const QString title = QStringLiteral("Hebdora week");
        bytes = format == Format::Pdf ? hebdora::WeekToPdf(week, QGuiApplication::palette(), title)
                                      : hebdora::WeekToSvg(week, QGuiApplication::palette(), title);
      } catch (const std::exception& e) {
        error = Printable(e.what(), kMessageLimit);
      }
      break;
  }
  return WritePicture(options, bytes, error);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away is a write error to report, not a signal to die of.
  std::signal(SIGPIPE, SIG_IGN);
  Options options;
  try {
    options = hebdora::render::ParseArguments(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << kProgram << ": " << e.message << '\n';
    return 2;
  }
  if (options.help) {
    std::cout << hebdora::render::UsageText();
    return 0;
  }
  try {
    char fallbackName[] = "hebdora-render";  // for a start with no argv[0]
    return Render(options, argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName);
  } catch (const UsageError& e) {
    std::cerr << kProgram << ": " << e.message << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << Printable(e.what(), kMessageLimit) << '\n';
    return 1;
  }
}
