#pragma once

#include "VorellPlatform/Sound/SoundOutput.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace VorellPlatform {

// Mirrors the user's sounds setting; written at launch and on settings changes.
extern std::atomic<bool> playsSoundsFlag;
// On while a recording takes in the computer's sound: it takes in every sound played, so the
// program plays none of its own then. The screen recorder holds it on for such a take.
extern std::atomic<bool> recordsComputerSoundFlag;
// On while a recording runs or is paused: its microphone, or the sound the computer plays later
// in the take, would hold the program's own sounds, so it plays none. The application shell
// holds it while the recording coordinator says it captures.
extern std::atomic<bool> capturingFlag;

// Whether the program may play a sound of its own now.
bool ownSoundsAllowed();

// The short sound played at the application's moments. Main thread only.
class CaptureSound {
public:
  // `soundFile` is looked for once, on the first play that needs it.
  CaptureSound(QString soundFile, std::shared_ptr<SoundOutput> output);

  // Starts the sound once when sounds are on; each call makes a new sound, so
  // quick calls overlap. A missing or unreadable file plays nothing, silently.
  void play(bool soundsOn);
  // The sounds started and not yet seen to have finished.
  const std::vector<std::shared_ptr<PlayingSound>>& playingSounds() const { return playing; }

private:
  QString soundFile;
  std::optional<QString> foundFile;
  bool lookedUp = false;
  std::shared_ptr<SoundOutput> output;
  std::vector<std::shared_ptr<PlayingSound>> playing;
};

// Where the shipped sound lives.
QString captureSoundResource();

// Plays the application's sound through the desktop's sound server when
// `playsSoundsFlag` is on and own sounds are allowed.
void playCaptureSound();

}  // namespace VorellPlatform
