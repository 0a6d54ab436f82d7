#pragma once

#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Marks/SharedAnnotation.h"

#include <vector>

namespace Vorell {

class QuickMarkup;

// How the quick mark-up sheet answers its files changed elsewhere: a change is taken up on
// the next turn of the loop by ending in the editor, with the capture reopened as it now is
// and the marks just added put on it again; a conflict or a folder that cannot be checked is
// told. Main thread only.
class QuickMarkupReload {
public:
  explicit QuickMarkupReload(QuickMarkup& sheet) : sheet_(sheet) {}

  // The document's report of its files.
  void filesChangedElsewhere(HeldCapture::Standing standing, const std::vector<SharedAnnotation>& marks);
  // Takes a scheduled reopening up now; true when the capture was reopened or holds the marks
  // added meanwhile as unkept changes.
  bool reloadChangedFiles();
  bool reloadScheduled() const { return reloadScheduled_; }

private:
  QuickMarkup& sheet_;
  bool reloadScheduled_ = false;
  std::vector<SharedAnnotation> pendingAdditions_;
};

}  // namespace Vorell
