#pragma once

#include "VorellCore/Canvas/CanvasDocument.h"

#include <memory>

namespace Vorell {

class EditorDocument;

// Shows a picture document on the canvas: the canvas reads the document's picture and current
// edit and hands it whole edits and history steps; the document writes its sidecar itself.
class EditorCanvasDocument : public CanvasDocument {
public:
  explicit EditorCanvasDocument(std::shared_ptr<EditorDocument> document);

  const std::shared_ptr<EditorDocument>& document() const { return document_; }

  PictureSize size() const override;
  const PictureEdit& currentEdit() const override;
  QImage picture() const override;
  const QImage* obscured() override;
  void apply(const PictureEdit& edit) override;
  void undo() override;
  void redo() override;
  std::filesystem::path url() const override;
  std::optional<FileIdentity> openedIdentity() const override;

private:
  std::shared_ptr<EditorDocument> document_;
};

}  // namespace Vorell
