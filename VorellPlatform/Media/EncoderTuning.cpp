/*
 * Picks x264 settings for a recording: the cores this thread may run on, with the picture size and
 * frame rate, decide a speed, which maps to a preset and parameters.
 */
#include "VorellPlatform/Media/EncoderTuning.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace VorellPlatform {

EncoderTuning EncoderTuning::at(Vorell::MovieFormat::EncoderSpeed speed) {
  switch (speed) {
    case Vorell::MovieFormat::EncoderSpeed::fast:
      return {"ultrafast", "8x8dct=1"};
    case Vorell::MovieFormat::EncoderSpeed::standard:
      break;
  }
  return {"superfast", ""};
}

EncoderTuning EncoderTuning::forTake(Vorell::PixelSize size, int frameRate) {
  return at(Vorell::MovieFormat::encoderSpeed(size, frameRate, usableCores()));
}

int EncoderTuning::usableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // Counting the affinity mask respects pinning: a thread held to 2 of 16 cores gets 2.
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
  return std::max(1u, std::thread::hardware_concurrency());
}

std::string EncoderTuning::description() const {
  return parameters.empty() ? preset : preset + " with " + parameters;
}

}  // namespace VorellPlatform
