#pragma once

#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/SameFile.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Video/VideoEdit.h"

#include <filesystem>
#include <optional>

namespace Vorell {

// What leaving a capture needs of a video the editor holds open: its cuts now, whether they are
// kept, where it is and how it stands against its files. The video workbench's sessions answer it.
class HeldVideo {
public:
  struct Inspection {
    HeldCapture::Standing standing = HeldCapture::Standing::asHeld;
    std::optional<EditorError> refusal;
  };

  virtual ~HeldVideo() = default;
  virtual VideoEdit currentEdit() const = 0;
  virtual bool hasUnkeptChanges() = 0;
  // Where the video is now, or where it was opened when its files cannot tell.
  virtual std::filesystem::path currentURL() const = 0;
  virtual std::optional<FileIdentity> openedIdentity() const = 0;
  virtual Inspection inspect() = 0;
};

}  // namespace Vorell
