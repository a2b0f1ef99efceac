// The Qt Designer plugin loaded as Designer loads it, and its glyph decoder.
#if HEBDORA_TEST_DESIGNER_PLUGIN

#include <gtest/gtest.h>

#include <QPluginLoader>
#include <QXmlStreamReader>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <cstdlib>
#include <memory>
#include <vector>

#include "DibImage.h"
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
  QSize size;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("widget"))
      widgetClass = xml.attributes().value("class").toString();
    if (xml.name() == QLatin1String("width")) size.setWidth(xml.readElementText().toInt());
    if (xml.name() == QLatin1String("height")) size.setHeight(xml.readElementText().toInt());
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(widgetClass, calendar->name());
  EXPECT_EQ(size, QSize(700, 400));
}

// A 2 x 2 four-bit DIB: bottom row red, blue; top row white, black.
std::vector<std::uint8_t> SmallDib() {
  std::vector<std::uint8_t> dib(40 + 64 + 8, 0);
  auto put32 = [&dib](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      dib[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 2);
  put32(8, 2);
  dib[12] = 1;
  dib[14] = 4;
  const std::uint8_t colors[16][3] = {
      {0, 0, 0}, {},          {}, {}, {},          {}, {}, {},
      {},        {255, 0, 0}, {}, {}, {0, 0, 255}, {}, {}, {255, 255, 255}};
  for (std::size_t i = 0; i < 16; ++i) {
    dib[40 + 4 * i] = colors[i][2];
    dib[41 + 4 * i] = colors[i][1];
    dib[42 + 4 * i] = colors[i][0];
  }
  dib[104] = 0x9C;  // stored first: the bottom row
  dib[108] = 0xF0;
  return dib;
}

TEST(DibDecoder, ReadsBottomUpAndTopDownRows) {
  auto dib = SmallDib();
  QImage image = hebdora::designer::decodeDib(dib);
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixelColor(0, 0), Qt::white);
  EXPECT_EQ(image.pixelColor(1, 0), Qt::black);
  EXPECT_EQ(image.pixelColor(0, 1), Qt::red);
  EXPECT_EQ(image.pixelColor(1, 1), Qt::blue);
  dib[8] = 0xFE, dib[9] = dib[10] = dib[11] = 0xFF;  // height -2: top-down
  image = hebdora::designer::decodeDib(dib);
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixelColor(0, 0), Qt::red);
  EXPECT_EQ(image.pixelColor(0, 1), Qt::white);
}

TEST(DibDecoder, RefusesWhatItCannotRead) {
  struct Case {
    const char* label;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"compressed", 16, 2},
      {"24 bits per pixel", 14, 24},
      {"zero width", 4, 0},
      {"huge width", 6, 0x7F},
      {"more colours than 4 bits", 32, 17},
      {"header size beyond the data", 1, 0xFF},
  };
  for (const auto& c : cases) {
    auto dib = SmallDib();
    dib[c.at] = c.value;
    EXPECT_TRUE(hebdora::designer::decodeDib(dib).isNull()) << c.label;
  }
  auto cut = SmallDib();
  cut.pop_back();
  EXPECT_TRUE(hebdora::designer::decodeDib(cut).isNull()) << "cut short";
  auto fewColours = SmallDib();
  fewColours[32] = 10;  // a colour table of 10 entries; the pixels use 12
  fewColours.erase(fewColours.begin() + 80, fewColours.begin() + 104);
  EXPECT_TRUE(hebdora::designer::decodeDib(fewColours).isNull()) << "index beyond the colour table";
}

}  // namespace

#endif
