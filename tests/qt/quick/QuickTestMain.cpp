// SPDX-License-Identifier: MIT
// The Qt Quick tests (tst_*.qml beside this file) on the offscreen platform
// with the software scene graph, the tests' fonts and the build tree's QML
// module. The tests' QML sees a QStandardItemModel that names no roles
// (standardModel, filled by the roles' numbers) and the folder of the
// fixtures (fixtures, a file: URL).
#include <QDateTime>
#include <QFont>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardItemModel>
#include <QUrl>
#include <QtQuickTest>
#include <cstdlib>

#include "hebdora/qt/EventRoles.h"

class Setup : public QObject {
  Q_OBJECT

 public:
  Setup() {
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    ::setenv("QML_IMPORT_PATH", HEBDORA_TEST_BUILD_DIR "/qml", 1);
  }

 public slots:
  void applicationAvailable() { QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"))); }

  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral(HEBDORA_TEST_BUILD_DIR "/qml"));
    auto* model = new QStandardItemModel(engine);
    const QDate monday(2026, 1, 12);
    auto add = [&](const QString& title, QDate date, QTime from, QTime to) {
      auto* item = new QStandardItem(title);
      item->setData(QDateTime(date, from), hebdora::StartRole);
      item->setData(QDateTime(date, to), hebdora::EndRole);
      item->setData(QStringLiteral("Work"), hebdora::CalendarRole);
      item->setData(QColor(0x2e, 0x9d, 0x5b), hebdora::ColorRole);
      model->appendRow(item);
    };
    add(QStringLiteral("Review"), monday, QTime(9, 0), QTime(10, 30));
    add(QStringLiteral("Lunch"), monday.addDays(2), QTime(12, 0), QTime(13, 0));
    add(QStringLiteral("Next week"), monday.addDays(7), QTime(9, 0), QTime(10, 0));
    engine->rootContext()->setContextProperty(QStringLiteral("standardModel"), model);
    engine->rootContext()->setContextProperty(
        QStringLiteral("fixtures"), QUrl::fromLocalFile(QStringLiteral(HEBDORA_QUICK_FIXTURES)));
  }
};

QUICK_TEST_MAIN_WITH_SETUP(hebdora_quick, Setup)

#include "QuickTestMain.moc"
