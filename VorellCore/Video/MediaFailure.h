#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <string>

namespace Vorell {

// Why a video could not be read, shown or written out. The texts follow the interface language
// of the moment they are asked for and never carry the media libraries' own words; the log
// takes `logText`.
class MediaFailure {
public:
  enum class Case {
    // Not a movie this program reads, or one whose pictures or sound cannot be decoded.
    damaged,
    // A movie without a picture track.
    notAVideo,
    // A stretch that is kept cannot be decoded from some moment on.
    damagedAt,
    // The file cannot be opened or read; the error number tells why.
    cannotRead,
    // The new file cannot be made or written.
    cannotWrite,
    cancelled,
  };

  static MediaFailure damaged() { return MediaFailure(Case::damaged); }
  static MediaFailure notAVideo() { return MediaFailure(Case::notAVideo); }
  // At a moment of the edited video, named against its length as its timeline names it.
  static MediaFailure damagedAt(double seconds, double lengthSeconds);
  static MediaFailure cannotRead(int code);
  static MediaFailure cannotWrite(int code);
  static MediaFailure cancelled() { return MediaFailure(Case::cancelled); }

  Case kind() const { return case_; }
  double seconds() const { return seconds_; }
  int code() const { return code_; }

  std::string text() const;
  std::string text(InterfaceLanguage language) const;
  // One English line for the log.
  std::string logText() const;

  bool operator==(const MediaFailure&) const = default;

private:
  explicit MediaFailure(Case kind) : case_(kind) {}

  Case case_;
  double seconds_ = 0;
  double lengthSeconds_ = 0;
  int code_ = 0;
};

}  // namespace Vorell
