#include "VorellApp/Interface/ChoiceMenu.h"

namespace Vorell {

ChoiceMenu::ChoiceMenu(const QStringList& items, int selected, std::function<void(int)> handler, QWidget* parent)
    : QComboBox(parent), handler_(std::move(handler)) {
  setObjectName(QStringLiteral("choiceMenu"));
  addItems(items);
  setCurrentIndex(selected >= 0 && selected < count() ? selected : -1);
  // Only the user's choice is reported, not a change made by the program.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (handler_) handler_(index);
  });
}

}  // namespace Vorell
