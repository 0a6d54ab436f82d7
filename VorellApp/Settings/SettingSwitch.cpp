/*
 * Draws the switch and sets it up as a checkable button. The base class flips the checked state
 * and each repaint reads that state afresh, so nothing here writes to the store. A switch made
 * from a setting keeps the getter and setter for whoever handles its click.
 */
#include "VorellApp/Settings/SettingSwitch.h"

#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QPainter>

namespace Vorell {

namespace {

// The small switch: a rounded track with a round knob that slides to the side that is on.
constexpr QSize trackSize(32, 18);
constexpr double knobInset = 2;

}  // namespace

// The setting is read once, here; a later change in the store does not move the knob. The pointers
// are assigned in the body because a delegating constructor cannot initialise members.
SettingSwitch::SettingSwitch(const SettingsStore& settings, Getter getter, Setter setter, QWidget* parent)
    : SettingSwitch((settings.*getter)(), parent) {
  getter_ = getter;
  setter_ = setter;
}

SettingSwitch::SettingSwitch(bool on, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("settingSwitch"));
  setCheckable(true);
  setChecked(on);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingSwitch::sizeHint() const {
  return trackSize;
}

void SettingSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF track(QPointF((width() - trackSize.width()) / 2.0, (height() - trackSize.height()) / 2.0),
                     QSizeF(trackSize));
  const double radius = track.height() / 2;
  // Colours as the desktop's look is now, so a switch to dark reaches an open window.
  QColor fill = isChecked() ? accentColor().current() : softFillColor().current();
  if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.5);
  painter.setBrush(fill);
  painter.drawRoundedRect(track, radius, radius);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accentColor().current(), 2));
    painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    painter.setPen(Qt::NoPen);
  }
  const double knob = track.height() - 2 * knobInset;
  // The knob keeps 2 from the track's edge on either side. With a track of 32 by 18 it is 14 wide,
  // so from the track's left edge it starts at 2 when off and at 32 - 2 - 14 = 16 when on.
  const double left = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
  const QRectF knobRect(left, track.top() + knobInset, knob, knob);
  painter.setBrush(glassShadowColor().current());
  painter.drawEllipse(knobRect.translated(0, 0.5));
  painter.setBrush(plainWhite().current());
  painter.drawEllipse(knobRect);
}

}  // namespace Vorell
