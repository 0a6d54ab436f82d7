#pragma once

#include <QRectF>
#include <QString>

namespace Vorell {

// One recognised run of text and where it lies, in normalised picture coordinates:
// the picture spans 0 to 1 on both axes, x grows to the right and y upward, so a
// greater y is higher in the picture.
struct TextFragment {
  QString text;
  QRectF box;

  friend bool operator==(const TextFragment&, const TextFragment&) = default;
};

}  // namespace Vorell
