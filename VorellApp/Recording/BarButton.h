#pragma once

#include "VorellApp/Interface/GlassButton.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace Vorell {

// The recording toolbar's button: a glass button whose colours follow its role. A toggle (one
// with a pair of on and off symbols) flips itself before its action runs, so the action always
// sees the new state.
class BarButton : public GlassButton {
  Q_OBJECT

public:
  enum class Role { start, stop, pause, resume, optionOn, optionOff, plain };

  struct OptionSymbols {
    std::string on;
    std::string off;
  };

  BarButton(const QString& toolTip, std::function<void()> action);

  Role role = Role::plain;
  bool isOn = false;
  std::string symbol;
  std::optional<QString> label;
  // Present exactly on toggles.
  std::optional<OptionSymbols> optionSymbols;

  // Shows the symbol, the label and the role's colours.
  void refreshLook();
  // What a click does: a toggle flips first, then the action runs.
  void sendAction();

private:
  std::function<void()> action_;
};

}  // namespace Vorell
