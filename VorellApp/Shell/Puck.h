#pragma once

#include "VorellCore/Interface/NamedColor.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QMenu;
class QVariantAnimation;

namespace Vorell {

// The round handle at the left end of the launcher bar: a click folds or unfolds the
// bar, a drag moves it, a right click opens its menu. Open, it shows a small symbol;
// compact, a disc with the brand mark.
class Puck : public QWidget {
  Q_OBJECT

public:
  // Points the pointer moves on either axis before a press becomes a drag.
  static constexpr double dragThreshold = 3;
  // Whether a press that has moved by the distance is a drag from now on.
  static bool becomesDrag(bool hasMoved, const QPointF& distance);

  Puck();

  std::function<void()> onClick;
  std::function<void()> onMoved;
  std::function<QMenu*()> menuMaker;

  // Shows the symbol in the tint instead of the disc; the tint follows the desktop's look.
  void setSymbol(const std::string& name, const NamedColor& tint);
  // Shows the disc instead of a symbol.
  void showDisc();
  const std::string& symbol() const { return symbol_; }
  bool showsDisc() const { return symbol_.empty(); }
  void setTip(const QString& words) { tip_ = words; }
  const QString& tip() const { return tip_; }

  // The band of colours that sweeps across the handle.
  void glint(double seconds);
  bool isGlinting() const;

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  std::string symbol_;
  std::optional<NamedColor> tint_;
  QImage mark_;
  QString tip_;
  // At the press: the pointer on screen and the window's position.
  std::optional<std::pair<QPointF, QPoint>> start_;
  bool hasMoved_ = false;
  QPointer<QVariantAnimation> glint_;
  double glintShift_ = -1.1;
};

}  // namespace Vorell
