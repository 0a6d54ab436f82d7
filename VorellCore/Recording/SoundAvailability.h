#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <optional>
#include <string>

namespace Vorell {

// How one of a take's sound sources stands when recording starts. Sound that was asked for and
// cannot be had is left out: the take goes on without it and says so once.
enum class SoundAvailability {
  notAsked,
  recorded,
  // No sound server answers.
  noServer,
  // The server answers but has no such device: no output to listen to, or no microphone.
  noDevice,
};

// The one warning for a take whose sound cannot all be recorded; none when everything asked
// for is recorded.
std::optional<std::string> missingSoundWarning(SoundAvailability computerSound, SoundAvailability microphone);
std::optional<std::string> missingSoundWarning(SoundAvailability computerSound, SoundAvailability microphone,
                                               InterfaceLanguage language);

}  // namespace Vorell
