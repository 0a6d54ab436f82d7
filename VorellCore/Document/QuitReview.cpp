/*
 * Compares a weakly held document and a stored edit with the live ones; an empty review covers
 * nothing.
 */
#include "VorellCore/Document/QuitReview.h"

#include "VorellCore/Document/EditorDocument.h"

namespace Vorell {

bool QuitReview::covers(const std::shared_ptr<EditorDocument>& document) const {
  const auto reviewed = picture.lock();
  return document && reviewed == document && pictureEdit && *pictureEdit == document->history().current;
}

}  // namespace Vorell
