#pragma once

#include "VorellApp/Interface/Screens.h"

#include <QAbstractNativeEventFilter>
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
#include <QtGlobal>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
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

// Returns once the window manager has answered a request sent now, on a connection of its own.
// It handles what clients ask in order, so by then it has placed, framed and focused every
// window shown before. False when no window manager answers within a limit for a broken run.
inline bool windowManagerCaughtUp() {
  xcb_connection_t* own = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(own) != 0) {
    xcb_disconnect(own);
    return false;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(own)).data;
  const auto atom = [&](const char* name) {
    auto* reply = xcb_intern_atom_reply(
        own, xcb_intern_atom(own, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : 0;
    std::free(reply);
    return found;
  };
  const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
  const xcb_window_t window = xcb_generate_id(own);
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(own, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = request;
  xcb_send_event(own, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(own);
  bool answered = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!answered && std::chrono::steady_clock::now() < giveUp && xcb_connection_has_error(own) == 0) {
    pollfd readable{xcb_get_file_descriptor(own), POLLIN, 0};
    ::poll(&readable, 1, 100);
    while (xcb_generic_event_t* event = xcb_poll_for_event(own)) {
      if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        const auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
        answered = answered || (changed->window == window && changed->atom == extents);
      }
      std::free(event);
    }
  }
  xcb_destroy_window(own, window);
  xcb_disconnect(own);
  return answered;
}

// Returns once this program has served every event the X server sent it before now: a property
// changed on a window of its own comes back as the last of them.
inline bool eventsServed() {
  xcb_connection_t* connection = applicationX11();
  if (connection == nullptr) {
    QCoreApplication::processEvents();
    return true;
  }
  static QWindow* marker = [] {
    auto* window = new QWindow;
    window->create();
    return window;
  }();
  static const xcb_atom_t atom = [connection] {
    static const char name[] = "VORELL_TEST_EVENTS_SERVED";
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : 0;
    std::free(reply);
    return found;
  }();
  struct Watch : QAbstractNativeEventFilter {
    xcb_window_t window;
    xcb_atom_t atom;
    bool seen = false;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
      if (type != "xcb_generic_event_t") return false;
      const auto* event = static_cast<xcb_generic_event_t*>(message);
      if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        seen = seen || (changed->window == window && changed->atom == atom);
      }
      return false;
    }
  } watch;
  watch.window = static_cast<xcb_window_t>(marker->winId());
  watch.atom = atom;
  QCoreApplication::instance()->installNativeEventFilter(&watch);
  static std::uint32_t round = 0;
  ++round;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, watch.window, atom, XCB_ATOM_CARDINAL, 32, 1, &round);
  xcb_flush(connection);
  QElapsedTimer timer;
  timer.start();
  while (!watch.seen && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!watch.seen) QThread::msleep(1);
  }
  QCoreApplication::instance()->removeNativeEventFilter(&watch);
  // What the events posted, drawing among it, served too and carried out by the server.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  waitForServer();
  return watch.seen;
}

// The window manager and then this program caught up with everything asked and told before:
// what a test waits for after showing, moving or clicking when nothing else tells it is done.
inline bool settle() {
  const bool windowManager = windowManagerCaughtUp();
  return eventsServed() && windowManager;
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

// Qt's complaints about painting made while it lives (a painter that could not begin draws
// nothing), passed on to the handler before it as well.
class PainterComplaints {
public:
  PainterComplaints() {
    complaints() = 0;
    previous() = qInstallMessageHandler(&PainterComplaints::heard);
  }
  ~PainterComplaints() { qInstallMessageHandler(previous()); }
  PainterComplaints(const PainterComplaints&) = delete;
  PainterComplaints& operator=(const PainterComplaints&) = delete;

  int count() const { return complaints(); }

private:
  static int& complaints() {
    static int count = 0;
    return count;
  }
  static QtMessageHandler& previous() {
    static QtMessageHandler handler = nullptr;
    return handler;
  }
  static void heard(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("QPainter"))) ++complaints();
    if (previous()) previous()(type, context, message);
  }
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
