#pragma once

#include "VorellApp/Interface/SymbolButton.h"
#include "VorellCore/Keys/ShortcutAction.h"

#include <functional>

namespace Vorell {

// The orange arrow beside a shortcut that puts its default combination back.
class ResetButton : public SymbolButton {
  Q_OBJECT

public:
  ResetButton(ShortcutAction shortcut, const QString& toolTip, std::function<void()> handler,
              QWidget* parent = nullptr);

  ShortcutAction shortcut() const { return shortcut_; }

private:
  ShortcutAction shortcut_;
};

}  // namespace Vorell
