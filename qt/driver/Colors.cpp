// System and plain colours of the class library as Qt colours.
#include <QGuiApplication>
#include <cstdint>

#include "hebdora/qt/driver/QtRasterDevice.h"

namespace vclqt {

namespace {

// Classic colours for system colours when no application (and so no palette) exists.
QColor FallbackSystemColor(std::uint32_t index) {
  switch (index) {
    case 0x05:
      return QColor(255, 255, 255);  // clWindow
    case 0x0D:
      return QColor(0, 120, 215);  // clHighlight
    case 0x0E:
      return QColor(255, 255, 255);  // clHighlightText
    case 0x0F:
      return QColor(240, 240, 240);  // clBtnFace
    case 0x10:
      return QColor(160, 160, 160);  // clBtnShadow
    case 0x11:
      return QColor(109, 109, 109);  // clGrayText
    case 0x18:
      return QColor(255, 255, 225);  // clInfoBk
    default:
      return QColor(0, 0, 0);
  }
}

}  // namespace

QColor ResolveColor(vcl::TColor color, const QPalette& palette) {
  if (!vcl::IsSystemColor(color)) {
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
  }
  QColor c;
  switch (color & 0x00FFFFFFu) {
    case 0x00:
      c = palette.color(QPalette::Button);
      break;  // clScrollBar
    case 0x01:
      c = palette.color(QPalette::Window);
      break;  // clBackground
    case 0x02:
      c = palette.color(QPalette::Highlight);
      break;  // clActiveCaption
    case 0x03:
      c = palette.color(QPalette::Mid);
      break;  // clInactiveCaption
    case 0x04:
      c = palette.color(QPalette::Window);
      break;  // clMenu
    case 0x05:
      c = palette.color(QPalette::Base);
      break;  // clWindow
    case 0x06:
      c = palette.color(QPalette::WindowText);
      break;  // clWindowFrame
    case 0x07:
      c = palette.color(QPalette::WindowText);
      break;  // clMenuText
    case 0x08:
      c = palette.color(QPalette::Text);
      break;  // clWindowText
    case 0x09:
      c = palette.color(QPalette::HighlightedText);
      break;  // clCaptionText
    case 0x0A:
      c = palette.color(QPalette::Button);
      break;  // clActiveBorder
    case 0x0B:
      c = palette.color(QPalette::Button);
      break;  // clInactiveBorder
    case 0x0C:
      c = palette.color(QPalette::Dark);
      break;  // clAppWorkSpace
    case 0x0D:
      c = palette.color(QPalette::Highlight);
      break;  // clHighlight
    case 0x0E:
      c = palette.color(QPalette::HighlightedText);
      break;  // clHighlightText
    case 0x0F:
      c = palette.color(QPalette::Button);
      break;  // clBtnFace
    case 0x10:
      c = palette.color(QPalette::Dark);
      break;  // clBtnShadow
    case 0x11:
      c = palette.color(QPalette::Disabled, QPalette::Text);
      break;  // clGrayText
    case 0x12:
      c = palette.color(QPalette::ButtonText);
      break;  // clBtnText
    case 0x13:
      c = palette.color(QPalette::Disabled, QPalette::WindowText);
      break;  // clInactiveCaptionText
    case 0x14:
      c = palette.color(QPalette::Light);
      break;  // clBtnHighlight
    case 0x15:
      c = palette.color(QPalette::Shadow);
      break;  // cl3DDkShadow
    case 0x16:
      c = palette.color(QPalette::Midlight);
      break;  // cl3DLight
    case 0x17:
      c = palette.color(QPalette::ToolTipText);
      break;  // clInfoText
    case 0x18:
      c = palette.color(QPalette::ToolTipBase);
      break;  // clInfoBk
    default:
      c = palette.color(QPalette::Text);
      break;
  }
  // The image has no alpha channel; a translucent palette entry is shown opaque.
  c.setAlpha(255);
  return c;
}

QColor ResolveColor(vcl::TColor color) {
  if (vcl::IsSystemColor(color) && QGuiApplication::instance() == nullptr) {
    return FallbackSystemColor(color & 0x00FFFFFFu);
  }
  if (!vcl::IsSystemColor(color)) return ResolveColor(color, QPalette());
  return ResolveColor(color, QGuiApplication::palette());
}

}  // namespace vclqt
