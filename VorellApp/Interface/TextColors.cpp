/*
 * Colours views through their palettes and notes on each view, as a dynamic property, the address
 * of the named colour it was given. refreshNamedColors reads those notes back and runs the same
 * setters again, so the palettes take the colours' current values. It then sends every view the
 * appearance-change event, by which views such as SymbolButton remake what they derived from a
 * colour.
 */
#include "VorellApp/Interface/TextColors.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace Vorell {

namespace {

// The shared colours live for the whole run, so their addresses stand for them.
constexpr const char* textColorProperty = "vorellTextColor";
constexpr const char* placeholderColorProperty = "vorellPlaceholderColor";

const NamedColor* storedColor(const QWidget* view, const char* property) {
  const QVariant stored = view->property(property);
  // An unset property reads as an invalid variant, which tells a view never given a colour from
  // one that has it.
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
  // Labels, text fields and buttons read different roles, so all three are set, and in every
  // colour group, disabled included.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::All, role, shown);
  }
  view->setPalette(palette);
  store(view, textColorProperty, color);
}

const NamedColor* textColorOf(const QWidget* view) {
  return storedColor(view, textColorProperty);
}

void setPlaceholderColor(QWidget* view, const NamedColor& color) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::All, QPalette::PlaceholderText, color.current());
  view->setPalette(palette);
  store(view, placeholderColorProperty, color);
}

const NamedColor* placeholderColorOf(const QWidget* view) {
  return storedColor(view, placeholderColorProperty);
}

QEvent::Type appearanceChangeEvent() {
  // Registered once and kept: a new number at each call would never match the one a view compares
  // with.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void refreshNamedColors() {
  const QWidgetList views = QApplication::allWidgets();
  for (QWidget* view : views) {
    if (const NamedColor* color = textColorOf(view)) setTextColor(view, *color);
    if (const NamedColor* color = placeholderColorOf(view)) setPlaceholderColor(view, *color);
  }
  // Named colours first, so a view remaking itself reads its children's new colours.
  for (const QPointer<QWidget>& view : std::vector<QPointer<QWidget>>(views.begin(), views.end())) {
    // Handling the event may delete other views, so the list holds guarded pointers and skips
    // those gone.
    if (!view) continue;
    QEvent changed(appearanceChangeEvent());
    QCoreApplication::sendEvent(view, &changed);
    view->update();
  }
}

}  // namespace Vorell
