#include "VorellApp/Settings/ResetButton.h"

#include "VorellCore/Interface/InterfaceColors.h"

namespace Vorell {

// The own art fills 20 points; the icon theme's symbol, when there is no own art, 15.
ResetButton::ResetButton(ShortcutAction shortcut, const QString& toolTip, std::function<void()> handler,
                         QWidget* parent)
    : SymbolButton("vorell.revert", std::nullopt, warningColor(), toolTip, 15, 0, std::move(handler), parent),
      shortcut_(shortcut) {
  setObjectName(QStringLiteral("resetButton"));
}

}  // namespace Vorell
