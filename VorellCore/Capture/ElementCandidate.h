#pragma once

#include <QRectF>
#include <QString>

namespace Vorell {

// One accessibility element under the pointer: its frame in the global space and its
// role ("AXWindow"; empty when it reports none).
struct ElementCandidate {
  QRectF frame;
  QString role;

  friend bool operator==(const ElementCandidate&, const ElementCandidate&) = default;
};

}  // namespace Vorell
