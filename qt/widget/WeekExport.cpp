// SPDX-License-Identifier: MIT
#include "hebdora/qt/WeekExport.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <memory>

#include "hebdora/qt/driver/QtPainterDevice.h"
#include "vcl50/SysUtils.h"

namespace hebdora {

namespace {

// The window of the copy: its canvas draws on the painter.
class PainterHost final : public vcl::TControlHost {
 public:
  // Width and height are the week's own pixels, not the target's: the painter has already been
  // moved and scaled by the time the host is built.
  PainterHost(QPainter& painter, int width, int height, const QPalette& palette)
      : m_screen(painter, width, height) {
    m_screen.SetPalette(palette);
  }
  vcl::TCanvasDevice* ScreenDevice() override { return &m_screen; }
  // RenderWeek calls PaintControl once itself, so requests to repaint and notices of change need
  // no answer here.
  void Invalidate() override {}
  void Changed(vcl::TControl&) override {}

 private:
  vclqt::QtPainterDevice m_screen;
};

// A control that draws what `control` draws, its bitmap a recording one.
std::unique_ptr<THebdora> CopyOf(THebdora& control, const QPalette& palette) {
  // The control takes its bitmap's driver when it is made.
  auto previous = vcl::SetGraphicsDriver(std::make_shared<vclqt::QtPainterDriver>(palette));
  std::unique_ptr<THebdora> copy;
  try {
    copy = std::make_unique<THebdora>(nullptr);
  } catch (...) {
    // The earlier driver is put back on this path as well as on success; otherwise controls made
    // later would draw through the recording one.
    vcl::SetGraphicsDriver(previous);
    throw;
  }
  vcl::SetGraphicsDriver(previous);

  // The two writers paint; with the defaults and no appointments yet they
  // cannot fail, and the paint that matters comes last.
  copy->SetShowAll(control.ShowAllUsers());
  copy->SetUser(control.ShowUser());
  copy->SetBounds(0, 0, control.Width(), control.Height());
  copy->SetFont(control.Font());
  copy->SetColor(control.Color());
  copy->Canvas().SetPen(control.Canvas().Pen());
  copy->Canvas().SetBrush(control.Canvas().Brush());
  copy->SetApptColor(control.ApptColor());
  copy->SetDayStart(control.DayStart());
  copy->SetDayEnd(control.DayEnd());
  copy->SetWeekDate(control.WeekDate());
  for (const auto& entry : control.UserColors().Entries()) {
    // Entries whose object is not a TUserColor are passed over.
    if (const auto* c = dynamic_cast<const TUserColor*>(entry.Object.get())) {
      copy->SetUserColor(entry.Text, c->Color);
    }
  }
  copy->SetTimes(control.Times());
  return copy;
}

}  // namespace

void RenderWeek(THebdora& control, QPainter& painter, const QRectF& target,
                const QPalette& palette) {
  const int width = control.Width();
  const int height = control.Height();
  // This check stands before the divisions below and before the painter is touched, so a throw
  // leaves its state as it was.
  if (width <= 0 || height <= 0) throw vcl::Exception("The week has no size to draw at");
  std::unique_ptr<THebdora> copy = CopyOf(control, palette);
  // The smaller ratio keeps the proportions and fits both sides. A 700 by 400 week in a 1400 by
  // 600 target gets min(2, 1.5) = 1.5, so it is 1050 wide, with 175 left free on each side and the
  // top aligned.
  const qreal scale = std::min(target.width() / width, target.height() / height);
  painter.save();
  // Restores the painter and unbinds the copy from the host, which goes
  // first, however the paint ends.
  struct Restore {
    QPainter& painter;
    ~Restore() { painter.restore(); }
  } restore{painter};
  painter.translate(target.left() + (target.width() - scale * width) / 2, target.top());
  painter.scale(scale, scale);
  PainterHost host(painter, width, height, palette);
  copy->Bind(&host);
  // Locals are destroyed in reverse order: first the unbinding, then the host, then the painter's
  // restore, and the copy last.
  struct Unbind {
    THebdora& control;
    ~Unbind() { control.Bind(nullptr); }
  } unbind{*copy};
  copy->PaintControl();
}

QByteArray WeekToPdf(THebdora& control, const QPalette& palette, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Hebdora"));
    writer.setResolution(96);
    // At 96 dots per inch a week 800 pixels wide needs 800 * 72 / 96 = 600 points. The minimum of
    // 1 only keeps the page size valid; RenderWeek still throws for an empty week.
    const QSizeF points(std::max(control.Width(), 1) * 72.0 / 96.0,
                        std::max(control.Height(), 1) * 72.0 / 96.0);
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    RenderWeek(control, painter, QRectF(0, 0, control.Width(), control.Height()), palette);
  }
  return bytes;
}

QByteArray WeekToSvg(THebdora& control, const QPalette& palette, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner block ends the painter, and with it the SVG document, before the bytes are
    // returned.
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setTitle(title);
    generator.setResolution(96);
    generator.setSize(QSize(control.Width(), control.Height()));
    // A view box equal to the size makes one SVG unit one pixel of the week.
    generator.setViewBox(QRect(0, 0, control.Width(), control.Height()));
    QPainter painter(&generator);
    RenderWeek(control, painter, QRectF(0, 0, control.Width(), control.Height()), palette);
  }
  return bytes;
}

}  // namespace hebdora
