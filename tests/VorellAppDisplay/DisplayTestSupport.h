#pragma once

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

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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
