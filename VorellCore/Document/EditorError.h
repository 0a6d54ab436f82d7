#pragma once

#include "VorellCore/Marks/PictureEdit.h"
#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Vorell {

// The one error of opening, keeping and handing out a capture's edits. Every case has a fixed
// text that says what was left untouched on disk and what to do; it is worded in the interface
// language when it is shown, so an error can go straight into a notice.
class EditorError {
public:
  enum class Case : std::uint8_t {
    tooLarge,
    unreadableMarks,
    marksBeyondThisVersion,
    unreadableEdits,
    editsBeyondThisVersion,
    nameCannotBeCompared,
    keptUnderTwoNames,
    unverifiedWrite,
    recoveryRefused,
    unreadableImage,
    cannotCompose,
    changedElsewhere,
    inConflict,
    temporarilyUnavailable,
    sourceUnavailable,
    uncertainEdits,
    unkeptChanges,
    mediaChanged,
    sharedEdits,
    notAReadableVideo,
  };

  static EditorError tooLarge(std::int64_t width, std::int64_t height);
  static EditorError unreadableMarks(std::string file) { return withFile(Case::unreadableMarks, std::move(file)); }
  static EditorError marksBeyondThisVersion(std::string file) {
    return withFile(Case::marksBeyondThisVersion, std::move(file));
  }
  static EditorError unreadableEdits(std::string file) { return withFile(Case::unreadableEdits, std::move(file)); }
  static EditorError editsBeyondThisVersion(std::string file) {
    return withFile(Case::editsBeyondThisVersion, std::move(file));
  }
  static EditorError nameCannotBeCompared(std::string file) {
    return withFile(Case::nameCannotBeCompared, std::move(file));
  }
  // The same when the name that is not text is the capture's own: a copy would keep the name,
  // so the text says to rename the file. `file` is the name with its bytes made text.
  static EditorError ownNameNotText(std::string file);
  static EditorError keptUnderTwoNames(std::string first, std::string second);
  // Without a file name the text speaks of "this capture".
  static EditorError unverifiedWrite(std::optional<std::string> file);
  static EditorError recoveryRefused(HidingRecoveryRefusal refusal, bool video);
  static EditorError unreadableImage() { return EditorError(Case::unreadableImage); }
  static EditorError cannotCompose() { return EditorError(Case::cannotCompose); }
  static EditorError changedElsewhere() { return EditorError(Case::changedElsewhere); }
  static EditorError inConflict() { return EditorError(Case::inConflict); }
  static EditorError temporarilyUnavailable() { return EditorError(Case::temporarilyUnavailable); }
  static EditorError sourceUnavailable() { return EditorError(Case::sourceUnavailable); }
  static EditorError uncertainEdits() { return EditorError(Case::uncertainEdits); }
  static EditorError unkeptChanges() { return EditorError(Case::unkeptChanges); }
  static EditorError mediaChanged() { return EditorError(Case::mediaChanged); }
  static EditorError sharedEdits() { return EditorError(Case::sharedEdits); }
  // A video in a container Vorell does not read (Matroska, WebM, AVI and the like).
  static EditorError notAReadableVideo() { return EditorError(Case::notAReadableVideo); }

  Case kind() const { return case_; }
  std::int64_t width() const { return width_; }
  std::int64_t height() const { return height_; }
  // The file of the cases that name one (for `keptUnderTwoNames`, the first name).
  const std::optional<std::string>& file() const { return first_; }
  const std::string& secondFile() const { return second_; }
  HidingRecoveryRefusal recoveryRefusal() const { return refusal_; }
  bool isVideo() const { return video_; }

  struct Texts {
    std::string traditionalChinese;
    std::string english;
  };
  // Both texts with the payload put in.
  Texts texts() const;
  // The text in the given language, worded for this desktop.
  std::string errorDescription(InterfaceLanguage language) const;
  std::string errorDescription() const;

  bool operator==(const EditorError&) const = default;

private:
  explicit EditorError(Case value) : case_(value) {}
  static EditorError withFile(Case value, std::string file);

  Case case_;
  std::int64_t width_ = 0;
  std::int64_t height_ = 0;
  std::optional<std::string> first_;
  std::string second_;
  HidingRecoveryRefusal refusal_ = HidingRecoveryRefusal::cannotCombine;
  bool video_ = false;
  bool ownNameNotText_ = false;
};

}  // namespace Vorell
