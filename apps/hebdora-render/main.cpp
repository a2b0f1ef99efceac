// hebdora-render: paints one week of a THebdora into a PNG file on Qt's
// offscreen platform. Exit codes: 0 written, 1 paint or write failure,
// 2 bad command line.
#include <QFont>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "SampleWeek.h"
#include "hebdora/Hebdora.h"
#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/SysUtils.h"

namespace {

constexpr const char* kProgram = "hebdora-render";
constexpr int kMaxSide = 10000;

const char* const kUsage =
    "Usage: hebdora-render [options]\n"
    "Renders one week of the Hebdora week calendar to a PNG file and prints its path.\n"
    "\n"
    "  --week YYYY-MM-DD     a date in the week to show (default: today)\n"
    "  --size WxH            picture size in pixels, 1 to 10000 each (default: 700x400)\n"
    "  --day-start TEXT      first hour of the day, such as 8:00 (default: 8:00)\n"
    "  --day-end TEXT        last hour of the day, such as 17:00 (default: 17:00)\n"
    "  --user NAME           show only the appointments of NAME (exact, case-sensitive)\n"
    "  --appointments FILE   appointments to show instead of the sample week: one per line,\n"
    "                        day (0 = Sunday ... 6 = Saturday), start, end, text, user, misc,\n"
    "                        separated by tabs; blank lines and lines starting with # skipped;\n"
    "                        the sample users keep their colours\n"
    "  --out FILE            the PNG to write (default: week.png)\n"
    "  --help                this text\n";

struct Options {
  std::optional<vcl::TDateTime> week;
  int width = 700;
  int height = 400;
  std::string dayStart = "8:00";
  std::string dayEnd = "17:00";
  std::optional<std::string> user;
  std::optional<std::string> appointments;
  std::string out = "week.png";
  bool help = false;
};

struct UsageError {
  std::string message;
};

// Whole decimal number within [lo, hi], nothing else.
std::optional<int> ParseBounded(std::string_view text, int lo, int hi) {
  int value = 0;
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < lo || value > hi) return std::nullopt;
  return value;
}

vcl::TDateTime ParseWeek(const std::string& text) {
  const UsageError bad{"--week: '" + text + "' is not a date of the form YYYY-MM-DD"};
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw bad;
  const auto year = ParseBounded(std::string_view(text).substr(0, 4), 1, 9999);
  const auto month = ParseBounded(std::string_view(text).substr(5, 2), 1, 12);
  const auto day = ParseBounded(std::string_view(text).substr(8, 2), 1, 31);
  if (!year || !month || !day) throw bad;
  try {
    return vcl::EncodeDate(static_cast<vcl::Word>(*year), static_cast<vcl::Word>(*month),
                           static_cast<vcl::Word>(*day));
  } catch (const vcl::Exception&) {
    throw UsageError{"--week: '" + text + "' is not a valid date"};
  }
}

void ParseSize(const std::string& text, Options& options) {
  const auto x = text.find('x');
  const UsageError bad{"--size: '" + text + "' is not WxH with each side from 1 to 10000"};
  if (x == std::string::npos) throw bad;
  const auto w = ParseBounded(std::string_view(text).substr(0, x), 1, kMaxSide);
  const auto h = ParseBounded(std::string_view(text).substr(x + 1), 1, kMaxSide);
  if (!w || !h) throw bad;
  options.width = *w;
  options.height = *h;
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    static const std::vector<std::string> valued = {"--week", "--size", "--day-start",
                                                   "--day-end", "--user", "--appointments",
                                                   "--out"};
    std::string name = arg;
    std::optional<std::string> value;
    if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    bool known = false;
    for (const auto& v : valued) known = known || v == name;
    if (!known) throw UsageError{"unknown option '" + arg + "' (see --help)"};
    if (!value) {
      if (i + 1 >= argc) throw UsageError{name + ": missing value"};
      value = argv[++i];
    }
    if (name == "--week") {
      options.week = ParseWeek(*value);
    } else if (name == "--size") {
      ParseSize(*value, options);
    } else if (name == "--day-start") {
      options.dayStart = *value;
    } else if (name == "--day-end") {
      options.dayEnd = *value;
    } else if (name == "--user") {
      options.user = *value;
    } else if (name == "--appointments") {
      options.appointments = *value;
    } else if (name == "--out") {
      if (value->empty()) throw UsageError{"--out: missing value"};
      options.out = *value;
    }
  }
  return options;
}

