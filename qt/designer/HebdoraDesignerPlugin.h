// SPDX-License-Identifier: MIT
// The Qt Designer plugin: the classes of the palette page "Hebdora" as
// Designer custom widgets.
#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace hebdora::designer {

// How a palette class is shown and made in Designer.
struct WidgetBinding {
  const char* paletteClass;  // the class name in the palette registry
  const char* widgetClass;   // the Qt class that .ui files name
  const char* includeFile;   // what generated code includes
  const char* objectName;    // default object name of a new instance
  const char* toolTip;
  const char* whatsThis;
  QWidget* (*create)(QWidget* parent);
};

// One class of the page, with the page as its group and the class's glyph as icon.
class CustomWidget : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  CustomWidget(const WidgetBinding& binding, QString group, QImage glyph, QObject* parent);

  QString name() const override;
  QString group() const override;
  QString toolTip() const override;
  QString whatsThis() const override;
  QString includeFile() const override;
  QIcon icon() const override;
  bool isContainer() const override;
  QWidget* createWidget(QWidget* parent) override;
  bool isInitialized() const override;
  void initialize(QDesignerFormEditorInterface* core) override;
  QString domXml() const override;

 private:
  const WidgetBinding& m_binding;
  QString m_group;
  QImage m_glyph;
  bool m_initialized = false;
};

// The plugin's entry: loads the package Hebdorapk, runs its registration and
// offers each class of the page "Hebdora" that has a Qt widget. The package
// stays loaded for the rest of the process, as a package a designer installs,
// because forms keep widgets made from it.
class HebdoraDesignerPlugins : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

 public:
  explicit HebdoraDesignerPlugins(QObject* parent = nullptr);

  QList<QDesignerCustomWidgetInterface*> customWidgets() const override;

 private:
  QList<QDesignerCustomWidgetInterface*> m_widgets;
};

}  // namespace hebdora::designer
