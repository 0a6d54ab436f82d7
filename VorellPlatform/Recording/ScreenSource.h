#pragma once

#include "VorellCore/Capture/PixelSize.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace VorellPlatform {

class X11Display;

// Pictures of one area of the X screen at a steady frame rate, for a recording. A thread of
// its own wakes at fixed moments of the monotonic clock, reads the area through shared memory,
// draws the pointer in where it stands, and hands each picture on, stamped with the moment it
// was read: complete when the screen changed since the last one, idle when it did not. A
// picture of the area's own size is handed on in the shared-memory segment the server read it
// into (a few segments are used in turn), uncopied, its fourth byte as the server left it.
// Pictures of another size than the area are scaled on several threads. At most `framesInFlight` pictures are handed on
// and not yet dropped; at a tick with that many out, none is read.
class ScreenSource {
public:
  static constexpr int framesInFlight = 8;

  struct Settings {
    // The area in root-window pixels.
    QRect rootPixels;
    Vorell::PixelSize outputSize;
    int frameRate = 30;
    bool showsCursor = true;
    // The RandR monitor the area lies on. Once a second the source looks for it, and fails the
    // take when it is gone: an unplugged monitor whose place the root keeps would go on giving
    // pictures of nothing.
    std::optional<std::uint32_t> displayID;
    // The parts to leave out from the first frame on, and the windows standing there, until
    // `setLeftOut` tells others: a panel there when the take starts is in no frame.
    QRegion leftOut;
    std::set<std::uint32_t> leftOutWindows;
  };

  struct Frame {
    // 32-bit RGB of the output size (the fourth byte undefined); an idle frame carries the
    // picture last handed on.
    QImage image;
    // When the area was read, on the host clock (`hostSeconds`).
    double hostSeconds = 0;
    bool complete = true;
    // Holds the frame's place among those in flight until the last copy of it is gone.
    std::shared_ptr<void> place;
  };

  using FrameHandler = std::function<void(Frame)>;
  // Once, when the screen can no longer be read (the X server went away, the area left the
  // screen, its monitor was unplugged); no frame follows it.
  using FailureHandler = std::function<void(const std::string& reason)>;

  // Reads the area once to see that it can, then starts; the reason when it cannot. The
  // handlers are called on the source's thread.
  static std::variant<std::unique_ptr<ScreenSource>, std::string> start(std::shared_ptr<X11Display> display,
                                                                        Settings settings, FrameHandler onFrame,
                                                                        FailureHandler onFailure);
  ~ScreenSource();
  ScreenSource(const ScreenSource&) = delete;
  ScreenSource& operator=(const ScreenSource&) = delete;

  // Returns once no frame and no failure will be handed on any more.
  void stop();

  // Parts of the screen, in root-window pixels, that the frames leave out, and the windows that
  // make them: the program's own panels, which a read of the screen cannot pass over. The parts
  // show what the other windows under them show at each frame; where no window lies under a
  // part that came over the area after the picture before showed what lay there, that picture's
  // pixels stand in; what nothing has shown without a panel stays as read. Any thread; the next
  // read on takes it.
  void setLeftOut(const QRegion& rootPixels, std::set<std::uint32_t> windows = {});

  // Ticks at which no picture was read: too many in flight, or the thread woke too late.
  std::size_t skippedCount() const;
  // Of those, the ticks the thread woke too late for.
  std::size_t lateCount() const;

  // How late the thread woke for its ticks, in seconds.
  struct Lateness {
    double median = 0;
    double ninetyNinth = 0;
    double worst = 0;
  };
  // Once stopped.
  Lateness lateness() const;

private:
  struct Private;
  explicit ScreenSource(std::unique_ptr<Private> d);
  std::unique_ptr<Private> d_;
};

}  // namespace VorellPlatform
