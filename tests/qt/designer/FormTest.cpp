// SPDX-License-Identifier: MIT
// Forms: a .ui as Qt Designer stores it (only the properties that were
// changed from their defaults) loads through QUiLoader and the plugin, and
// each stored property goes through the control's writer.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QMetaProperty>
#include <QUiLoader>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hebdora/qt/THebdoraWidget.h"
#include "vcl50/SysUtils.h"

namespace {

using hebdora::THebdoraWidget;

QString PluginDir() {
  const char* dir = std::getenv("HEBDORA_BUILD_DIR");
  return QString::fromLocal8Bit(dir ? dir : ".") + QStringLiteral("/plugins/designer");
}

// Sees each calendar as the loader creates it, before any property is set.
class WatchingLoader : public QUiLoader {
 public:
  int paints = 0;
  vcl::TDateTime weekDateAtCreation = 0.0;

  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    QWidget* widget = QUiLoader::createWidget(className, parent, name);
    if (auto* calendar = qobject_cast<THebdoraWidget*>(widget)) {
      weekDateAtCreation = calendar->control().WeekDate();
      QObject::connect(calendar, &THebdoraWidget::painted, [this] { ++paints; });
    }
    return widget;
  }
};

struct StoredProperty {
  const char* name;
  const char* xml;  // the value as .ui files write it
};

// Non-default values of the calendar's own properties. DayEnd stays at its default,
// so it is not stored, and DayDate is never stored.
const StoredProperty kStored[] = {
    {"ApptColor", "<color><red>255</red><green>0</green><blue>0</blue></color>"},
    {"ShowAllUsers", "<bool>false</bool>"},
    {"ShowUser", "<string notr=\"true\">ann</string>"},
    {"DayStart", "<string notr=\"true\">7:00</string>"},
    {"WeekDate",
     "<datetime><hour>10</hour><minute>30</minute><second>0</second>"
     "<year>2000</year><month>1</month><day>4</day></datetime>"},
};

QByteArray FormText() {
  QByteArray properties;
  for (const auto& p : kStored)
    properties += QByteArray("    <property name=\"") + p.name + "\">" + p.xml + "</property>\n";
  return QByteArray(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<ui version=\"4.0\">\n"
             " <class>WeekForm</class>\n"
             " <widget class=\"QWidget\" name=\"WeekForm\">\n"
             "  <property "
             "name=\"geometry\"><rect><x>0</x><y>0</y><width>720</width><height>420</height></"
             "rect></property>\n"
             "  <widget class=\"hebdora::THebdoraWidget\" name=\"calendar\">\n"
             "    <property "
             "name=\"geometry\"><rect><x>0</x><y>0</y><width>700</width><height>400</height></"
             "rect></property>\n") +
         properties +
         "  </widget>\n"
         " </widget>\n"
         " <customwidgets>\n"
         "  <customwidget><class>hebdora::THebdoraWidget</class><extends>QWidget</extends>"
         "<header>hebdora/qt/THebdoraWidget.h</header></customwidget>\n"
         " </customwidgets>\n"
         "</ui>\n";
}

class Form : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = vclqt::SetErrorHandler(
        [this](std::exception_ptr e) { errors.push_back(vclqt::DescribeError(e)); });
    loader.clearPluginPaths();
    loader.addPluginPath(PluginDir());
  }
  void TearDown() override { vclqt::SetErrorHandler(previous_); }

  std::unique_ptr<QWidget> Load(const QByteArray& text) {
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QWidget> form(loader.load(&buffer));
    EXPECT_NE(form, nullptr) << loader.errorString().toStdString();
    return form;
  }

  WatchingLoader loader;
  std::vector<std::string> errors;

 private:
  vclqt::ErrorHandler previous_;
};

TEST_F(Form, LoaderKnowsTheCalendar) {
  EXPECT_TRUE(loader.availableWidgets().contains("hebdora::THebdoraWidget"));
}

// addPluginPath takes the designer folder itself; its parent (what
// QT_PLUGIN_PATH takes) finds no plugin, and the form still loads, with no
// error but a plain QWidget in the calendar's place. USING.md warns of this.
TEST(FormPluginPath, TheParentOfTheDesignerFolderGivesAPlainWidget) {
  QUiLoader wrong;
  wrong.clearPluginPaths();
  wrong.addPluginPath(PluginDir() + QStringLiteral("/.."));
  EXPECT_FALSE(wrong.availableWidgets().contains("hebdora::THebdoraWidget"));
  QBuffer buffer;
  buffer.setData(FormText());
  buffer.open(QIODevice::ReadOnly);
  const std::unique_ptr<QWidget> form(wrong.load(&buffer));
  ASSERT_NE(form, nullptr);
  const QWidget* placeholder = form->findChild<QWidget*>("calendar");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(qobject_cast<const THebdoraWidget*>(placeholder), nullptr);
  EXPECT_STREQ(placeholder->metaObject()->className(), "QWidget");
}

TEST_F(Form, StoredPropertiesGoThroughTheWriters) {
  const auto form = Load(FormText());
  ASSERT_NE(form, nullptr);
  auto* calendar = form->findChild<THebdoraWidget*>("calendar");
  ASSERT_NE(calendar, nullptr);
  const hebdora::THebdora& control = calendar->control();

  EXPECT_EQ(control.ApptColor(), vcl::clRed);
  EXPECT_FALSE(control.ShowAllUsers());
  EXPECT_EQ(control.ShowUser(), "ann");
  EXPECT_EQ(control.DayStart(), "7:00");
  EXPECT_EQ(control.DayEnd(), "17:00");  // not stored: the default stays
  EXPECT_EQ(calendar->geometry(), QRect(0, 0, 700, 400));

  // The stored WeekDate replaced the moment of creation.
  const vcl::TDateTime stored = vcl::EncodeDate(2000, 1, 4) + vcl::EncodeTime(10, 30, 0, 0);
  EXPECT_NEAR(control.WeekDate(), stored, 1e-8);
  EXPECT_GT(loader.weekDateAtCreation, stored + 1000);

  // ShowAllUsers false and ShowUser each painted at once, during loading.
  EXPECT_EQ(loader.paints, 2);
  EXPECT_TRUE(errors.empty()) << errors.front();

  // Shown, the control takes the stored size.
  form->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(control.Width(), 700);
  EXPECT_EQ(control.Height(), 400);
}

// What Designer would store of the loaded form is what was loaded.
TEST_F(Form, PropertiesReadBackAsStored) {
  const auto form = Load(FormText());
  ASSERT_NE(form, nullptr);
  auto* calendar = form->findChild<THebdoraWidget*>("calendar");
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->property("ApptColor").value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(calendar->property("ShowAllUsers").toBool(), false);
  EXPECT_EQ(calendar->property("ShowUser").toString(), "ann");
  EXPECT_EQ(calendar->property("DayStart").toString(), "7:00");
  EXPECT_EQ(calendar->property("WeekDate").toDateTime(),
            QDateTime(QDate(2000, 1, 4), QTime(10, 30)));

  // Only the calendar's own writable properties are candidates for storing.
  const QMetaObject* meta = calendar->metaObject();
  const QMetaProperty dayDate = meta->property(meta->indexOfProperty("DayDate"));
  ASSERT_TRUE(dayDate.isValid());
  EXPECT_FALSE(dayDate.isWritable());
  EXPECT_FALSE(dayDate.isStored());
}

}  // namespace
