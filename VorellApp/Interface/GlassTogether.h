#pragma once

#include <QWidget>

namespace Vorell {

// Groups neighbouring glass pieces of a bar so that a desktop with glass of
// its own could merge them; here it only holds its content.
class GlassTogether : public QWidget {
  Q_OBJECT

public:
  explicit GlassTogether(QWidget* parent = nullptr);

  QWidget* contentView() const { return contentView_; }
  void setContentView(QWidget* view);

private:
  QWidget* contentView_ = nullptr;
};

}  // namespace Vorell
