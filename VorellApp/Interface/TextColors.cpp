#include "VorellApp/Interface/TextColors.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace Vorell {

namespace {

// The shared colours live for the whole run, so their addresses stand for them.
constexpr const char* textColorProperty = "vorellTextColor";
constexpr const char* placeholderColorProperty = "vorellPlaceholderColor";

const NamedColor* storedColor(const QWidget* view, const char* property) {
  const QVariant stored = view->property(property);
  if (!stored.isValid()) return nullptr;
  return reinterpret_cast<const NamedColor*>(stored.value<quintptr>());
}

void store(QWidget* view, const char* property, const NamedColor& color) {
  view->setProperty(property, QVariant::fromValue(reinterpret_cast<quintptr>(&color)));
}

}  // namespace

void setTextColor(QWidget* view, const NamedColor& color) {
  QPalette palette = view->palette();
  const QColor shown = color.current();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::All, role, shown);
  }
  view->setPalette(palette);
  store(view, textColorProperty, color);
}

const NamedColor* textColorOf(const QWidget* view) { return storedColor(view, textColorProperty); }

void setPlaceholderColor(QWidget* view, const NamedColor& color) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::All, QPalette::PlaceholderText, color.current());
  view->setPalette(palette);
  store(view, placeholderColorProperty, color);
}

const NamedColor* placeholderColorOf(const QWidget* view) { return storedColor(view, placeholderColorProperty); }

void refreshNamedColors() {
  for (QWidget* view : QApplication::allWidgets()) {
    if (const NamedColor* color = textColorOf(view)) setTextColor(view, *color);
    if (const NamedColor* color = placeholderColorOf(view)) setPlaceholderColor(view, *color);
    view->update();
  }
}

}  // namespace Vorell
