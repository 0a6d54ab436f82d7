/*
 * Settles a view's layout, then clamps its preferred size to its limits.
 */
#include "VorellApp/Interface/FittingSize.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace Vorell {

QSize fittingSize(QWidget* view) {
  if (view->layout()) view->layout()->activate();
  QSize size = view->sizeHint().expandedTo(view->minimumSizeHint()).expandedTo(view->minimumSize());
  size = size.boundedTo(view->maximumSize()).expandedTo(QSize(0, 0));
  // Height for width comes last, as it needs the final width, and may pass the maximum height.
  if (view->hasHeightForWidth()) size.setHeight(std::max(size.height(), view->heightForWidth(size.width())));
  return size;
}

}  // namespace Vorell
