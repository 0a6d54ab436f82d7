#include "VorellApp/Capture/ElementLocator.h"

#include "VorellApp/Timing/RunAfterDelay.h"

namespace Vorell {

namespace {

class NothingFound final : public ElementLocator {
public:
  void locate(std::int32_t, const QPointF&, Completion completion) override {
    // Answered on a later turn of the loop, as a real lookup would be.
    runAfterDelay(0, [completion = std::move(completion)] { completion({}); });
  }
};

}  // namespace

std::unique_ptr<ElementLocator> ElementLocator::findingNothing() {
  return std::make_unique<NothingFound>();
}

}  // namespace Vorell
