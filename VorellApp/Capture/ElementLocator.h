#pragma once

#include "VorellCore/Capture/ElementCandidate.h"
#include "VorellCore/Capture/ScreenSpace.h"

#include <QPointF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vorell {

// Finds the accessibility elements of a process at a global point, innermost first, their
// frames in global points.
// locate returns at once; the completion runs later on the main thread, once per
// request, in the order asked.
class ElementLocator {
public:
  using Completion = std::function<void(std::vector<ElementCandidate>)>;

  virtual ~ElementLocator() = default;
  virtual void locate(std::int32_t processIdentifier, const QPointF& point, Completion completion) = 0;

  // Finds nothing, so whole windows are offered.
  static std::unique_ptr<ElementLocator> findingNothing();
  // The monitors of the moment, asked on the main thread at each lookup; none without them.
  using SpaceSource = std::function<std::optional<ScreenSpace>()>;
  // Reads the elements from the accessibility bus on one thread of its own. The bus speaks
  // root-window pixels, so points and frames go through the monitors of the moment.
  static std::unique_ptr<ElementLocator> accessibility(SpaceSource space = liveSpace());
  // The X server's monitors.
  static SpaceSource liveSpace();
};

}  // namespace Vorell
