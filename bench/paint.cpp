// SPDX-License-Identifier: MIT
// Paint through the Qt raster driver against plain QPainter baselines.
//
// BM_Paint: one full THebdora paint, the control bound to an image host whose
// screen is a QtRasterDevice (bitmap drawing and the copy to the screen).
// BM_Baseline, the fair reference: the same primitives (rectangles, texts with
// their clip rectangles, the rule, the copy), recorded once with the recording
// driver and replayed straight onto a QImage with QPainter, each text's
// QStaticText prepared once beforehand and the copy done as rows of memcpy
// like the driver's CopyRect; nothing else per iteration.
// BM_BaselineDrawText: the same replay with QPainter::drawText, which lays out
// every text again on each call, and QPainter::drawImage for the copy.
// BM_PaintNoSurface: the control's own work (no surface, drawing goes nowhere).
// BM_AddOne: SetTime on a week of N appointments, which appends and paints;
// BM_RepaintAdded: a repaint of the week it leaves; BM_AddOneThenRepaint:
// both in turn in each iteration, with their ratio.
// The summary at the end gives Paint / Baseline per case, the cost per box and
// the growth exponent of the paint over N.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "hebdora/Hebdora.h"
#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "support/RecordingCanvas.h"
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

qreal Ratio(const benchmark::State& state) { return static_cast<qreal>(state.range(3)) / 100; }

// A control of the case's size and N appointments on an image host, with the
// graphics driver of the case's device pixel ratio installed for its bitmap.
struct PaintedWeek {
  explicit PaintedWeek(const benchmark::State& state)
      : driver(MakeDriver(Ratio(state))),
        previous(vcl::SetGraphicsDriver(driver)),
        week(std::make_unique<hebdora::THebdora>(nullptr)) {
    host.screen().SetDevicePixelRatio(Ratio(state));
    Fill(*week, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
         static_cast<int>(state.range(2)));
    host.bind(*week);
    week->PaintControl();  // the first paint sizes the bitmap and warms the caches
  }
  ~PaintedWeek() {
    week.reset();
    vcl::SetGraphicsDriver(previous);
  }
  static std::shared_ptr<vclqt::QtGraphicsDriver> MakeDriver(qreal ratio) {
    auto d = std::make_shared<vclqt::QtGraphicsDriver>();
    d->setDevicePixelRatio(ratio);
    return d;
  }
  std::shared_ptr<vclqt::QtGraphicsDriver> driver;
  std::shared_ptr<vcl::TGraphicsDriver> previous;
  vclqt::QtImageHost host;
  std::unique_ptr<hebdora::THebdora> week;
};

void BM_Paint(benchmark::State& state) {
  PaintedWeek w(state);
  for (auto _ : state) {
    w.week->PaintControl();
    benchmark::DoNotOptimize(w.host.image().constBits());
  }
}

// SetTime on a week of N appointments: the store appends the new one and
// paints all N + 1. Compare with BM_Paint of N + 1.
void BM_AddOne(benchmark::State& state) {
  PaintedWeek w(state);
  const vcl::TStringList* times = w.week->Times();
  vcl::TStringList original;
  original.Assign(*times);
  for (auto _ : state) {
    state.PauseTiming();
    w.week->SetTimes(&original);
    state.ResumeTiming();
    w.week->SetTime(3, "10:00", "11:30", "One more", "ann", "");
    benchmark::DoNotOptimize(w.host.image().constBits());
  }
}

