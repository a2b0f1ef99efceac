// SPDX-License-Identifier: MIT
#include "hebdora/qt/EventDelegate.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QtMath>
#include <algorithm>
#include <array>

#include "hebdora/qt/EventRoles.h"

namespace hebdora {

EventStyleOption::EventStyleOption() { version = Version; }
EventStyleOption::~EventStyleOption() = default;

// Texts laid out once, elided to their width: a paint of a week shapes each
// text only the first time it is drawn at a width. The caches are bounded and
// start again when full.
class EventDelegatePrivate {
 public:
  const QStaticText& text(const QString& text, const QFont& font, int width) {
    const Key key{text, fontKey(font), width};
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    if (cache.size() >= kMaximumTexts) cache.clear();
    QStaticText laidOut(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    laidOut.prepare(QTransform(), font);
    return *cache.insert(key, laidOut);
  }

  // Black or white on a fill, remembered per fill.
  QColor ink(const QColor& fill) {
    const QRgb rgb = fill.rgba();
    auto it = inks.constFind(rgb);
    if (it != inks.constEnd()) return *it;
    if (inks.size() >= 1024) inks.clear();
    return *inks.insert(rgb, EventDelegate::textColorOn(fill));
  }

 private:
  // QFont::key() builds a text each time; a paint asks for two fonts only.
  const QString& fontKey(const QFont& font) {
    for (auto& [known, key] : fonts)
      if (known == font) return key;
    fonts[next] = {font, font.key()};
    const QString& key = fonts[next].second;
    next = (next + 1) % fonts.size();
    return key;
  }
  std::array<std::pair<QFont, QString>, 4> fonts;
  std::size_t next = 0;
  QHash<QRgb, QColor> inks;

  struct Key {
    QString text;
    QString font;
    int width;
    bool operator==(const Key& other) const {
      return width == other.width && text == other.text && font == other.font;
    }
  };
  friend size_t qHash(const Key& key, size_t seed) {
    return qHashMulti(seed, key.text, key.font, key.width);
  }
  static constexpr qsizetype kMaximumTexts = 8192;
  QHash<Key, QStaticText> cache;
};

EventDelegate::EventDelegate(QObject* parent)
    : QStyledItemDelegate(parent), d(std::make_unique<EventDelegatePrivate>()) {}
EventDelegate::~EventDelegate() = default;

namespace {

qreal channel(qreal value) {
  return value <= 0.04045 ? value / 12.92 : qPow((value + 0.055) / 1.055, 2.4);
}

qreal luminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
         0.0722 * channel(rgb.blueF());
}

constexpr int kRadius = 4;
constexpr int kPadding = 4;

}  // namespace

qreal EventDelegate::contrastRatio(const QColor& a, const QColor& b) {
  const qreal la = luminance(a);
  const qreal lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor EventDelegate::textColorOn(const QColor& background) {
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  return contrastRatio(background, black) >= contrastRatio(background, white) ? black : white;
}

QColor EventDelegate::calendarColor(const QString& calendar) {
  static const std::array<QRgb, 8> colors = {0x3f7fd9, 0x2e9d5b, 0xe08a2c, 0x9b5fd2,
                                             0xd64545, 0x1c9aa5, 0xc9a227, 0x8d6e63};
  return QColor::fromRgb(colors[qHash(calendar, 0) % colors.size()]);
}

QSize EventDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QFontMetrics metrics(option.font);
  Q_UNUSED(index);
  return {metrics.averageCharWidth() * 16, metrics.height() * 2 + 2 * kPadding};
}

void EventDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const auto* piece = qstyleoption_cast<const EventStyleOption*>(&option);
  QColor color = piece != nullptr ? piece->color : index.data(ColorRole).value<QColor>();
  if (!color.isValid()) color = calendarColor(index.data(CalendarRole).toString());
  const bool bar = piece != nullptr && piece->kind == EventStyleOption::Kind::Bar;
  const bool cutBefore = piece != nullptr && piece->continuesBefore;
  const bool cutAfter = piece != nullptr && piece->continuesAfter;
  const bool selected = option.state & QStyle::State_Selected;
  const bool focused = option.state & QStyle::State_HasFocus;
  const bool rightToLeft = option.direction == Qt::RightToLeft;

