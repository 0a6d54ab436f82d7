/*
 * Turns a click into a toggle's flip, a redraw and then the action, in that order; the public
 * fields are plain data, so code that changes them itself has to call refreshLook() before the
 * change shows.
 */
#include "VorellApp/Recording/BarButton.h"

#include "VorellCore/Interface/InterfaceColors.h"

namespace Vorell {

BarButton::BarButton(const QString& toolTip, std::function<void()> action)
    : GlassButton(toolTip), action_(std::move(action)) {
  connect(this, &QAbstractButton::clicked, this, [this] { sendAction(); });
}

void BarButton::refreshLook() {
  std::optional<NamedColor> tint;
  std::optional<NamedColor> symbolColor;
  bool dimmed = false;
  switch (role) {
    case Role::start:
      tint = accentColor();
      symbolColor = onColorForeground();
      break;
    case Role::stop:
      tint = failureColor();
      symbolColor = onColorForeground();
      break;
    case Role::pause:
      symbolColor = warningColor();
      break;
    case Role::resume:
    case Role::optionOn:
      symbolColor = successColor();
      break;
    case Role::optionOff:
      dimmed = true;
      break;
    case Role::plain:
      break;
  }
  // The fallback is a toggle's on symbol whichever state it is in: with isOn false, symbol is
  // optionSymbols->off and the fallback is still optionSymbols->on.
  const std::optional<std::string> fallback =
      optionSymbols ? std::optional<std::string>(optionSymbols->on) : std::nullopt;
  configure(symbol, fallback, label, tint, symbolColor, dimmed, false);
}

void BarButton::sendAction() {
  if (optionSymbols) {
    isOn = !isOn;
    role = isOn ? Role::optionOn : Role::optionOff;
    symbol = isOn ? optionSymbols->on : optionSymbols->off;
    refreshLook();
  }
  if (action_) action_();
}

}  // namespace Vorell
