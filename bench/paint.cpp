// Paint through the Qt raster driver against a QPainter baseline.
//
// BM_Paint: one full THebdora paint, the control bound to an image host whose
// screen is a QtRasterDevice (bitmap drawing and the copy to the screen).
// BM_Baseline: the same primitives (rectangles, texts with their clip
// rectangles, the rule, the copy), recorded once with the recording driver and
// replayed straight onto a QImage with QPainter, nothing else per iteration.
// BM_BaselineRowCopy is the baseline with its copy done as rows of memcpy,
// like the driver's CopyRect. BM_PaintNoSurface is the control's own work
// (no surface, drawing goes nowhere). The summary at the end gives the ratio
// Paint / Baseline for both baselines per case.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "support/RecordingCanvas.h"
#include "hebdora/Hebdora.h"
#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/SysUtils.h"

namespace {

using hebdora::testing::DrawCall;
using hebdora::testing::DrawLog;
using hebdora::testing::Op;

// A week with `count` appointments spread over the days, hours and users.
void Fill(hebdora::THebdora& week, int width, int height, int count) {
  week.Font().Name = "DejaVu Sans";
  week.SetBounds(0, 0, width, height);
  week.SetWeekDate(vcl::EncodeDate(2000, 3, 1));
  week.SetUserColor("ann", 0x90EE90);
  week.SetUserColor("bob", 0x7AA0FF);
  week.SetUserColor("carla", 0xDDA0DD);
  static const char* const users[] = {"ann", "bob", "carla", "dave"};
  vcl::TStringList list;
  for (int i = 0; i < count; ++i) {
    auto r = std::make_shared<hebdora::TApptTimes>();
    const int start = 8 * 60 + (i * 37) % (8 * 60);
    const int end = start + 30 + (i * 13) % 120;
    auto text = [](int minutes) {
      return std::to_string(minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "") +
             std::to_string(minutes % 60);
    };
    r->sStart = text(start);
    r->sEnd = text(std::min(end, 23 * 60 + 59));
    r->sText = "Appointment " + std::to_string(i);
    r->sUser = users[i % 4];
    r->sMisc = "misc";
    list.AddObject(vcl::IntToStr(i % 7), std::move(r));
  }
  week.SetTimes(&list);
}

void BM_Paint(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int count = static_cast<int>(state.range(2));
  auto previous = vcl::SetGraphicsDriver(std::make_shared<vclqt::QtGraphicsDriver>());
  {
    vclqt::QtImageHost host;
    hebdora::THebdora week(nullptr);
    Fill(week, width, height, count);
    host.Bind(week);
    week.PaintControl();  // first paint sizes the bitmap and warms the glyph cache
    for (auto _ : state) {
      week.PaintControl();
      benchmark::DoNotOptimize(host.Image().constBits());
    }
  }
  vcl::SetGraphicsDriver(previous);
}

// The control's own work in a paint, with no graphics driver: bitmaps have no
// surface, so every primitive goes nowhere. What BM_Paint spends beyond this
// and the baseline is the driver's.
void BM_PaintNoSurface(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int count = static_cast<int>(state.range(2));
  auto previous = vcl::SetGraphicsDriver(nullptr);
  {
    hebdora::THebdora week(nullptr);
    Fill(week, width, height, count);
    for (auto _ : state) week.PaintControl();
  }
  vcl::SetGraphicsDriver(previous);
}

// One primitive of the recorded paint, prepared for QPainter.
struct Step {
  Op op;
  QRect rect;        // Rectangle / TextRect: the area; Line: fill of the rule
  QRect cell;        // TextOut: background cell
  QPoint baseline;   // text origin on the baseline
  QString text;
  int font = -1;     // index into the fonts
  QColor fill, outline, ink;
  bool filled = false, outlined = false, opaque = false;
  QPoint from, to;   // Line
  bool straight = false;
};

struct Recording {
  std::vector<Step> steps;
  std::vector<QFont> fonts;
};

Recording Record(int width, int height, int count) {
  hebdora::testing::ScopedRecordingDriver driver;
  hebdora::testing::RecordingHost host(*driver);
  hebdora::THebdora week(nullptr);
  Fill(week, width, height, count);
  week.Bind(&host);
  driver->Log().clear();
  week.PaintControl();
  week.Bind(nullptr);

  Recording rec;
  std::map<std::tuple<std::string, int, int>, int> fontIndex;
  auto font = [&](const vcl::TFont& f) {
    const auto key = std::make_tuple(f.Name, static_cast<int>(f.Size), static_cast<int>(f.Style));
    auto it = fontIndex.find(key);
    if (it != fontIndex.end()) return it->second;
    rec.fonts.push_back(vclqt::ToQFont(f));
    return fontIndex[key] = static_cast<int>(rec.fonts.size() - 1);
  };
  for (const DrawCall& c : driver->Log()) {
    Step s;
    s.op = c.op;
    switch (c.op) {
      case Op::Rectangle:
        s.rect = QRect(QPoint(c.rect.Left, c.rect.Top), QPoint(c.rect.Right - 1, c.rect.Bottom - 1));
        s.filled = c.brush.Style == vcl::TBrushStyle::bsSolid;
        s.outlined = c.pen.Style != vcl::TPenStyle::psClear;
        s.fill = vclqt::ResolveColor(c.brush.Color);
        s.outline = vclqt::ResolveColor(c.pen.Color);
        break;
      case Op::TextOut:
      case Op::TextRect: {
        s.font = font(c.font);
        const QFontMetrics fm(rec.fonts[static_cast<std::size_t>(s.font)]);
        s.text = QString::fromStdString(c.text);
        s.baseline = QPoint(c.at.X, c.at.Y + fm.ascent());
        s.ink = vclqt::ResolveColor(c.font.Color);
        s.fill = vclqt::ResolveColor(c.brush.Color);
        s.opaque = c.brush.Style == vcl::TBrushStyle::bsSolid;
        s.cell = QRect(c.at.X, c.at.Y, fm.horizontalAdvance(s.text), fm.height());
        s.rect = QRect(QPoint(c.rect.Left, c.rect.Top), QPoint(c.rect.Right - 1, c.rect.Bottom - 1));
        if (c.op == Op::TextRect && (c.rect.Right <= c.rect.Left || c.rect.Bottom <= c.rect.Top)) {
          continue;
        }
        break;
      }
      case Op::Line:
        s.from = QPoint(c.rect.Left, c.rect.Top);
        s.to = QPoint(c.rect.Right, c.rect.Bottom);
        s.straight = s.from.y() == s.to.y();
        s.rect = QRect(std::min(s.from.x(), s.to.x()), s.from.y(), std::abs(s.to.x() - s.from.x()), 1);
        s.outline = vclqt::ResolveColor(c.pen.Color);
        break;
      case Op::CopyRect:
        s.rect = QRect(QPoint(c.rect.Left, c.rect.Top), QPoint(c.rect.Right - 1, c.rect.Bottom - 1));
        s.from = QPoint(c.at.X, c.at.Y);
        break;
      case Op::SetSize:
        continue;
    }
    rec.steps.push_back(std::move(s));
  }
  return rec;
}

// rowCopy: the copy to the screen as rows of memcpy (as the driver does it)
// instead of QPainter::drawImage.
void Replay(const Recording& rec, QImage& buffer, QImage& screen, bool rowCopy) {
  QPainter p(&buffer);
  p.setPen(Qt::NoPen);
  int current = -1;
  for (const Step& s : rec.steps) {
    switch (s.op) {
      case Op::Rectangle: {
        if (!s.rect.isValid()) break;
        const QRect& r = s.rect;
        if (s.filled) p.fillRect(s.outlined ? r.adjusted(1, 1, -1, -1) : r, s.fill);
        if (s.outlined) {
          p.fillRect(QRect(r.left(), r.top(), r.width(), 1), s.outline);
          p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), s.outline);
          p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), s.outline);
          p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), s.outline);
        }
        break;
      }
      case Op::TextOut:
        if (current != s.font) {
          p.setFont(rec.fonts[static_cast<std::size_t>(s.font)]);
          current = s.font;
        }
        if (s.opaque) p.fillRect(s.cell, s.fill);
        p.setPen(s.ink);
        p.drawText(s.baseline, s.text);
        p.setPen(Qt::NoPen);
        break;
      case Op::TextRect:
        if (current != s.font) {
          p.setFont(rec.fonts[static_cast<std::size_t>(s.font)]);
          current = s.font;
        }
        if (s.opaque) p.fillRect(s.rect, s.fill);
        p.setClipRect(s.rect);
        p.setPen(s.ink);
        p.drawText(s.baseline, s.text);
        p.setPen(Qt::NoPen);
        p.setClipping(false);
        break;
      case Op::Line:
        p.fillRect(s.rect, s.outline);
        break;
      case Op::CopyRect: {
        p.end();
        if (rowCopy) {
          const QRect r = s.rect.intersected(screen.rect()).intersected(buffer.rect());
          for (int y = r.top(); y <= r.bottom(); ++y) {
            std::memcpy(screen.scanLine(y) + r.left() * 4, buffer.constScanLine(y) + r.left() * 4,
                        static_cast<std::size_t>(r.width()) * 4);
          }
          p.begin(&buffer);
          p.setPen(Qt::NoPen);
          current = -1;
          break;
        }
        // The whole opaque image onto the screen: QPainter's plain blit.
        QPainter q(&screen);
        if (s.from == QPoint(0, 0) && s.rect.size() == buffer.size()) {
          q.drawImage(s.rect.topLeft(), buffer);
        } else {
          q.drawImage(s.rect.topLeft(), buffer, QRect(s.from, s.rect.size()));
        }
        q.end();
        p.begin(&buffer);
        p.setPen(Qt::NoPen);
        current = -1;
        break;
      }
      case Op::SetSize:
        break;
    }
  }
}