// SetTime on a week of N appointments and a repaint of the week it leaves,
// one after the other in every iteration, so that both see the same load of
// the machine; the time is that of SetTime, the counters give both and the
// ratio.
void BM_AddOneThenRepaint(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  PaintedWeek w(state);
  vcl::TStringList original;
  original.Assign(*w.week->Times());
  double added = 0, repainted = 0;
  for (auto _ : state) {
    w.week->SetTimes(&original);
    const auto t0 = Clock::now();
    w.week->SetTime(3, "10:00", "11:30", "One more", "ann", "");
    benchmark::DoNotOptimize(w.host.image().constBits());
    const auto t1 = Clock::now();
    w.week->PaintControl();
    benchmark::DoNotOptimize(w.host.image().constBits());
    const auto t2 = Clock::now();
    const double add = std::chrono::duration<double>(t1 - t0).count();
    added += add;
    repainted += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(add);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["add_us"] = added / n * 1e6;
  state.counters["repaint_us"] = repainted / n * 1e6;
  state.counters["add/repaint"] = repainted > 0 ? added / repainted : 0;
}

// A repaint of the week BM_AddOne leaves: its 1,000 and the one added.
void BM_RepaintAdded(benchmark::State& state) {
  PaintedWeek w(state);
  w.week->SetTime(3, "10:00", "11:30", "One more", "ann", "");
  for (auto _ : state) {
    w.week->PaintControl();
    benchmark::DoNotOptimize(w.host.image().constBits());
  }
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
  QRect rect;       // Rectangle / TextRect: the area; Line: fill of the rule
  QRect cell;       // TextOut: background cell
  QPoint baseline;  // text origin on the baseline
  QString text;
  QStaticText layout;  // prepared once, for the fair baseline
  int font = -1;       // index into the fonts
  QColor fill, outline, ink;
  bool filled = false, outlined = false, opaque = false;
  QPoint from, to;  // Line
  bool straight = false;
};

struct Recording {
  std::vector<Step> steps;
  std::vector<QFont> fonts;
};

Recording Record(int width, int height, int count, qreal ratio) {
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
        s.rect =
            QRect(QPoint(c.rect.Left, c.rect.Top), QPoint(c.rect.Right - 1, c.rect.Bottom - 1));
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
        s.rect =
            QRect(QPoint(c.rect.Left, c.rect.Top), QPoint(c.rect.Right - 1, c.rect.Bottom - 1));
        if (c.op == Op::TextRect && (c.rect.Right <= c.rect.Left || c.rect.Bottom <= c.rect.Top)) {
          continue;
        }
        s.layout = QStaticText(s.text);
        s.layout.setTextFormat(Qt::PlainText);
        s.layout.prepare(QTransform::fromScale(ratio, ratio),
                         rec.fonts[static_cast<std::size_t>(s.font)]);
        break;
      }
      case Op::Line:
        s.from = QPoint(c.rect.Left, c.rect.Top);
        s.to = QPoint(c.rect.Right, c.rect.Bottom);
        s.straight = s.from.y() == s.to.y();
        s.rect =
            QRect(std::min(s.from.x(), s.to.x()), s.from.y(), std::abs(s.to.x() - s.from.x()), 1);
        s.outline = vclqt::ResolveColor(c.pen.Color);
        break;
      case Op::CopyRect:
        s.rect =
            QRect(QPoint(c.rect.Left, c.rect.Top), QPoint(c.rect.Right - 1, c.rect.Bottom - 1));
        s.from = QPoint(c.at.X, c.at.Y);
        break;
      case Op::SetSize:
        continue;
    }
    rec.steps.push_back(std::move(s));
  }
  return rec;
}

// How a baseline replays the texts and the copy to the screen.
enum class Replayed {
  StaticText,  // QStaticText prepared once, the copy as rows of memcpy
  DrawText,    // QPainter::drawText on every call, QPainter::drawImage for the copy
};

