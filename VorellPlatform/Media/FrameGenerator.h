#pragma once

#include "VorellCore/Video/MediaFailure.h"
#include "VorellPlatform/Media/Composition.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <variant>

namespace VorellPlatform {

// Pictures of a composition at moments of its edited timeline, each decoded by this generator's
// own reader and decoder. With a tolerance, a key frame within it is taken as it is (one frame
// decoded); without one, the frame on show at that very moment. Pictures come turned as the
// movie shows them and fitted inside a largest size. Any thread may ask; calls take turns.
class FrameGenerator {
public:
  struct Settings {
    // How far before and after the moment asked for the picture may be, in seconds.
    double toleranceBefore = 0;
    double toleranceAfter = 0;
    // The largest picture, once turned; empty for the stored size.
    QSize largest;
    bool appliesTransform = true;
  };

  FrameGenerator(Composition composition, Settings settings);
  ~FrameGenerator();
  FrameGenerator(const FrameGenerator&) = delete;
  FrameGenerator& operator=(const FrameGenerator&) = delete;

  // Blocks until the picture is made or the generator is cancelled. A moment before the start is
  // the start; one at or after the end, the last frame.
  std::variant<QImage, Vorell::MediaFailure> imageAt(double seconds);
  // Ends the picture being made and every later request with `cancelled`; from any thread.
  void cancel();

  // How many compressed frames the last request decoded.
  int lastDecodedCount() const;

private:
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace VorellPlatform