  // A pixel of the background on every side parts neighbours.
  const QRectF box = QRectF(option.rect).adjusted(1, 1, -1, -1);
  if (box.width() <= 0 || box.height() <= 0) return;
  const QColor fill = selected ? option.palette.color(QPalette::Highlight) : color;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(fill);
  const qreal radius = std::min<qreal>(kRadius, std::min(box.width(), box.height()) / 2);
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  if (cutBefore || cutAfter) {
    // Square corners where the event goes on.
    QPainterPath square;
    if (bar) {
      const bool leftCut = rightToLeft ? cutAfter : cutBefore;
      const bool rightCut = rightToLeft ? cutBefore : cutAfter;
      if (leftCut) square.addRect(QRectF(box.left(), box.top(), radius, box.height()));
      if (rightCut) square.addRect(QRectF(box.right() - radius, box.top(), radius, box.height()));
    } else {
      if (cutBefore) square.addRect(QRectF(box.left(), box.top(), box.width(), radius));
      if (cutAfter) square.addRect(QRectF(box.left(), box.bottom() - radius, box.width(), radius));
    }
    path = path.united(square);
  }
  painter->drawPath(path);
  if (selected) {
    // The event's own colour stays as a stripe at the leading edge.
    const qreal stripe = std::min<qreal>(4, box.width() / 3);
    painter->setBrush(color);
    painter->drawRect(rightToLeft ? QRectF(box.right() - stripe, box.top(), stripe, box.height())
                                  : QRectF(box.left(), box.top(), stripe, box.height()));
  }

  // Texts.
  const QColor ink = d->ink(fill);
  painter->setPen(Qt::NoPen);
  const QFontMetrics metrics(option.font);
  const int padding = box.height() >= metrics.height() + 2 * kPadding ? kPadding : 1;
  QRectF inner = box.adjusted(padding + (selected ? 3 : 0), padding - 1, -padding, 0);
  if (bar && (cutBefore || cutAfter)) {
    // A bar that goes on beyond the shown days points there.
    const bool leftCut = rightToLeft ? cutAfter : cutBefore;
    const bool rightCut = rightToLeft ? cutBefore : cutAfter;
    const qreal size = std::min<qreal>(4, box.height() / 3);
    const qreal middle = box.center().y();
    painter->setBrush(ink);
    if (leftCut) {
      const QPointF mark[] = {{box.left() + 2, middle},
                              {box.left() + 2 + size, middle - size},
                              {box.left() + 2 + size, middle + size}};
      painter->drawPolygon(mark, 3);
      inner.setLeft(inner.left() + size + 3);
    }
    if (rightCut) {
      const QPointF mark[] = {{box.right() - 2, middle},
                              {box.right() - 2 - size, middle - size},
                              {box.right() - 2 - size, middle + size}};
      painter->drawPolygon(mark, 3);
      inner.setRight(inner.right() - size - 3);
    }
  }
  const QString title = index.data(Qt::DisplayRole).toString();
  const QString time = piece != nullptr ? piece->timeText : QString();
  const QString location = index.data(LocationRole).toString();
  const int lineHeight = metrics.height();
  const int lines = static_cast<int>(inner.height()) / lineHeight;
  const int width = static_cast<int>(inner.width());
  painter->setPen(ink);
  QFont bold = option.font;
  bold.setBold(true);
  // One line of text at the leading side of the box, from top.
  // Texts laid out for the screen serve devices of the screen's resolution
  // (widgets, images, pixmaps at any pixel ratio); a printer or a vector
  // device measures its own.
  QPaintDevice* device = painter->device();
  const bool screenMetrics =
      device != nullptr && device->logicalDpiY() == QFontMetrics(option.font).fontDpi();
  auto line = [&](qreal top, const QString& text, const QFont& font) {
    painter->setFont(font);
    if (!screenMetrics) {
      const QFontMetricsF onDevice(font, device);
      const QRectF row(inner.left(), top, inner.width(), onDevice.height());
      painter->drawText(
          row, (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine,
          onDevice.elidedText(text, Qt::ElideRight, inner.width()));
      return;
    }
    const QStaticText& laidOut = d->text(text, font, width);
    const qreal x = rightToLeft ? inner.right() - laidOut.size().width() : inner.left();
    painter->drawStaticText(QPointF(x, top), laidOut);
  };
  const qreal centred = box.top() + (box.height() - lineHeight) / 2;
  if (width > 0) {
    if (bar) {
      const bool timed = piece != nullptr && !index.data(AllDayRole).toBool() && !cutBefore;
      line(centred, timed && !time.isEmpty() ? time + QLatin1Char(' ') + title : title,
           option.font);
    } else if (lines >= 2) {
      line(inner.top(), time, option.font);
      line(inner.top() + lineHeight, title, bold);
      if (lines >= 3 && !location.isEmpty())
        line(inner.top() + 2 * lineHeight, location, option.font);
    } else {
      line(centred, time.isEmpty() ? title : time + QLatin1Char(' ') + title, option.font);
    }
  }

  if (focused) {
    // At least 2 device-independent pixels in the highlight colour, inside
    // the box so that neighbours cannot cover it.
    const QColor highlight = option.palette.color(QPalette::Highlight);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(highlight, 2));
    painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    // A line of the other colour inside it keeps the frame apart from a fill
    // of the same hue.
    painter->setPen(
        QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Base), 1));
    painter->drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), radius, radius);
  }
  painter->restore();
}

}  // namespace hebdora
