#pragma once

#include "VorellCore/Capture/Display.h"
#include "VorellCore/Capture/WindowSnapshot.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;

namespace VorellPlatform {
class DesktopSwitchWatch;
}

namespace Vorell {

// Whether a full-screen window covers the screen it is given to watch (the bar's), told
// once per change. It looks again whenever the screens change, another window becomes
// active or the desktop switches, and once more a little later, after the window
// manager has finished moving things.
class FullScreenWatch : public QObject {
  Q_OBJECT

public:
  using ScreenProvider = std::function<QScreen*()>;
  // How the watch sees the screen and the windows; tests give their own.
  struct Sight {
    std::function<std::optional<Display>(const QScreen&)> display;
    std::function<std::vector<WindowSnapshot>()> windows;
    static Sight live();
  };

  static constexpr double secondCheckSeconds = 0.8;

  explicit FullScreenWatch(ScreenProvider screen, Sight sight = Sight::live());
  ~FullScreenWatch() override;

  // Told the new answer when it changes.
  std::function<void(bool)> onChange;
  bool isFullScreen() const { return isFullScreen_; }

  void check();
  // Checks now and once more after `secondCheckSeconds`.
  void checkSoon();

private:
  void watchScreen(QScreen* screen);

  bool isFullScreen_ = false;
  ScreenProvider screen_;
  Sight sight_;
  std::unique_ptr<VorellPlatform::DesktopSwitchWatch> desktopSwitches_;
};

}  // namespace Vorell
