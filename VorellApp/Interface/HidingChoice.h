#pragma once

#include "VorellCore/Marks/Annotation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace Vorell {

class GlassButton;

// The pair of glass buttons beside the hiding tool that picks blur or block.
// It reports a press and leaves marking the choice to its owner.
class HidingChoice : public QObject {
  Q_OBJECT

public:
  struct Look {
    QString label;
    QString explanation;
    std::string symbol;
  };
  static Look look(Annotation::Hiding hiding);

  explicit HidingChoice(QObject* parent = nullptr);
  ~HidingChoice() override;

  // Owned by whoever places it; the choice deletes it only when never placed.
  QWidget* view() const { return view_.data(); }
  const std::vector<GlassButton*>& buttons() const { return buttons_; }

  std::function<void(Annotation::Hiding)> onChoose;

  // With `enabled` false no button looks chosen.
  void markChosen(Annotation::Hiding hiding, bool enabled);

private:
  void pressed(std::size_t index);

  // Its placer may free it first.
  QPointer<QWidget> view_;
  std::vector<GlassButton*> buttons_;
};

}  // namespace Vorell
