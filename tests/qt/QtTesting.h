// SPDX-License-Identifier: MIT
// Helpers shared by the Qt widget tests: sending pointer events and counting
// the paint events a widget receives.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QStringList>
#include <QWidget>

namespace hebdora::qt_test {

inline void SendMouse(QWidget& w, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::NoButton,
                      Qt::MouseButtons buttons = Qt::NoButton,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(pos), QPointF(w.mapToGlobal(pos)), button, buttons, mods);
  QCoreApplication::sendEvent(&w, &event);
}

inline void Move(QWidget& w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier) {
  SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, buttons, mods);
}

class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget& w) { w.installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Collects the warnings Qt's message handler receives while it lives, instead
// of printing them; the handler before it is restored at its end.
class WarningLog {
 public:
  WarningLog() : m_previous(qInstallMessageHandler(&Collect)) { Current() = this; }
  ~WarningLog() {
    Current() = nullptr;
    qInstallMessageHandler(m_previous);
  }
  WarningLog(const WarningLog&) = delete;
  WarningLog& operator=(const WarningLog&) = delete;

  QStringList warnings;

 private:
  static WarningLog*& Current() {
    static WarningLog* current = nullptr;
    return current;
  }
  static void Collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && Current() != nullptr) Current()->warnings << message;
  }
  QtMessageHandler m_previous;
};

}  // namespace hebdora::qt_test
