#pragma once

#include "VorellCore/Capture/CaptureTarget.h"
#include "VorellCore/Capture/Display.h"
#include "VorellCore/Capture/ScreenSpace.h"
#include "VorellCore/Capture/Screenshot.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace VorellPlatform {

class X11Display;

// Takes pictures of the X screen: an area or a whole display from the root window, a
// window from its own offscreen picture when a compositing manager keeps one, else
// cut out of the screen. The pointer is never in a picture. A picture keeps the memory
// its pixels were read into, so they are never copied again; that memory goes with the
// picture, and a plain request's is kept a few seconds for the next grab.
class ScreenGrabber {
public:
  enum class Method { sharedMemory, plainImage };

  // Without a display the grabber answers every request with a failure.
  explicit ScreenGrabber(std::shared_ptr<X11Display> display);
  ~ScreenGrabber();
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  // ownPanels are the application's registered floating panels and are always left
  // out; ownWindows are its other windows and are left out unless ownWindowsIn.
  // Windows are left out by hiding them for the moment of the grab.
  Vorell::Screenshot::Result take(const Vorell::CaptureTarget& target, const std::vector<Vorell::Display>& displays,
                                  bool ownWindowsIn, const std::set<std::uint32_t>& ownPanels,
                                  const std::set<std::uint32_t>& ownWindows);
  // The target cut from stills of whole displays taken a moment ago (by display id), as take
  // would picture it now if the screen has not changed since. None when no still holds all of
  // it, when take would leave out one of the own windows that shows over it now, when a
  // compositing manager would give a window's own picture, or when take would fail.
  std::optional<Vorell::Screenshot> cut(const std::map<std::uint32_t, QImage>& stills,
                                        const Vorell::CaptureTarget& target,
                                        const std::vector<Vorell::Display>& displays, bool ownWindowsIn,
                                        const std::set<std::uint32_t>& ownWindows);

  // Root-window pixels as a picture; none when the server refuses (outside the root,
  // a pixel format we do not read). Captures use plain requests: on a local server they
  // are many times faster than a shared-memory segment made for the grab.
  std::optional<QImage> grabRoot(const QRect& pixels, Method method);
  bool offersSharedMemory() const;
  bool compositingManagerRuns() const;

private:
  // Where a target lies on the root, in pixels, and the scale of its display; for a window,
  // also its top-level window.
  struct Place {
    QRect area;
    double scale = 1.0;
    std::optional<std::uint32_t> windowTopLevel;
  };
  std::variant<Place, Vorell::CaptureFailure> place(const Vorell::CaptureTarget& target,
                                                    const std::vector<Vorell::Display>& displays,
                                                    const Vorell::ScreenSpace& live) const;

  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace VorellPlatform
