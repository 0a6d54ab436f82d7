#pragma once

#include "VorellCore/Marks/PictureEdit.h"

#include <memory>
#include <optional>

namespace Vorell {

class EditorDocument;

// What was reviewed before quitting: the picture document and the edit the user looked at.
// A quick mark-up sheet starts an empty one; the editor's review window fills it in.
struct QuitReview {
  std::weak_ptr<EditorDocument> picture;
  std::optional<PictureEdit> pictureEdit;

  // True when the review was taken of this very document and its current edit is still the
  // reviewed one.
  bool covers(const std::shared_ptr<EditorDocument>& document) const;
};

}  // namespace Vorell
