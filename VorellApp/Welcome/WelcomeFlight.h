#pragma once

#include "VorellApp/Welcome/WelcomeLanding.h"
#include "VorellCore/Welcome/WelcomeEnding.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QTimer>

#include <memory>
#include <optional>

class QWidget;

namespace Vorell {

// Carries the application icon across the screen once the welcome window has gone: a small
// frameless panel above every window on every desktop, which never takes the keyboard or a
// click and is left out of the program's own captures. It lives on after the window as the
// one current flight until it lands.
class WelcomeFlight : public QObject {
public:
  // From the end mark's body on screen (placement space) to the landing, if any.
  WelcomeFlight(std::optional<WelcomeLanding> landing, const QRectF& start);
  ~WelcomeFlight() override;

  // The flight under way; a new one replaces (and ends) the old one.
  static WelcomeFlight* current();
  static void setCurrent(std::unique_ptr<WelcomeFlight> flight);

  // Shows the panel at the first keyframe and starts the clock.
  void start();
  // Advances to the clock's time (or the held time); lands at the flight's end.
  void frameDue();
  // Puts the end state on screen, runs the landing's arrival, hides the panel and lets the
  // current flight go.
  void land();
  // Places the panel and draws the icon as the keyframe has it.
  void apply(const WelcomeEnding::Flying& flying);

  // Holds the flight at a time since it began, for checks; none lets it run.
  void hold(std::optional<double> seconds);
  bool isLanded() const { return landed_; }
  QWidget* panel() const;
  const QPointF& from() const { return from_; }
  double side() const { return side_; }

private:
  class Panel;

  std::unique_ptr<Panel> panel_;
  QPointF from_;
  double side_ = 0;
  std::optional<WelcomeLanding> landing_;
  QTimer clock_;
  double started_ = 0;
  std::optional<double> held_;
  bool landed_ = false;
};

}  // namespace Vorell
