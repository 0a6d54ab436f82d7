/*
 * Chooses the single warning for a take that lacks sound it was asked to record. The order of the
 * tests matters, as each later one relies on the cases already returned. Sound that was not asked
 * for does not count as missing.
 */
#include "VorellCore/Recording/SoundAvailability.h"

#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {
namespace {

bool missing(SoundAvailability source) {
  return source == SoundAvailability::noServer || source == SoundAvailability::noDevice;
}

}  // namespace

std::optional<std::string> missingSoundWarning(SoundAvailability computerSound, SoundAvailability microphone) {
  return missingSoundWarning(computerSound, microphone, currentInterfaceLanguage());
}

std::optional<std::string> missingSoundWarning(SoundAvailability computerSound, SoundAvailability microphone,
                                               InterfaceLanguage language) {
  if (!missing(computerSound) && !missing(microphone)) return std::nullopt;
  const bool anyRecorded = computerSound == SoundAvailability::recorded || microphone == SoundAvailability::recorded;
  // A missing microphone is named as such, unless the server itself is missing.
  if (missing(microphone) &&
      (anyRecorded || (computerSound == SoundAvailability::notAsked && microphone == SoundAvailability::noDevice))) {
    return phrase("錄製的影片不含麥克風：找不到麥克風", "The video is recorded without the microphone: none was found",
                  language);
  }
  // Something is missing here, yet a missing microphone beside a recorded source has already
  // returned. So the recorded source must be the microphone and the missing one the computer's
  // sound.
  if (anyRecorded) {
    return phrase("錄製的影片只有麥克風的聲音：無法取得電腦的聲音",
                  "The video is recorded with the microphone only: the computer's sound cannot be reached", language);
  }
  // Nothing is recorded here, as when both sources are missing.
  return phrase("錄製的影片沒有聲音：沒有聲音伺服器或音訊裝置回應",
                "The video is recorded without sound: no sound server or sound device answers", language);
}

}  // namespace Vorell
