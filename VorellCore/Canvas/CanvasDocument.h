#pragma once

#include "VorellCore/Files/FileIdentity.h"
#include "VorellCore/Marks/PictureEdit.h"
#include "VorellCore/Marks/PictureGeometry.h"

#include <QImage>

#include <filesystem>
#include <optional>

namespace Vorell {

// What the picture canvas needs of the document it shows. The canvas never writes files: it
// hands the document whole edits and asks it to step through its history, and the owner tells
// the canvas when the document changed. Main thread only.
class CanvasDocument {
public:
  virtual ~CanvasDocument() = default;

  // The picture's size in points: a blank document's blank size, else its pixels over its scale.
  virtual PictureSize size() const = 0;
  // The edit on show: the marks in drawing order and the crop.
  virtual const PictureEdit& currentEdit() const = 0;
  // The picture's pixels; a null image for a blank document. The canvas rebuilds what it keeps
  // of the picture when the image's cache key changes, so a replaced picture is shown anew.
  virtual QImage picture() const = 0;
  // The hiding copy of the picture that blur marks are drawn from, made once by the document;
  // null when there is none.
  virtual const QImage* obscured() = 0;

  // Makes the edit the current one, keeping it as the document's rules allow (it may refuse).
  virtual void apply(const PictureEdit& edit) = 0;
  virtual void undo() = 0;
  virtual void redo() = 0;

  // The capture's file; empty for a blank document. Marks copied from it are told apart by it.
  virtual std::filesystem::path url() const = 0;
  // The identity of the file the document opened; none for a blank document or when it could
  // not be read.
  virtual std::optional<FileIdentity> openedIdentity() const = 0;
};

}  // namespace Vorell
