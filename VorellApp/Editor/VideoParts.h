#pragma once

#include "VorellCore/Document/EditorError.h"

#include <QString>

#include <memory>

namespace VorellPlatform {
class VideoSession;
}  // namespace VorellPlatform

namespace Vorell {

// What the video workbench and its parts share: the session they hand each other, and an
// editor error in a notice's words, in the interface language.
using VideoSessionPointer = std::shared_ptr<VorellPlatform::VideoSession>;

inline QString errorWords(const EditorError& error) {
  return QString::fromStdString(error.errorDescription());
}

}  // namespace Vorell
