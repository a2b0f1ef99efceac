// SPDX-License-Identifier: MIT
// hebdora::EventDelegate: how hebdora::WeekView paints one event.
//
// The view calls paint() once per piece it shows: a box of the timed grid
// (one per day of an event that crosses midnight) or a bar of the all-day
// lane. option.rect is the piece's rectangle, option.state carries selection
// and focus as in Qt's views, option.locale and option.palette are the view's.
// The option passed is an EventStyleOption with what only the view knows;
// read it with qstyleoption_cast before copying the option:
//
//   void MyDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
//                          const QModelIndex& index) const {
//     const auto* piece = qstyleoption_cast<const hebdora::EventStyleOption*>(&option);
//     if (piece && piece->continuesAfter) ...
//   }
//
// (A copy made as a QStyleOptionViewItem is no EventStyleOption; casting it
// is not allowed.) Outside the view, for example in a list, the delegate
// paints like any other with only the model's data.
#pragma once

#include <QColor>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <memory>

#include "hebdora/qt/HebdoraWeekViewExport.h"

namespace hebdora {

class EventDelegatePrivate;

struct HEBDORAWEEKVIEW_EXPORT EventStyleOption : QStyleOptionViewItem {
  // The same type as a QStyleOptionViewItem (styles treat it as one); the
  // version marks the extra fields.
  enum StyleOptionType { Type = QStyleOptionViewItem::Type };
  enum StyleOptionVersion { Version = 0x4801 };

  enum class Kind { TimedPiece, Bar };
  Kind kind = Kind::TimedPiece;
  // The event goes on before/after this piece: for a timed piece above and
  // below (the day before and after), for a bar before and after the shown
  // days (left and right in a left-to-right layout).
  bool continuesBefore = false;
  bool continuesAfter = false;
  // The event's time range in the view's zone and locale ("09:00–10:30",
  // "Mon 22:00–Tue 06:00" over midnight), or "all day".
  QString timeText;
  // The event's colour: ColorRole, else the one the view chose for its
  // calendar.
  QColor color;

  EventStyleOption();
  EventStyleOption(const EventStyleOption& other) = default;
  EventStyleOption& operator=(const EventStyleOption& other) = default;
  ~EventStyleOption();
};

class HEBDORAWEEKVIEW_EXPORT EventDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit EventDelegate(QObject* parent = nullptr);
  ~EventDelegate() override;

  // A rounded, antialiased box in the event's colour, text in black or white
  // whichever contrasts more (at least 4.5:1 with any colour): time and title,
  // and the location when there is room, each elided with "…"; a thin gap
  // to the neighbours; selected events in the palette's highlight colour with
  // a stripe of their own; the current event framed in the highlight colour,
  // 2 device-independent pixels wide.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The colour for events of a calendar without a ColorRole: one of a fixed
  // set of distinct colours, always the same for the same calendar.
  static QColor calendarColor(const QString& calendar);
  // Black or white, whichever has the higher contrast with background.
  static QColor textColorOn(const QColor& background);
  // WCAG contrast ratio of two colours, 1 to 21.
  static qreal contrastRatio(const QColor& a, const QColor& b);

 private:
  std::unique_ptr<EventDelegatePrivate> d;
};

}  // namespace hebdora
