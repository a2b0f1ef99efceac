// SPDX-License-Identifier: MIT
#include "HebdoraDesignerPlugin.h"

#include <QPixmap>
#include <QtGlobal>
#include <exception>

#include "DibImage.h"
#include "hebdora/qt/THebdoraWidget.h"
#include "vcl50/Packages.h"

namespace hebdora::designer {

namespace {

constexpr const char* kPage = "Hebdora";

QWidget* createCalendar(QWidget* parent) { return new THebdoraWidget(parent); }

const WidgetBinding kBindings[] = {
    {"THebdora", "hebdora::THebdoraWidget", "hebdora/qt/THebdoraWidget.h", "hebdora",
     "Week calendar (THebdora)",
     "A week calendar: seven day columns, Sunday first, with hour labels from DayStart to DayEnd "
     "and one box per appointment in its user's colour or ApptColor.",
     &createCalendar},
};

const WidgetBinding* bindingFor(const char* paletteClass) {
  for (const WidgetBinding& binding : kBindings)
    if (qstricmp(binding.paletteClass, paletteClass) == 0) return &binding;
  return nullptr;
}

}  // namespace

// ---- CustomWidget -----------------------------------------------------------

CustomWidget::CustomWidget(const WidgetBinding& binding, QString group, QImage glyph,
                           QObject* parent)
    : QObject(parent), m_binding(binding), m_group(std::move(group)), m_glyph(std::move(glyph)) {}

QString CustomWidget::name() const { return QString::fromLatin1(m_binding.widgetClass); }
QString CustomWidget::group() const { return m_group; }
QString CustomWidget::toolTip() const { return QString::fromLatin1(m_binding.toolTip); }
QString CustomWidget::whatsThis() const { return QString::fromLatin1(m_binding.whatsThis); }
QString CustomWidget::includeFile() const { return QString::fromLatin1(m_binding.includeFile); }
bool CustomWidget::isContainer() const { return false; }
bool CustomWidget::isInitialized() const { return m_initialized; }
void CustomWidget::initialize(QDesignerFormEditorInterface*) { m_initialized = true; }

QIcon CustomWidget::icon() const {
  if (m_glyph.isNull()) return {};
  return QIcon(QPixmap::fromImage(m_glyph));
}

QWidget* CustomWidget::createWidget(QWidget* parent) {
  try {
    return m_binding.create(parent);
  } catch (const std::exception& e) {
    qWarning("Hebdora: cannot create %s: %s", m_binding.widgetClass, e.what());
  } catch (...) {
    qWarning("Hebdora: cannot create %s", m_binding.widgetClass);
  }
  return nullptr;
}

QString CustomWidget::domXml() const {
  // Time texts and a user's name are data, not words to translate: Designer
  // stores them with notr="true" and uic wraps no tr(). The element names
  // below are Designer's own widget-box vocabulary, fixed by Qt.
  QString untranslated;
  for (const char* property : {"DayStart", "DayEnd", "ShowUser"}) {
    untranslated += QStringLiteral(
                        "    <stringpropertyspecification name=\"%1\" notr=\"true\" "
                        "type=\"singleline\"/>\n")
                        .arg(QLatin1String(property));
  }
  return QStringLiteral(
             "<ui language=\"c++\">\n"
             " <widget class=\"%1\" name=\"%2\">\n"
             "  <property name=\"geometry\">\n"
             "   <rect><x>0</x><y>0</y><width>700</width><height>400</height></rect>\n"
             "  </property>\n"
             " </widget>\n"
             " <customwidgets>\n"
             "  <customwidget>\n"
             "   <class>%1</class>\n"
             "   <propertyspecifications>\n"
             "%3"
             "   </propertyspecifications>\n"
             "  </customwidget>\n"
             " </customwidgets>\n"
             "</ui>\n")
      .arg(QString::fromLatin1(m_binding.widgetClass), QString::fromLatin1(m_binding.objectName),
           untranslated);
}

// ---- HebdoraDesignerPlugins -----------------------------------------------------

HebdoraDesignerPlugins::HebdoraDesignerPlugins(QObject* parent) : QObject(parent) {
  try {
    // Already mapped as this plugin's dependency; the loader shares it.
    const vcl::HMODULE package = vcl::LoadPackage(HEBDORAPK_SONAME);
    vcl::RegisterPackage(package);
    for (const vcl::TComponentClass* cls : vcl::PaletteClasses(kPage)) {
      const WidgetBinding* binding = bindingFor(cls->ClassName);
      if (!binding) continue;  // a class without a Qt widget cannot be placed on a Qt form
      // The glyph carries the class's name in capitals.
      const QByteArray glyphName = QByteArray(cls->ClassName).toUpper();
      const QImage glyph =
          decodeDib(vcl::FindResource(package, glyphName.toStdString(), vcl::RT_BITMAP));
      m_widgets.append(new CustomWidget(*binding, QString::fromUtf8(kPage), glyph, this));
    }
  } catch (const std::exception& e) {
    qWarning("Hebdora: the Designer plugin offers no widgets: %s", e.what());
  }
}

QList<QDesignerCustomWidgetInterface*> HebdoraDesignerPlugins::customWidgets() const {
  return m_widgets;
}

}  // namespace hebdora::designer
