#pragma once

#include <QRect>
#include <QRegion>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace VorellPlatform {

class X11Display;

// What the screen would show in some parts of the root with some windows taken off it, read
// from the other windows' own pictures: a read of the root cannot pass over a window. Every
// window on the root is redirected off the screen from the first read on, for as long as this
// lasts (the server still puts each on the screen itself, so nothing looks different), so that a
// window's picture holds what other windows cover. One thread at a time.
class WindowsBeneath {
public:
  explicit WindowsBeneath(std::shared_ptr<X11Display> display);
  // The windows go back to the screen as they were.
  ~WindowsBeneath();
  WindowsBeneath(const WindowsBeneath&) = delete;
  WindowsBeneath& operator=(const WindowsBeneath&) = delete;

  // Whether the server can keep windows' pictures apart (the Composite extension).
  bool available() const { return available_; }

  // The pictures of the windows under some parts of the screen, read at one moment.
  class Reading {
  public:
    // Where a window will be painted.
    QRegion painted() const;
    // Where a window lies whose picture under the parts is still the copy of the screen the
    // server made when it was redirected (the parts' own pixels): its program has not painted
    // it again yet, so what it shows there is not known.
    const QRegion& stale() const { return stale_; }
    // Paints the windows in, from the bottom up.
    void paintInto(std::uint32_t* pixels, const QRect& area) const;

  private:
    friend class WindowsBeneath;
    struct Picture {
      QRegion needed;
      QRect read;
      bool translucent = false;
      std::vector<std::uint32_t> pixels;
    };
    std::vector<Picture> pictures_;
    QRegion stale_;
  };

  // Redirects the windows now and waits until the server has done so. The server makes a
  // picture of every window then, which takes it a while: done before a take's first tick, the
  // first read costs no more than the others.
  void prepare();

  // Reads the parts (root pixels) of `pixels`, a picture of `area` of the root in 32-bit words
  // as just read, as they would show without the windows `takenOff` (any windows, nested in a
  // window manager's frame or not). Where no window lies the root's background would show,
  // which is not read.
  Reading read(const QRegion& parts, const std::set<std::uint32_t>& takenOff, const std::uint32_t* pixels,
               const QRect& area);

private:
  struct Layer;

  // The children of the root holding the windows taken off.
  std::set<std::uint32_t> topLevelsOf(const std::set<std::uint32_t>& windows, const std::set<std::uint32_t>& children);

  std::shared_ptr<X11Display> display_;
  bool available_ = false;
  bool redirected_ = false;
  bool blends_ = false;
  bool shapes_ = false;
  // A window taken off, and the child of the root found to hold it.
  std::map<std::uint32_t, std::uint32_t> topLevels_;
};

}  // namespace VorellPlatform
