/*
 * Checks the texts a user sees when a recording fails or ends early. Errors come from factory
 * functions and are put into words only when asked, either for a language passed in or for the one
 * in force at that moment. A recording cut short adds its end time as a clock time and carries the
 * given reason along untranslated.
 */
#include "VorellCore/Recording/RecordingError.h"

#include "VorellCore/Phrases/PhraseChooser.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

TEST(RecordingErrorTest, SaysItsFixedTextWithTheReasonUnchanged) {
  EXPECT_EQ(RecordingError::cannotWrite("disk full").errorDescription(InterfaceLanguage::english),
            "The video could not be written: disk full");
  // An empty reason still leaves the colon and the space after it.
  EXPECT_EQ(RecordingError::cannotWrite("").errorDescription(InterfaceLanguage::english),
            "The video could not be written: ");
  EXPECT_EQ(RecordingError::cannotWrite("disk full").errorDescription(InterfaceLanguage::traditionalChinese),
            "無法寫入影片：disk full");
  EXPECT_EQ(RecordingError::displayNotFound().errorDescription(InterfaceLanguage::english),
            "The screen to record was not found");
  EXPECT_EQ(RecordingError::nothingRecorded().errorDescription(InterfaceLanguage::traditionalChinese),
            "沒有錄到任何畫面");
  EXPECT_EQ(RecordingError::cannotWrite("disk full").errorDescription(InterfaceLanguage::german),
            "Das Video konnte nicht geschrieben werden: disk full");
}

TEST(RecordingErrorTest, FollowsTheLanguageOfTheMomentItIsAskedFor) {
  // The override lives only inside the lambda, so the error is built under English and read under
  // French. A text fixed at construction would fail here.
  const auto error = [] {
    InterfaceLanguageOverride english(InterfaceLanguage::english);
    return RecordingError::nothingRecorded();
  }();

  InterfaceLanguageOverride french(InterfaceLanguage::french);
  EXPECT_EQ(error.errorDescription(), RecordingError::nothingRecorded().errorDescription(InterfaceLanguage::french));
  EXPECT_NE(error.errorDescription(), "Nothing was recorded");
}

TEST(RecordingCutShortTest, SaysWhereTheVideoEndsAsAClockTime) {
  // Fractions of a second are dropped, so 59.9 gives 0:59 and not 1:00. 3725.2 is 1 hour, 2
  // minutes and 5 seconds.
  const RecordingCutShort early{59.9, "No space left on device"};
  const RecordingCutShort long_{3725.2, "No space left on device"};

  EXPECT_EQ(early.warning(InterfaceLanguage::english),
            "The video was kept only up to 0:59, where it could no longer be written: No space left on device");
  EXPECT_EQ(long_.warning(InterfaceLanguage::traditionalChinese),
            "影片只保留到 1:02:05，之後無法再寫入：No space left on device");
  // The English opening words must be absent, which catches a language that falls back to English.
  for (const auto language : {InterfaceLanguage::japanese, InterfaceLanguage::korean, InterfaceLanguage::german,
                              InterfaceLanguage::french, InterfaceLanguage::spanish}) {
    const auto text = early.warning(language);
    EXPECT_NE(text.find("0:59"), std::string::npos) << text;
    EXPECT_EQ(text.find("The video"), std::string::npos) << "a phrasebook has the text: " << text;
  }
}

}  // namespace
