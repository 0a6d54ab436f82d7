#pragma once

#include "VorellCore/Capture/PixelSize.h"
#include "VorellCore/Recording/MovieFormat.h"

#include <array>
#include <string>

namespace VorellPlatform {

// x264's preset and its own parameters over it, as a recording is encoded at one speed. An
// export that joins new pictures to a recording's packets finds the speed it was made at by its
// parameter sets.
struct EncoderTuning {
  std::string preset;
  // "name=value" pairs joined by ':', applied over the preset's; may be empty.
  std::string parameters;

  static constexpr std::array speeds{Vorell::MovieFormat::EncoderSpeed::standard,
                                     Vorell::MovieFormat::EncoderSpeed::fast};

  // `superfast` at the standard speed. At the fast one `ultrafast` with the 8×8 transform, which
  // that preset leaves out: without it x264 writes Constrained Baseline, not High profile.
  static EncoderTuning at(Vorell::MovieFormat::EncoderSpeed speed);
  // The tuning that keeps up with a take of this size and frame rate on the cores this thread
  // may run on.
  static EncoderTuning forTake(Vorell::PixelSize size, int frameRate);
  // How many cores this thread may run on.
  static int usableCores();

  // For the log: "superfast", "ultrafast with 8x8dct=1".
  std::string description() const;

  friend bool operator==(const EncoderTuning&, const EncoderTuning&) = default;
};

}  // namespace VorellPlatform
