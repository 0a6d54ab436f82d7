#pragma once

#include <QComboBox>
#include <QStringList>

#include <functional>

namespace Vorell {

// A pop-up menu of titles that reports the index the user chooses.
class ChoiceMenu : public QComboBox {
  Q_OBJECT

public:
  // A selected index outside the items shows none selected.
  ChoiceMenu(const QStringList& items, int selected, std::function<void(int)> handler, QWidget* parent = nullptr);

private:
  std::function<void(int)> handler_;
};

}  // namespace Vorell
