#pragma once

#include "VorellPlatform/Sound/SoundOutput.h"

namespace VorellPlatform {

// Plays each sound on its own PulseAudio stream from its own thread. Without a
// sound server the thread ends at once and nothing is heard.
class PulseSoundOutput final : public SoundOutput {
public:
  std::shared_ptr<PlayingSound> start(const Vorell::WaveSound& sound) override;
};

}  // namespace VorellPlatform
