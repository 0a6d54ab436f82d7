#pragma once

#include <QComboBox>
#include <QStringList>

#include <functional>

namespace Vorell {

// Gives a pop-up list or menu the popovers' colours as they are now: their opaque face, text
// and highlight. Qt draws pop-ups in the application's palette, which does not follow the desktop.
void givePopoverColors(QWidget* list);

// A pop-up menu of titles that reports the index the user chooses. It draws the
// kit's own face, a rounded cap with the chosen title and a pair of chevrons,
// and opens its list on the popovers' face; every colour is taken as it is
// drawn, so it follows the desktop turning light or dark.
class ChoiceMenu : public QComboBox {
  Q_OBJECT

public:
  // A selected index outside the items shows none selected.
  ChoiceMenu(const QStringList& items, int selected, std::function<void(int)> handler, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void showPopup() override;

  static constexpr int faceHeight = 26;
  static constexpr double cornerRadius = 7;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<void(int)> handler_;
};

}  // namespace Vorell
