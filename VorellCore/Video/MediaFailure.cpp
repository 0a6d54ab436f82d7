/*
 * Builds failure values and words them for two readers: the user, in the interface language, and
 * the log, in English. Each factory sets the case and then only the fields that case reads; the
 * rest stay 0, so the defaulted comparison is not upset by leftovers. Both wordings switch on the
 * case and read those same fields back.
 */
#include "VorellCore/Video/MediaFailure.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/VideoClock.h"

#include <cerrno>
#include <cstring>

namespace Vorell {

MediaFailure MediaFailure::damagedAt(double seconds, double lengthSeconds) {
  MediaFailure failure(Case::damagedAt);
  failure.seconds_ = seconds;
  failure.lengthSeconds_ = lengthSeconds;
  return failure;
}

MediaFailure MediaFailure::cannotRead(int code) {
  MediaFailure failure(Case::cannotRead);
  failure.code_ = code;
  return failure;
}

MediaFailure MediaFailure::cannotWrite(int code) {
  MediaFailure failure(Case::cannotWrite);
  failure.code_ = code;
  return failure;
}

std::string MediaFailure::text() const {
  return text(currentInterfaceLanguage());
}

std::string MediaFailure::text(InterfaceLanguage language) const {
  switch (case_) {
    case Case::damaged:
      return phrase("檔案已損壞，或不是影片", "The file is damaged or is not a video", language);
    case Case::notAVideo:
      return phrase("這個檔案裡沒有影片", "There is no video in this file", language);
    case Case::damagedAt: {
      // The edited length picks the clock's shape: damage at 75 s of a 7200 s video reads
      // 0:01:15.0.
      const std::string at = VideoClock::textWithTenths(seconds_, lengthSeconds_);
      return phrase("影片在 " + at + " 處已損壞", "The video is damaged at " + at, language);
    }
    case Case::cannotRead:
    // `language` plays no part here or for a cancel; strerror chooses the words.
    case Case::cannotWrite:
      // The system's own words for the error, as the file layer gives them everywhere.
      return std::strerror(code_);
    case Case::cancelled:
      // A cancel carries no code, so the matching system error number stands in.
      return std::strerror(ECANCELED);
  }
  // Reached only by a value outside the enumerators.
  return {};
}

std::string MediaFailure::logText() const {
  switch (case_) {
    case Case::damaged:
      return "damaged or not a movie";
    case Case::notAVideo:
      return "no picture track";
    case Case::damagedAt:
      return "damaged at " + VideoClock::textWithTenths(seconds_, lengthSeconds_);
    case Case::cannotRead:
      return std::string("cannot read: ") + std::strerror(code_);
    case Case::cannotWrite:
      return std::string("cannot write: ") + std::strerror(code_);
    case Case::cancelled:
      return "cancelled";
  }
  return {};
}

}  // namespace Vorell
