#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace Vorell {

// Gives the menus' keys to every ordinary window that has no menu bar of its own (the text
// window, the diagnostics window, the update window) the first time it shows: this desktop has
// no menu bar shared by all windows, so Ctrl+W and Ctrl+Q would otherwise do nothing there.
// Panels, dialogs and frameless windows keep their own keys. Main thread only.
class WindowMenuKeys : public QObject {
public:
  using Install = std::function<void(QWidget& window)>;

  explicit WindowMenuKeys(Install install, QObject* parent = nullptr);

  // True for a window that should answer the menus' keys but carries no menu bar.
  static bool wantsMenuKeys(const QWidget& window);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Install install_;
};

}  // namespace Vorell
