#pragma once

#include "VorellCore/Marks/SharedAnnotation.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace Vorell {

class EditorDocument;

// A reopening that waits after the files of the capture on show were changed elsewhere, with
// the marks the user had just added that could not be written; they are put back after the
// capture is reopened as its files now are.
struct CaptureReload {
  // Takes in a further report about the same capture: marks not yet here are appended in
  // their order, a mark already here (by its id) is not added twice.
  void merge(const std::vector<SharedAnnotation>& marks, bool report);

  // The capture's URL as the window knew it when the change was reported.
  std::filesystem::path url;
  // The picture document on show then; none for a video.
  std::shared_ptr<EditorDocument> source;
  // In the order the user added them.
  std::vector<SharedAnnotation> adding;
  // A user action was not done because of the change and the user must be told so.
  bool reportsUnfinishedAction = false;
};

}  // namespace Vorell
