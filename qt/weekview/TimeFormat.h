// SPDX-License-Identifier: MIT
// The week view's clock texts: the locale's short time format without seconds.
// Some locales' short format carries seconds (C and its ISO-like relatives give
// "HH:mm:ss"); the grid is laid out in minutes, so every time the view shows,
// prints or names goes through here.
#pragma once
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QTime>

namespace hebdora::weekview {

inline QString shortTimeFormat(const QLocale& locale) {
  QString format = locale.timeFormat(QLocale::ShortFormat);
  // The seconds with the separator before them ("HH:mm:ss" -> "HH:mm").
  static const QRegularExpression seconds(QStringLiteral("[^A-Za-z]?s{1,2}(\\.z+)?"));
  format.remove(seconds);
  return format;
}

inline QString shortTime(const QLocale& locale, QTime time) {
  return locale.toString(time, shortTimeFormat(locale));
}

}  // namespace hebdora::weekview
