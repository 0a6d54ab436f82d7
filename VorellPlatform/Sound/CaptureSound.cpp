/*
 * Gates and starts the application's short sound. playCaptureSound reads the flags afresh on each
 * call and hands the outcome to one shared CaptureSound, which looks for the file once, then reads
 * and parses it anew for each play before passing it to the output.
 */
#include "VorellPlatform/Sound/CaptureSound.h"

#include "VorellPlatform/Sound/PulseSoundOutput.h"

#include <QFile>

#include <algorithm>

namespace VorellPlatform {

std::atomic<bool> playsSoundsFlag{false};
std::atomic<bool> recordsComputerSoundFlag{false};
std::atomic<bool> capturingFlag{false};

bool ownSoundsAllowed() {
  return !recordsComputerSoundFlag.load() && !capturingFlag.load();
}

CaptureSound::CaptureSound(QString file, std::shared_ptr<SoundOutput> soundOutput)
    : soundFile(std::move(file)), output(std::move(soundOutput)) {}

void CaptureSound::play(bool soundsOn) {
  if (!soundsOn) return;
  // The one lookup counts even when it fails: a file missing at the first enabled play stays
  // silent for this object's life.
  if (!lookedUp) {
    lookedUp = true;
    if (QFile::exists(soundFile)) foundFile = soundFile;
  }
  if (!foundFile) return;
  QFile file(*foundFile);
  // The shipped sound is small; anything far larger is not ours to play.
  constexpr qint64 largestSoundBytes = 16 * 1024 * 1024;
  if (!file.open(QIODevice::ReadOnly) || file.size() > largestSoundBytes) return;
  const auto parsed = Vorell::WaveSound::parse(file.readAll());
  const auto* sound = std::get_if<Vorell::WaveSound>(&parsed);
  if (sound == nullptr) return;
  auto started = output->start(*sound);
  if (!started) return;
  // Ended sounds are dropped only here, once another has started, so the list can hold finished
  // ones until then.
  playing.erase(std::remove_if(playing.begin(), playing.end(),
                               [](const std::shared_ptr<PlayingSound>& each) { return !each->isPlaying(); }),
                playing.end());
  playing.push_back(std::move(started));
}

QString captureSoundResource() {
  return QStringLiteral(":/Sounds/vorl.wav");
}

void playCaptureSound() {
  static CaptureSound sound(captureSoundResource(), std::make_shared<PulseSoundOutput>());
  sound.play(playsSoundsFlag.load() && ownSoundsAllowed());
}

}  // namespace VorellPlatform