// Replays the recording onto buffer and its copy onto screen, both images at
// the same device pixel ratio, drawn in logical coordinates.
void Replay(const Recording& rec, QImage& buffer, QImage& screen, Replayed how) {
  QPainter p(&buffer);
  p.setPen(Qt::NoPen);
  int current = -1;
  auto text = [&](const Step& s) {
    if (current != s.font) {
      p.setFont(rec.fonts[static_cast<std::size_t>(s.font)]);
      current = s.font;
    }
    p.setPen(s.ink);
    if (how == Replayed::StaticText) {
      p.drawStaticText(QPoint(s.cell.left(), s.cell.top()), s.layout);
    } else {
      p.drawText(s.baseline, s.text);
    }
    p.setPen(Qt::NoPen);
  };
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
        if (s.opaque) p.fillRect(s.cell, s.fill);
        text(s);
        break;
      case Op::TextRect:
        if (s.opaque) p.fillRect(s.rect, s.fill);
        p.setClipRect(s.rect);
        text(s);
        p.setClipping(false);
        break;
      case Op::Line:
        p.fillRect(s.rect, s.outline);
        break;
      case Op::CopyRect: {
        p.end();
        if (how == Replayed::StaticText) {
          const qreal ratio = buffer.devicePixelRatio();
          const QRect device(QPoint(qRound(s.rect.left() * ratio), qRound(s.rect.top() * ratio)),
                             QPoint(qRound((s.rect.right() + 1) * ratio) - 1,
                                    qRound((s.rect.bottom() + 1) * ratio) - 1));
          const QRect r = device.intersected(screen.rect()).intersected(buffer.rect());
          for (int y = r.top(); y <= r.bottom(); ++y) {
            std::memcpy(screen.scanLine(y) + r.left() * 4, buffer.constScanLine(y) + r.left() * 4,
                        static_cast<std::size_t>(r.width()) * 4);
          }
        } else {
          QPainter q(&screen);
          if (s.from == QPoint(0, 0) && s.rect.size() == buffer.deviceIndependentSize().toSize()) {
            q.drawImage(s.rect.topLeft(), buffer);
          } else {
            q.drawImage(QRectF(s.rect), buffer, QRectF(s.from, s.rect.size()));
          }
          q.end();
        }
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

void RunBaseline(benchmark::State& state, Replayed how) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int count = static_cast<int>(state.range(2));
  const qreal ratio = Ratio(state);
  const Recording rec = Record(width, height, count, ratio);
  const QSize size(qRound(width * ratio), qRound(height * ratio));
  QImage buffer(size, QImage::Format_RGB32);
  QImage screen(size, QImage::Format_RGB32);
  buffer.setDevicePixelRatio(ratio);
  screen.setDevicePixelRatio(ratio);
  buffer.fill(Qt::white);
  Replay(rec, buffer, screen, how);  // warm up like the control's first paint
  for (auto _ : state) {
    Replay(rec, buffer, screen, how);
    benchmark::DoNotOptimize(screen.constBits());
  }
  state.counters["primitives"] = static_cast<double>(rec.steps.size());
}

void BM_Baseline(benchmark::State& state) { RunBaseline(state, Replayed::StaticText); }
void BM_BaselineDrawText(benchmark::State& state) { RunBaseline(state, Replayed::DrawText); }

void Register(const char* name, void (*fn)(benchmark::State&), int w, int h, int n, int ratio) {
  benchmark::RegisterBenchmark(name, fn)
      ->Args({w, h, n, ratio})
      ->ArgNames({"w", "h", "appts", "dpr%"})
      ->Unit(benchmark::kMicrosecond);
}

// Registered case by case, Paint next to its baselines, so that a change in
// the machine's load between the runs of a pair stays small.
void RegisterCases() {
  for (int ratio : {100, 200}) {
    for (const auto& [w, h] : {std::pair{700, 400}, std::pair{1920, 1080}}) {
      for (int n : {0, 10, 100, 1000}) {
        Register("BM_Paint", &BM_Paint, w, h, n, ratio);
        Register("BM_Baseline", &BM_Baseline, w, h, n, ratio);
        if (ratio == 100) {
          Register("BM_BaselineDrawText", &BM_BaselineDrawText, w, h, n, ratio);
          Register("BM_PaintNoSurface", &BM_PaintNoSurface, w, h, n, ratio);
        }
      }
    }
  }
  // Growth to 100,000 appointments, and adding one to a week of 1,000.
  for (int n : {1001, 10000, 100000}) {
    Register("BM_Paint", &BM_Paint, 700, 400, n, 100);
    if (n != 1001) {
      Register("BM_Baseline", &BM_Baseline, 700, 400, n, 100);
      Register("BM_PaintNoSurface", &BM_PaintNoSurface, 700, 400, n, 100);
    }
  }
  Register("BM_AddOne", &BM_AddOne, 700, 400, 1000, 100);
  Register("BM_RepaintAdded", &BM_RepaintAdded, 700, 400, 1000, 100);
  benchmark::RegisterBenchmark("BM_AddOneThenRepaint", &BM_AddOneThenRepaint)
      ->Args({700, 400, 1000, 100})
      ->ArgNames({"w", "h", "appts", "dpr%"})
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

// Console output plus closing tables: Paint / Baseline per case, the growth
// over N, and adding one against a repaint.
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
    std::printf("\n%-36s %11s %11s %7s %13s %7s\n", "case", "paint", "baseline", "ratio",
                "drawText bl", "ratio");
    for (const auto& [args, byName] : times_) {
      const double p = Time(byName, "BM_Paint"), b = Time(byName, "BM_Baseline");
      if (p <= 0 || b <= 0) continue;
      std::printf("%-36s %9.1fus %9.1fus %7.3f", args.c_str(), p, b, p / b);
      const double t = Time(byName, "BM_BaselineDrawText");
      if (t > 0) std::printf(" %11.1fus %7.3f", t, p / t);
      std::printf("\n");
    }
    Growth();
    const double add = Find("BM_AddOne", 1000), same = Find("BM_RepaintAdded", 1000),
                 repaint = Find("BM_Paint", 1001);
    if (add > 0 && same > 0) {
      std::printf(
          "\nSetTime on 1,000 and its paint: %.1fus; repaint of those 1,001: %.1fus, ratio %.3f",
          add, same, add / same);
      if (repaint > 0)
        std::printf("; repaint of 1,001 filled alike: %.1fus, ratio %.3f", repaint, add / repaint);
      std::printf("\n");
    }
  }

 private:
  static double Time(const std::map<std::string, std::pair<double, bool>>& byName,
                     const char* name) {
    const auto it = byName.find(name);
    return it == byName.end() ? 0.0 : it->second.first;
  }
  // The time of a benchmark at 700 x 400, ratio 1, N appointments; 0 if not run.
  double Find(const char* name, int n) const {
    const auto it = times_.find("/w:700/h:400/appts:" + std::to_string(n) + "/dpr%:100");
    return it == times_.end() ? 0.0 : Time(it->second, name);
  }
  // Paint time over N at 700 x 400: the cost per box beyond the empty week,
  // the exponent between neighbouring N and the least-squares exponent of
  // time against N over all of them (1 is linear).
  void Growth() const {
    const double empty = Find("BM_Paint", 0);
    std::vector<std::pair<double, double>> points;  // log N, log time
    // The 1,001 case runs right before 10,000 and 100,000, so its cost per
    // box is the one they are held to.
    const double t1001 = Find("BM_Paint", 1001);
    const double reference = t1001 > 0 ? (t1001 - empty) / 1001 : 0;
    std::printf("\n%-8s %11s %13s %9s %14s\n", "N", "paint", "per box", "exponent",
                "box / box@1001");
    double lastN = 0, lastT = 0;
    for (int n : {10, 100, 1000, 10000, 100000}) {
      const double t = Find("BM_Paint", n);
      if (t <= 0) continue;
      const double perBox = (t - empty) / n;
      std::printf("%-8d %9.1fus %11.3fus", n, t, perBox);
      if (lastN > 0) {
        std::printf(" %9.3f", std::log(t / lastT) / std::log(n / lastN));
      } else {
        std::printf(" %9s", "");
      }
      if (reference > 0) std::printf(" %14.3f", perBox / reference);
      std::printf("\n");
      points.emplace_back(std::log(n), std::log(t));
      lastN = n;
      lastT = t;
    }
    if (points.size() < 2) return;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : points) {
      sx += x;
      sy += y;
      sxx += x * x;
      sxy += x * y;
    }
    const double k = static_cast<double>(points.size());
    std::printf("growth exponent over N = 10..100,000 (least squares): %.3f\n",
                (k * sxy - sx * sy) / (k * sxx - sx * sx));
  }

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
