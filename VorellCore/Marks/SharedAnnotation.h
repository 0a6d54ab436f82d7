#pragma once

#include "VorellCore/Marks/Annotation.h"

#include <memory>
#include <utility>

namespace Vorell {

// A mark held by value semantics over a shared, immutable copy. Lists of marks in an
// undo history share every mark an edit did not touch, so a long history costs little.
class SharedAnnotation {
public:
  SharedAnnotation(Annotation annotation) : mark_(std::make_shared<const Annotation>(std::move(annotation))) {}

  const Annotation& operator*() const { return *mark_; }
  const Annotation* operator->() const { return mark_.get(); }
  const Annotation& get() const { return *mark_; }
  bool sharesStorageWith(const SharedAnnotation& other) const { return mark_ == other.mark_; }

  friend bool operator==(const SharedAnnotation& left, const SharedAnnotation& right) {
    return left.mark_ == right.mark_ || *left.mark_ == *right.mark_;
  }

private:
  std::shared_ptr<const Annotation> mark_;
};

}  // namespace Vorell
