#pragma once

#include "VorellApp/Interface/Screens.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

namespace VorellTest {

// Lets the server and the window manager catch up while events are served,
// deferred deletions included.
inline void serveEvents(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
  }
}

// A plain window of one colour over the whole screen, behind what a test shows, so that an
// overlay's dimming shows on it.
class Backdrop : public QWidget {
public:
  explicit Backdrop(QRgb color) : QWidget(nullptr, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("backdropTestWindow"));
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, QColor::fromRgb(color));
    setPalette(colors);
    setGeometry(QGuiApplication::primaryScreen()->virtualGeometry());
  }
};

// The pictures in a captures folder.
inline std::vector<std::filesystem::path> picturesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  }
  return files;
}

// Serves events until the condition holds or the time is up; the condition's last answer.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < milliseconds) serveEvents(10);
  return condition();
}

// The application's own X connection; none outside X.
inline xcb_connection_t* applicationX11() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Returns once the X server has carried out every request of the application's connection, the
// drawing of its windows among them, so that another connection's picture shows it.
inline void waitForServer() {
  if (auto* connection = applicationX11()) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
}

// The window manager's frame around a window as the X server has it (the root's child holding
// the window); none while the window is not framed.
inline std::optional<QRect> serverFrame(const QWidget& window) {
  auto* connection = applicationX11();
  if (connection == nullptr || window.internalWinId() == 0) return std::nullopt;
  const auto client = static_cast<xcb_window_t>(window.internalWinId());
  xcb_window_t current = client;
  for (;;) {
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr);
    if (tree == nullptr) return std::nullopt;
    const bool top = tree->parent == tree->root;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (top) break;
    current = parent;
  }
  if (current == client) return std::nullopt;
  auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, current), nullptr);
  if (geometry == nullptr) return std::nullopt;
  const QRect frame(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                    geometry->height + 2 * geometry->border_width);
  std::free(geometry);
  return frame;
}

// Whether the window manager has framed the shown window and Qt has its answer: Qt's frame is
// the server's. Read a frame's place only once this holds.
inline bool isFramed(const QWidget& window) {
  if (!window.isVisible()) return false;
  const auto frame = serverFrame(window);
  return frame && Vorell::windowFrame(window) == *frame;
}

// Counts the times a window came onto the screen (was exposed after being hidden or before being
// shown). Its drawing answers the exposure in the same turn of the event loop, so once the count
// is seen to rise the window is drawn; `waitForServer` then puts the drawing on the screen.
class Exposures : public QObject {
public:
  explicit Exposures(QWindow* window) : window_(window), exposed_(window->isExposed()) {
    window->installEventFilter(this);
  }
  int count() const { return count_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Expose) {
      // The window's exposed state is already the new one when its event is delivered.
      if (window_->isExposed() && !exposed_) ++count_;
      exposed_ = window_->isExposed();
    }
    return false;
  }

private:
  QWindow* window_;
  bool exposed_;
  int count_ = 0;
};

// The atom of a name on another client's connection; none (0) when the server does not answer.
inline xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
  auto* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t found = reply ? reply->atom : 0;
  std::free(reply);
  return found;
}

// Drives the real pointer and keyboard of the X display.
inline bool xdotool(const QStringList& arguments) {
  return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// RandR monitors over the test server's one screen while it lives, as side-by-side or
// stacked monitors look to every X client; the server's single monitor comes back after.
// The first monitor takes the screen's output, so the automatic monitor steps aside.
class MonitorLayout {
public:
  struct Monitor {
    QString name;
    QRect pixels;
    bool primary = false;
  };

  explicit MonitorLayout(std::vector<Monitor> monitors) : monitors_(std::move(monitors)) {
    applied_ = true;
    for (std::size_t index = 0; index < monitors_.size(); ++index) {
      const Monitor& monitor = monitors_[index];
      // Millimetres at 96 dots per inch, so no one reads an odd resolution from them.
      const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                   .arg(monitor.pixels.width())
                                   .arg(monitor.pixels.width() * 254 / 960)
                                   .arg(monitor.pixels.height())
                                   .arg(monitor.pixels.height() * 254 / 960)
                                   .arg(monitor.pixels.x())
                                   .arg(monitor.pixels.y());
      const QString name = (monitor.primary ? QStringLiteral("*") : QString()) + monitor.name;
      applied_ = QProcess::execute(QStringLiteral("xrandr"),
                                   {QStringLiteral("--setmonitor"), name, geometry,
                                    index == 0 ? QStringLiteral("screen") : QStringLiteral("none")}) == 0 &&
                 applied_;
    }
  }
  ~MonitorLayout() {
    for (const Monitor& monitor : monitors_) {
      QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), monitor.name});
    }
  }
  MonitorLayout(const MonitorLayout&) = delete;
  MonitorLayout& operator=(const MonitorLayout&) = delete;

  bool applied() const { return applied_; }

private:
  std::vector<Monitor> monitors_;
  bool applied_ = false;
};

}  // namespace VorellTest
