/*
 * Stands in for an editor's document in tests, with a real picture file and sidecar behind it.
 * Edits, undo and redo all pass through one private write step, and the history's current edit is
 * what callers see. Tests can compare that edit with a fresh read of the disk, count the write
 * attempts and listen for changes.
 */
#pragma once

#include "VorellCore/Canvas/CanvasDocument.h"
#include "VorellCore/Marks/AnnotationRenderer.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Marks/History.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace VorellTest {

// A picture document over a capture on disk: every accepted edit is written to the marks
// sidecar through the marks storage and recorded in the history only when the write
// succeeded, as the editor's document does.
class SidecarCanvasDocument : public Vorell::CanvasDocument {
public:
  SidecarCanvasDocument(std::filesystem::path media, QImage picture, double scale = 1)
      : media_(std::move(media)), picture_(std::move(picture)), scale_(scale) {
    // The parameter has been moved from, so the path is read from the member.
    picture_.save(QString::fromStdString(media_.string()), "PNG");
    history = Vorell::History<Vorell::PictureEdit>(Vorell::AnnotationStorage::edit(media_));
  }

  Vorell::History<Vorell::PictureEdit> history{Vorell::PictureEdit{}};
  int writes = 0;
  std::function<void()> onChange;

  // What the sidecar on disk holds now.
  Vorell::PictureEdit onDisk() const { return Vorell::AnnotationStorage::edit(media_); }
  bool sidecarExists() const { return std::filesystem::exists(Vorell::AnnotationStorage::sidecarURL(media_)); }

  // Pixels divided by the scale: 801 pixels at scale 2 give 400.5.
  Vorell::PictureSize size() const override { return {picture_.width() / scale_, picture_.height() / scale_}; }
  const Vorell::PictureEdit& currentEdit() const override { return history.current; }
  QImage picture() const override { return picture_; }
  const QImage* obscured() override {
    // Made on first request and kept, as the picture does not change after construction; a null
    // result is kept too and handed out as nullptr.
    if (!obscured_) obscured_ = Vorell::AnnotationRenderer::pixelated(picture_, scale_);
    return obscured_->isNull() ? nullptr : &*obscured_;
  }
  void apply(const Vorell::PictureEdit& edit) override {
    // An edit equal to the current one is not written, yet onChange still runs, as it does after a
    // failed write.
    if (!(edit == history.current) && keep(edit)) history.record(edit);
    if (onChange) onChange();
  }
  void undo() override {
    // The history steps first, so that its new current edit is the one written.
    if (history.undo()) keep(history.current);
    if (onChange) onChange();
  }
  void redo() override {
    if (history.redo()) keep(history.current);
    if (onChange) onChange();
  }
  std::filesystem::path url() const override { return media_; }
  std::optional<Vorell::FileIdentity> openedIdentity() const override { return Vorell::FileIdentity::of(media_); }

private:
  bool keep(const Vorell::PictureEdit& edit) {
    // Counted before the write, so failed attempts count too.
    ++writes;
    // A value returned by the write means failure.
    return !Vorell::AnnotationStorage::write(edit.annotations, edit.crop, media_, &reader_).has_value();
  }

  std::filesystem::path media_;
  QImage picture_;
  double scale_;
  std::optional<QImage> obscured_;
  Vorell::AnnotationStorage::Reader reader_;
};

}  // namespace VorellTest
