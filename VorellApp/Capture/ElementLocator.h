#pragma once

#include "VorellCore/Capture/ElementCandidate.h"

#include <QPointF>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Vorell {

// Finds the accessibility elements of a process at a global point, innermost first.
// locate returns at once; the completion runs later on the main thread, once per
// request, in the order asked.
class ElementLocator {
public:
  using Completion = std::function<void(std::vector<ElementCandidate>)>;

  virtual ~ElementLocator() = default;
  virtual void locate(std::int32_t processIdentifier, const QPointF& point, Completion completion) = 0;

  // Finds nothing, so whole windows are offered.
  static std::unique_ptr<ElementLocator> findingNothing();
  // Reads the elements from the accessibility bus on one thread of its own.
  static std::unique_ptr<ElementLocator> accessibility();
};

}  // namespace Vorell
