#pragma once

#include "VorellCore/Sidecars/CaptureItem.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Vorell {

// One capture shown by some window.
struct OpenCapture {
  std::filesystem::path url;
  CaptureItem::Kind kind = CaptureItem::Kind::image;
  bool isEdited = false;
  bool operator==(const OpenCapture&) const = default;
};

// The places that show captures, so that others can ask which open captures carry edits.
// A place is registered while it lives: the registry keeps only a weak reference.
class OpenCaptures {
public:
  // What a window reports of the captures it shows, asked under the registry's lock.
  using Place = std::function<std::vector<OpenCapture>()>;

  static OpenCaptures& shared();

  // The place stays registered while the returned token lives.
  std::shared_ptr<Place> add(Place place);

  // Every open capture whose file is this file: the same file identity when both can be
  // read, else the same path once links are resolved; in registry order.
  std::vector<OpenCapture> forFile(const std::filesystem::path& url) const;
  // Whether an open capture with edits lies in the folder, at any depth.
  bool anyEditedInFolder(const std::filesystem::path& folder) const;

private:
  std::vector<OpenCapture> liveCaptures() const;

  mutable std::mutex lock_;
  mutable std::vector<std::weak_ptr<Place>> places_;
};

}  // namespace Vorell
