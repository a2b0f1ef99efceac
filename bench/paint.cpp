// Paint through the Qt raster driver against a QPainter baseline.
//
// BM_Paint: one full THebdora paint, the control bound to an image host whose
// screen is a QtRasterDevice (bitmap drawing and the copy to the screen).
// BM_Baseline: the same primitives (rectangles, texts with their clip
// rectangles, the rule, the copy), recorded once with the recording driver and
// replayed straight onto a QImage with QPainter, nothing else per iteration.
// The summary at the end gives the ratio Paint / Baseline per case.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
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

void Replay(const Recording& rec, QImage& buffer, QImage& screen) {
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
        QPainter q(&screen);
        q.setCompositionMode(QPainter::CompositionMode_Source);
        q.drawImage(s.rect.topLeft(), buffer, QRect(s.from, s.rect.size()));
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

void BM_Baseline(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int count = static_cast<int>(state.range(2));
  const Recording rec = Record(width, height, count);
  QImage buffer(width, height, QImage::Format_RGB32);
  QImage screen(width, height, QImage::Format_RGB32);
  buffer.fill(Qt::white);
  Replay(rec, buffer, screen);  // warm up like the control's first paint
  for (auto _ : state) {
    Replay(rec, buffer, screen);
    benchmark::DoNotOptimize(screen.constBits());
  }
  state.counters["primitives"] = static_cast<double>(rec.steps.size());
}

void Cases(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair{700, 400}, std::pair{1920, 1080}}) {
    for (int n : {0, 10, 100, 1000}) b->Args({w, h, n});
  }
  b->ArgNames({"w", "h", "appts"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Paint)->Apply(Cases);
BENCHMARK(BM_Baseline)->Apply(Cases);

// Console output plus a closing table of Paint / Baseline per case.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.skipped) continue;
      const std::string name = run.benchmark_name();
      const auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      times_[name.substr(slash)][name.substr(0, slash)] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-28s %12s %12s %8s\n", "case", "paint", "baseline", "ratio");
    for (const auto& [args, byName] : times_) {
      const auto paint = byName.find("BM_Paint");
      const auto base = byName.find("BM_Baseline");
      if (paint == byName.end() || base == byName.end() || base->second <= 0) continue;
      std::printf("%-28s %10.1fus %10.1fus %8.3f\n", args.c_str(), paint->second,
                  base->second, paint->second / base->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
