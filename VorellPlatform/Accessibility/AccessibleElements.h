#pragma once

#include "VorellCore/Capture/ElementCandidate.h"

#include <QPointF>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace VorellPlatform {

// The elements applications publish on the accessibility bus, read by position. Every
// call blocks (each request waits at most a quarter of a second for its application),
// so one thread of its own uses an instance, and only that thread.
class AccessibleElements {
public:
  AccessibleElements();
  ~AccessibleElements();
  AccessibleElements(const AccessibleElements&) = delete;
  AccessibleElements& operator=(const AccessibleElements&) = delete;

  // The elements of the process's windows at the point (screen space), from the one
  // under it outwards to its window; empty when the process publishes none there.
  std::vector<Vorell::ElementCandidate> elementChain(std::int32_t processIdentifier, const QPointF& point);

  // The messaging timeout of each request.
  static constexpr int timeoutMilliseconds = 250;

private:
  struct Application;
  std::shared_ptr<Application> application(std::int32_t processIdentifier);

  bool started_ = false;
  std::map<std::int32_t, std::shared_ptr<Application>> applications_;
};

}  // namespace VorellPlatform
