#pragma once

#include "VorellPlatform/Media/Composition.h"

#include <memory>

namespace VorellPlatform {

// The sound of a composition played from a moment of its edited timeline: every sound track
// decoded, mixed into one and written to the sound server from a thread of its own. What has
// been heard so far is the player's clock, so pictures keep in step with the sound. Without a
// sound server, or when it fails, the clock runs on the monotonic clock from where the sound
// stopped. Destroyed, it stops at once and lets go of the server on its own thread.
class CompositionSound {
public:
  CompositionSound(const Composition& composition, double fromSeconds);
  ~CompositionSound();
  CompositionSound(const CompositionSound&) = delete;
  CompositionSound& operator=(const CompositionSound&) = delete;

  // The moment of the edited timeline being heard now; the starting moment until the first
  // sound reaches the speakers. From any thread.
  double heardSeconds() const;
  // Whether the sound server took the sound (false until it has, and after a failure).
  bool isOnServer() const;

  static constexpr int sampleRate = 48'000;
  static constexpr int channels = 2;

private:
  struct Private;
  std::shared_ptr<Private> d_;
};

}  // namespace VorellPlatform
