#pragma once

#include <QSize>

class QWidget;

namespace Vorell {

// The size a view asks for once laid out, within its least and greatest sizes; a view whose
// height follows its width (wrapping text) gets the height for its preferred width. A view
// without a layout has no size hint, so its fixed or least size stands in.
QSize fittingSize(QWidget* view);

}  // namespace Vorell
