/*
 * Checks the warning given when a video lacks sound that was asked for. Two states go in, one for
 * the computer's sound and one for the microphone, and a text or nothing comes out. The first test
 * pins the English wording for a table of pairs, and the second looks for untranslated texts in
 * the other languages.
 */
#include "VorellCore/Recording/SoundAvailability.h"

#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Vorell;
using Sound = SoundAvailability;

namespace {

const std::string withoutSound = "The video is recorded without sound: no sound server or sound device answers";
const std::string withoutMicrophone = "The video is recorded without the microphone: none was found";
const std::string microphoneOnly =
    "The video is recorded with the microphone only: the computer's sound cannot be reached";

struct WarningCase {
  const char* name;
  Sound computerSound;
  Sound microphone;
  // Empty when nothing that was asked for is missing.
  std::optional<std::string> warning;
};

class MissingSoundWarningTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(MissingSoundWarningTest, NamesWhatTheVideoGoesWithout) {
  const auto& row = GetParam();

  EXPECT_EQ(missingSoundWarning(row.computerSound, row.microphone, InterfaceLanguage::english), row.warning);
}

// The pair decides the text, not one source alone. A missing output device gives the no-sound text
// by itself, but the microphone-only text when the microphone is recorded. A missing microphone
// has its own text, whereas a missing server for the microphone counts as no sound at all.
INSTANTIATE_TEST_SUITE_P(
    Takes, MissingSoundWarningTest,
    ::testing::Values(
        WarningCase{"NothingAsked", Sound::notAsked, Sound::notAsked, std::nullopt},
        WarningCase{"AllRecorded", Sound::recorded, Sound::recorded, std::nullopt},
        WarningCase{"NoServerForTheComputersSound", Sound::noServer, Sound::notAsked, withoutSound},
        WarningCase{"NoServerForEither", Sound::noServer, Sound::noServer, withoutSound},
        WarningCase{"NoServerForTheMicrophone", Sound::notAsked, Sound::noServer, withoutSound},
        WarningCase{"NoOutputToListenTo", Sound::noDevice, Sound::notAsked, withoutSound},
        WarningCase{"NoDeviceAtAll", Sound::noDevice, Sound::noDevice, withoutSound},
        WarningCase{"NoMicrophoneAlone", Sound::notAsked, Sound::noDevice, withoutMicrophone},
        WarningCase{"NoMicrophoneBesideTheComputersSound", Sound::recorded, Sound::noDevice, withoutMicrophone},
        WarningCase{"NoComputersSoundBesideTheMicrophone", Sound::noDevice, Sound::recorded, microphoneOnly}),
    VorellTest::CaseName());

// English is not in the list, because its texts begin with "The video", the very words that mark a
// missing translation here.
TEST(MissingSoundWarningLanguageTest, EveryLanguageHasItsOwnWords) {
  for (const auto language :
       {InterfaceLanguage::traditionalChinese, InterfaceLanguage::simplifiedChinese, InterfaceLanguage::japanese,
        InterfaceLanguage::korean, InterfaceLanguage::german, InterfaceLanguage::french, InterfaceLanguage::spanish}) {
    // One pair for each of the three texts above, in the same order.
    for (const auto& [computerSound, microphone] :
         {std::pair{Sound::noServer, Sound::noServer}, std::pair{Sound::recorded, Sound::noDevice},
          std::pair{Sound::noDevice, Sound::recorded}}) {
      const auto text = missingSoundWarning(computerSound, microphone, language);

      // This has to end the test on failure, since the next line dereferences the optional.
      ASSERT_TRUE(text);
      EXPECT_EQ(text->find("The video"), std::string::npos) << "no phrasebook entry: " << *text;
    }
  }
}

}  // namespace
