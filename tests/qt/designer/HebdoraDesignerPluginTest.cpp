// SPDX-License-Identifier: MIT
// The Qt Designer plugin loaded as Designer loads it.
#include <gtest/gtest.h>

#include <QPluginLoader>
#include <QXmlStreamReader>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <cstdlib>
#include <memory>
#include <vector>

#include "hebdora/qt/THebdoraWidget.h"
#include "vcl50/Packages.h"

namespace {

QString PluginPath() {
  const char* dir = std::getenv("HEBDORA_BUILD_DIR");
  return QString::fromLocal8Bit(dir ? dir : ".") +
         QStringLiteral("/plugins/designer/libhebdoradesigner.so");
}

// The plugin's one widget. The plugin is never unloaded: the package it
// loaded serves the whole process, as in Designer.
QDesignerCustomWidgetInterface* CalendarInterface() {
  static QPluginLoader* loader = new QPluginLoader(PluginPath());
  auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader->instance());
  if (!collection) {
    ADD_FAILURE() << "no plugin: " << loader->errorString().toStdString();
    return nullptr;
  }
  const auto widgets = collection->customWidgets();
  EXPECT_EQ(widgets.size(), 1);
  return widgets.isEmpty() ? nullptr : widgets.first();
}

TEST(DesignerPlugin, OffersThePalettePageAsAGroup) {
  QDesignerCustomWidgetInterface* calendar = CalendarInterface();
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->name(), "hebdora::THebdoraWidget");
  EXPECT_EQ(calendar->group(), "Hebdora");
  EXPECT_EQ(calendar->includeFile(), "hebdora/qt/THebdoraWidget.h");
  EXPECT_FALSE(calendar->isContainer());
  EXPECT_FALSE(calendar->toolTip().isEmpty());

  // The plugin loaded the package and ran its registration.
  const auto classes = vcl::PaletteClasses("Hebdora");
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_STREQ(classes[0]->ClassName, "THebdora");
  ASSERT_EQ(vcl::Modules().size(), 1u);
  EXPECT_TRUE(vcl::IsPackageLoaded(vcl::Modules()[0].Instance));
}

TEST(DesignerPlugin, IconIsTheGlyph) {
  QDesignerCustomWidgetInterface* calendar = CalendarInterface();
  ASSERT_NE(calendar, nullptr);
  const QIcon icon = calendar->icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(24, 24)});
  const QImage image = icon.pixmap(QSize(24, 24)).toImage();
  ASSERT_EQ(image.size(), QSize(24, 24));
  struct Probe {
    int x, y;
    QColor color;
  };
  const Probe probes[] = {
      {0, 0, Qt::white},          {1, 0, QColor(0, 0, 128)}, {23, 0, QColor(0, 0, 128)},
      {1, 1, QColor(0, 0, 128)},  {2, 1, Qt::red},           {23, 2, Qt::red},
      {6, 10, QColor(0, 0, 128)}, {3, 7, Qt::yellow},        {4, 23, Qt::yellow},
      {8, 19, Qt::white},         {14, 16, Qt::white},       {23, 23, Qt::white},
  };
  for (const auto& p : probes)
    EXPECT_EQ(image.pixelColor(p.x, p.y), p.color) << "at " << p.x << "," << p.y;
}

TEST(DesignerPlugin, CreatesTheWidgetAndDescribesItsDefaultGeometry) {
  QDesignerCustomWidgetInterface* calendar = CalendarInterface();
  ASSERT_NE(calendar, nullptr);
  std::unique_ptr<QWidget> widget(calendar->createWidget(nullptr));
  auto* hebdora = qobject_cast<hebdora::THebdoraWidget*>(widget.get());
  ASSERT_NE(hebdora, nullptr);
  EXPECT_EQ(hebdora->control().DayStart(), "8:00");

  QXmlStreamReader xml(calendar->domXml());
  QString widgetClass;
  QString specifiedClass;
  QSize size;
  QStringList untranslated;  // string properties Designer stores with notr="true"
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("widget"))
      widgetClass = xml.attributes().value("class").toString();
    if (xml.name() == QLatin1String("width")) size.setWidth(xml.readElementText().toInt());
    if (xml.name() == QLatin1String("height")) size.setHeight(xml.readElementText().toInt());
    if (xml.name() == QLatin1String("class")) specifiedClass = xml.readElementText();
    // Designer's element for the settings of one string property.
    if (xml.name() == QLatin1String("stringpropertyspecification") &&
        xml.attributes().value("notr") == QLatin1String("true")) {
      untranslated << xml.attributes().value("name").toString();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(widgetClass, calendar->name());
  EXPECT_EQ(size, QSize(700, 400));
  // Time texts and user names are data: no translator may change them.
  EXPECT_EQ(specifiedClass, calendar->name());
  untranslated.sort();
  EXPECT_EQ(untranslated, QStringList({"DayEnd", "DayStart", "ShowUser"}));
  // Each names a string property of the widget.
  for (const QString& name : untranslated) {
    EXPECT_EQ(widget->property(name.toUtf8().constData()).metaType().id(), QMetaType::QString)
        << name.toStdString();
  }
}

}  // namespace
