#pragma once

#include "VorellCore/Document/HeldThumbnail.h"
#include "VorellCore/Sidecars/CaptureItem.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Vorell {

// One capture shown by some window.
struct OpenCapture {
  std::filesystem::path url;
  CaptureItem::Kind kind = CaptureItem::Kind::image;
  bool isEdited = false;
  bool operator==(const OpenCapture&) const = default;
};

// A place that holds captures open: the editor window, quick mark-up.
class ShowsCaptures {
public:
  virtual ~ShowsCaptures() = default;
  // The captures the place shows now.
  virtual std::vector<OpenCapture> openCaptures() const = 0;
  // None when the place does not show the capture.
  virtual std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path& capture) const = 0;
};

// The places that show captures, so that others can ask which open captures carry edits and
// how a capture looks while it is held open. The registry keeps only weak references: a
// place leaves by being released. Places are always asked outside the registry's lock, so a
// place may use the registry while it answers.
class OpenCaptures {
public:
  static OpenCaptures& shared();

  void registerPlace(const std::shared_ptr<ShowsCaptures>& place);

  // A place that answers with a function and offers no thumbnails; it stays registered while
  // the returned token lives.
  using Place = std::function<std::vector<OpenCapture>()>;
  std::shared_ptr<ShowsCaptures> add(Place place);

  // Every living place's captures, in registration order.
  std::vector<OpenCapture> current() const;
  // `blocked` as soon as a place blocks or two places offer different states; else the last
  // snapshot offered, or none.
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path& capture) const;
  // Whether an open capture with edits lies in the folder, at any depth.
  bool anyEditedInFolder(const std::filesystem::path& folder) const;
  // Every open capture whose file is this file: the same file identity when both can be
  // read, else the same place once links are resolved; in registry order.
  std::vector<OpenCapture> capturesOf(const std::filesystem::path& url) const;

  static bool inFolder(const std::filesystem::path& capture, const std::filesystem::path& folder);

private:
  std::vector<std::shared_ptr<ShowsCaptures>> livingPlaces() const;

  mutable std::mutex lock_;
  std::vector<std::weak_ptr<ShowsCaptures>> places_;
};

}  // namespace Vorell
