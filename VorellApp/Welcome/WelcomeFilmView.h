#pragma once

#include "VorellCore/Welcome/WelcomeFilm.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Vorell {

// Shows the welcome film one frame at a time; it knows nothing about time. Every bitmap it
// draws (the pictures, the badge, the photos, the scissors at each closing step, the shadows)
// is made once for the program, at twice the pixel density; a frame only places them, so any
// frame rate follows the script exactly.
class WelcomeFilmView : public QWidget {
public:
  explicit WelcomeFilmView(QWidget* parent = nullptr);
  ~WelcomeFilmView() override;

  // Shows the frame at once. Main thread only.
  void showFrame(const WelcomeFilm::Frame& frame);
  // The last frame shown; a resized view shows it again around its new centre.
  const std::optional<WelcomeFilm::Frame>& shown() const;

  // Called when the view is clicked.
  std::function<void()> onClick;

  // What the view holds, for checks: the scissors' closing step on show (-1 before any) and how
  // often a counter's text was set.
  int scissorsStep() const;
  int counterTextSettings() const;

  // For checks: false draws every shot afresh at every frame, the reference for the pictures of
  // the shots kept while they stand still.
  void setKeepsShots(bool keeps);

protected:
  void paintEvent(QPaintEvent* event) override;
  // The shots' pictures are let go once the film is off the screen.
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  struct Drawing;
  std::unique_ptr<Drawing> drawing_;
};

}  // namespace Vorell
