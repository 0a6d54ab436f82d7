/*
 * Stands in for a picture document in memory. Edits enter through apply, which lists them and
 * records them in the history that currentEdit reads, while undo and redo are counted and passed
 * on to that history. The picture is kept apart from the edits, with a pixelated copy made from it
 * on demand.
 */
#pragma once

#include "VorellCore/Canvas/CanvasDocument.h"
#include "VorellCore/Marks/AnnotationRenderer.h"
#include "VorellCore/Marks/History.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace VorellTest {

// A picture document held in memory: it records every edit it is handed and keeps a history,
// so tests see exactly what the canvas asked of it.
class FakeCanvasDocument : public Vorell::CanvasDocument {
public:
  explicit FakeCanvasDocument(Vorell::PictureSize size = {400, 300}, std::filesystem::path url = "/captures/one.png")
      : size_(size), url_(std::move(url)) {
    picture_ = QImage(static_cast<int>(size.width), static_cast<int>(size.height), QImage::Format_RGB32);
    picture_.fill(QColor(200, 210, 220));
  }

  Vorell::History<Vorell::PictureEdit> history{Vorell::PictureEdit{}};
  std::vector<Vorell::PictureEdit> applied;
  int undos = 0;
  int redos = 0;
  // Refused edits are counted but change nothing.
  bool refuses = false;
  std::optional<Vorell::FileIdentity> identity;
  std::function<void()> onChange;

  void setPicture(QImage picture) {
    picture_ = std::move(picture);
    obscured_.reset();
  }
  // Starts a new history from this edit; the applied list and the counters stay as they were, and
  // onChange is not called.
  void setEdit(Vorell::PictureEdit edit) { history = Vorell::History<Vorell::PictureEdit>(std::move(edit)); }

  Vorell::PictureSize size() const override { return size_; }
  const Vorell::PictureEdit& currentEdit() const override { return history.current; }
  QImage picture() const override { return picture_; }
  const QImage* obscured() override {
    // Made on first use and kept until setPicture drops it, which also ends the life of the
    // pointer handed out. The scale is picture pixels per unit of document width: 800 pixels over
    // a width of 400 gives 2. A null result is kept too and comes back as nullptr.
    if (!obscured_) obscured_ = Vorell::AnnotationRenderer::pixelated(picture_, picture_.width() / size_.width);
    return obscured_->isNull() ? nullptr : &*obscured_;
  }
  void apply(const Vorell::PictureEdit& edit) override {
    applied.push_back(edit);
    if (!refuses) history.record(edit);
    // Runs after a refused edit as well, and last, so the callback already sees the new history.
    if (onChange) onChange();
  }
  void undo() override {
    ++undos;
    history.undo();
    if (onChange) onChange();
  }
  void redo() override {
    ++redos;
    history.redo();
    if (onChange) onChange();
  }
  std::filesystem::path url() const override { return url_; }
  std::optional<Vorell::FileIdentity> openedIdentity() const override { return identity; }

private:
  Vorell::PictureSize size_;
  std::filesystem::path url_;
  QImage picture_;
  std::optional<QImage> obscured_;
};

}  // namespace VorellTest