void RunBaseline(benchmark::State& state, bool rowCopy) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int count = static_cast<int>(state.range(2));
  const Recording rec = Record(width, height, count);
  QImage buffer(width, height, QImage::Format_RGB32);
  QImage screen(width, height, QImage::Format_RGB32);
  buffer.fill(Qt::white);
  Replay(rec, buffer, screen, rowCopy);  // warm up like the control's first paint
  for (auto _ : state) {
    Replay(rec, buffer, screen, rowCopy);
    benchmark::DoNotOptimize(screen.constBits());
  }
  state.counters["primitives"] = static_cast<double>(rec.steps.size());
}

void BM_Baseline(benchmark::State& state) { RunBaseline(state, false); }
// The same with the copy done as the driver does it; at 1920 x 1080 QPainter's
// drawImage of the whole picture costs more than all the drawing.
void BM_BaselineRowCopy(benchmark::State& state) { RunBaseline(state, true); }

// Registered case by case, Paint next to its Baseline, so that a change in
// the machine's load between the two runs of a pair stays small.
void RegisterCases() {
  for (const auto& [w, h] : {std::pair{700, 400}, std::pair{1920, 1080}}) {
    for (int n : {0, 10, 100, 1000}) {
      for (const auto& [name, fn] :
           {std::pair{"BM_Paint", &BM_Paint}, std::pair{"BM_Baseline", &BM_Baseline},
            std::pair{"BM_BaselineRowCopy", &BM_BaselineRowCopy},
            std::pair{"BM_PaintNoSurface", &BM_PaintNoSurface}}) {
        benchmark::RegisterBenchmark(name, fn)
            ->Args({w, h, n})
            ->ArgNames({"w", "h", "appts"})
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
}

// Console output plus a closing table of Paint / Baseline per case.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the case, else the single run.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const std::string name = run.run_name.str();
      const auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      auto& slot = times_[name.substr(slash)][name.substr(0, slash)];
      if (median || slot.second == false) slot = {run.GetAdjustedRealTime(), median};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-26s %11s %11s %7s %11s %7s\n", "case", "paint", "baseline", "ratio",
                "row-copy bl", "ratio");
    for (const auto& [args, byName] : times_) {
      const auto paint = byName.find("BM_Paint");
      const auto base = byName.find("BM_Baseline");
      const auto rows = byName.find("BM_BaselineRowCopy");
      if (paint == byName.end() || base == byName.end() || rows == byName.end()) continue;
      const double p = paint->second.first, b = base->second.first, r = rows->second.first;
      std::printf("%-26s %9.1fus %9.1fus %7.3f %9.1fus %7.3f\n", args.c_str(), p, b,
                  b > 0 ? p / b : 0.0, r, r > 0 ? p / r : 0.0);
    }
  }

 private:
  // case -> benchmark -> (time, is a median)
  std::map<std::string, std::map<std::string, std::pair<double, bool>>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  RegisterCases();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
