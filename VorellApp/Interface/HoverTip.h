#pragma once

#include "VorellApp/Interface/GlassPanel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace Vorell {

// The application's own tool tip: one small glass label for the whole
// application, shown a quarter of a second after the pointer enters a control
// and at once while the pointer moves along a row of controls.
class HoverTip : public QObject {
  Q_OBJECT

public:
  static HoverTip& shared();

  // Asks for a tip next to the anchor, after the delay the rules give.
  void show(const QString& words, QWidget* anchor);
  // Builds and shows the tip at once.
  void present(const QString& words, QWidget* anchor);
  // Hides the tip and cancels a pending one.
  void hide();

  GlassPanel* panel() const { return panel_; }
  bool isPending() const { return pending_.isActive(); }
  // The wait a tip asked for now would have, in seconds.
  double delaySeconds() const;

  static constexpr double firstDelaySeconds = 0.25;
  static constexpr double followOnSeconds = 0.3;

private:
  HoverTip();

  QPointer<GlassPanel> panel_;
  QTimer pending_;
  QString pendingWords_;
  QPointer<QWidget> pendingAnchor_;
  QDateTime lastHidden_;
};

}  // namespace Vorell
