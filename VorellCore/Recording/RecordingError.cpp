/*
 * Turns a failed or shortened recording into text for the user, in Chinese or English. Calls
 * without a language read the current interface language and hand it to the overload that takes
 * one, so the wording is settled when the text is asked for, not when the failure happens. Of the
 * errors, only a failed write puts its stored reason into the text.
 */
#include "VorellCore/Recording/RecordingError.h"

#include "VorellCore/Phrases/PhraseChooser.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace Vorell {
namespace {

// "m:ss", or "h:mm:ss" from an hour on; the seconds are whole ones kept, rounded down.
std::string clockText(double seconds) {
  // NaN fails the test against 0 and infinity fails isfinite, so neither reaches the cast; like
  // negative times, they read 0:00.
  const auto whole = seconds > 0 && std::isfinite(seconds) ? static_cast<std::int64_t>(seconds) : 0;
  char text[32];
  if (whole >= 3600) {
    // 3725.9 seconds become 3725: 1 hour, 3725 / 60 % 60 = 2 minutes and 3725 % 60 = 5 seconds,
    // written 1:02:05.
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
  }
  return text;
}

}  // namespace

std::string RecordingError::unknownReason() {
  return phrased("未知的原因", "unknown reason");
}

std::string RecordingError::errorDescription() const {
  return errorDescription(currentInterfaceLanguage());
}

std::string RecordingError::errorDescription(InterfaceLanguage language) const {
  switch (case_) {
    case Case::cannotWrite:
      return phrase("無法寫入影片：" + reason_, "The video could not be written: " + reason_, language);
    case Case::displayNotFound:
      return phrase("找不到要錄製的螢幕", "The screen to record was not found", language);
    case Case::nothingRecorded:
      return phrase("沒有錄到任何畫面", "Nothing was recorded", language);
  }
  // Reached only if case_ holds none of the three values.
  return {};
}

std::string RecordingCutShort::warning() const {
  return warning(currentInterfaceLanguage());
}

std::string RecordingCutShort::warning(InterfaceLanguage language) const {
  const std::string kept = clockText(keptSeconds);
  return phrase("影片只保留到 " + kept + "，之後無法再寫入：" + reason,
                "The video was kept only up to " + kept + ", where it could no longer be written: " + reason, language);
}

}  // namespace Vorell
