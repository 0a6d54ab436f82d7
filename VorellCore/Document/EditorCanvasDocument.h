#pragma once

#include "VorellCore/Canvas/CanvasDocument.h"
#include "VorellCore/Document/EditorDocument.h"

#include <memory>

namespace Vorell {

// An open picture capture as the canvas sees it: every edit and history step goes to the
// document, which keeps it in the marks sidecar by its own rules.
class EditorCanvasDocument final : public CanvasDocument {
public:
  explicit EditorCanvasDocument(std::shared_ptr<EditorDocument> document) : document_(std::move(document)) {}

  const std::shared_ptr<EditorDocument>& document() const { return document_; }

  PictureSize size() const override { return document_->size(); }
  const PictureEdit& currentEdit() const override { return document_->history().current; }
  QImage picture() const override { return document_->image(); }
  const QImage* obscured() override {
    const QImage& obscured = document_->obscured();
    return obscured.isNull() ? nullptr : &obscured;
  }
  void apply(const PictureEdit& edit) override { document_->apply(edit); }
  void undo() override { document_->undo(); }
  void redo() override { document_->redo(); }
  std::filesystem::path url() const override { return document_->url(); }
  std::optional<SidecarFile::FileIdentity> openedIdentity() const override { return document_->openedIdentity(); }

private:
  std::shared_ptr<EditorDocument> document_;
};

}  // namespace Vorell
