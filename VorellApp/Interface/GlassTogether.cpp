/*
 * Holds one content view at a time and pins it to its own edges; a replaced view is hidden and
 * detached, not deleted.
 */
#include "VorellApp/Interface/GlassTogether.h"

#include "VorellApp/Interface/PinToEdges.h"

namespace Vorell {

GlassTogether::GlassTogether(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("glassTogether"));
}

void GlassTogether::setContentView(QWidget* view) {
  if (view == contentView_) return;
  if (contentView_) {
    contentView_->hide();
    contentView_->setParent(nullptr);
  }
  contentView_ = view;
  if (view) pinToEdges(view, this, 0);
}

}  // namespace Vorell