std::vector<hebdora::apps::Appointment> LoadAppointments(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw UsageError{"--appointments: cannot open '" + path + "'"};
  try {
    return hebdora::apps::ReadAppointments(in);
  } catch (const hebdora::apps::AppointmentFileError& e) {
    throw UsageError{"--appointments: " + path + ": " + e.what()};
  }
}

bool ReadsAsTime(const std::string& text) {
  try {
    vcl::StrToDateTime(text);
    return true;
  } catch (const vcl::Exception&) {
    return false;
  }
}

// Names the option behind a failed paint where one can be told.
std::string DescribePaintError(const Options& options, const std::exception& error) {
  if (!ReadsAsTime(options.dayStart)) return std::string("--day-start: ") + error.what();
  if (!ReadsAsTime(options.dayEnd)) return std::string("--day-end: ") + error.what();
  if (dynamic_cast<const vcl::EMathError*>(&error) != nullptr) {
    return "--day-start/--day-end: no minutes from '" + options.dayStart + "' to '" +
           options.dayEnd + "' to scale the day by: " + error.what();
  }
  return std::string("paint failed: ") + error.what();
}

// Writes the picture atomically: a failed write leaves no file behind.
bool WritePng(const QImage& image, const std::string& path, std::string& error) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString().toStdString();
    return false;
  }
  QImageWriter writer(&file, "png");
  if (!writer.write(image)) {
    error = writer.errorString().toStdString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    error = file.errorString().toStdString();
    return false;
  }
  return true;
}

// Qt's own diagnostics: notes about the environment of a headless run (such as
// a missing runtime directory) are dropped, real warnings keep one line each.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (message.startsWith(QLatin1String("QStandardPaths:"))) return;
  std::cerr << kProgram << ": Qt: " << message.toStdString() << '\n';
}

int Render(const Options& options, char* program) {
  qInstallMessageHandler(QtMessage);
  // The offscreen platform needs no display; an explicit choice is respected.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt sees only the program name: the arguments are ours, and a value such
  // as a user named "-platform" must not be read as one of Qt's options.
  int qtArgc = 1;
  char* qtArgv[] = {program, nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));

  std::vector<hebdora::apps::Appointment> appointments;
  if (options.appointments) appointments = LoadAppointments(*options.appointments);

  // Bitmaps take their surface from the driver installed when they are made,
  // so the driver comes before the control.
  vcl::SetGraphicsDriver(std::make_shared<vclqt::QtGraphicsDriver>());
  vclqt::QtImageHost host;  // declared first: the control unbinds before the host goes
  hebdora::THebdora week(nullptr);
  week.Font().Name = "DejaVu Sans";
  week.SetBounds(0, 0, options.width, options.height);
  if (options.week) week.SetWeekDate(*options.week);
  if (options.appointments) {
    hebdora::apps::SetAppointments(week, appointments);
    for (const auto& c : hebdora::apps::SampleUserColors()) week.SetUserColor(c.User, c.Color);
  } else {
    hebdora::apps::LoadSampleWeek(week);
  }
  host.Bind(week);

  try {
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

  std::string error;
  if (!WritePng(host.Image(), options.out, error)) {
    std::cerr << kProgram << ": cannot write '" << options.out << "': " << error << '\n';
    return 1;
  }
  std::cout << options.out << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseArguments(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << kProgram << ": " << e.message << '\n';
    return 2;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  try {
    char fallbackName[] = "hebdora-render";  // for a start with no argv[0]
    return Render(options, argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName);
  } catch (const UsageError& e) {
    std::cerr << kProgram << ": " << e.message << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << '\n';
    return 1;
  }
}
