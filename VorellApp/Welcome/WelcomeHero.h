#pragma once

#include "VorellCore/Welcome/WelcomeScene.h"

#include <QPolygonF>
#include <QWidget>

#include <memory>
#include <optional>

class QWindow;

namespace Vorell {

// The hello page's stage: five command cards around the application icon, in perspective, each
// a bitmap made once and drawn onto its projected corners, back to front. The window poses it
// on every tick from the scene's keyframes and reads the lean the pointer asks for.
class WelcomeHero : public QWidget {
public:
  explicit WelcomeHero(QWidget* parent = nullptr);
  ~WelcomeHero() override;

  // Poses every card and the icon. A frame with fewer card poses leaves the other cards as
  // they were.
  void apply(const WelcomeScene::Frame& frame);

  // The lean the pointer over the window asks for; none while it is away.
  const std::optional<WelcomeScene::Lean>& pointerLean() const;

  // Where each card's face and the icon's square stand in the view now (top-left, top-right,
  // bottom-right, bottom-left in Qt's coordinates), for checks and drawing alike.
  QPolygonF cardCorners(std::size_t index) const;
  QPolygonF iconCorners() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void followPointerOf(QWindow* window);

  struct Stage;
  std::unique_ptr<Stage> stage_;
};

}  // namespace Vorell
