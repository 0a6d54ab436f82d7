#include "tests/Support/ApplicationRun.h"
#include "tests/Support/FakeGlobalKeys.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellApp/Shell/StatusMenuController.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Placement/CommandPanelPlacement.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QMap>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
  return VorellTest::waitUntil(condition, milliseconds);
}

void clickAt(const QPoint& point) {
  VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
  VorellTest::serveEvents(60);
  VorellTest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

// A tray host on the display: the session's, else one of the test's own.
class TrayHost {
public:
  TrayHost() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) return;
    own_ = std::make_unique<QProcess>();
    own_->start(
        QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
         QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
    waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
  }
  ~TrayHost() {
    if (!own_) return;
    own_->kill();
    own_->waitForFinished(3000);
  }

private:
  std::unique_ptr<QProcess> own_;
};

struct TrayFixture {
  TrayHost host;
  VorellTest::TemporaryFolder folder;
  VorellTest::TemporaryFolder captures;
  SettingsStore settings{std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell")};
  CaptureStore store{captures.path()};
  VorellTest::FakeGlobalKeys::Shared session;
  HotkeyCenter hotkeys{std::make_unique<VorellTest::FakeGlobalKeys>(session)};
  std::vector<std::string> calls;
  StatusMenuController controller{store,
                                  settings,
                                  hotkeys,
                                  [this](Command command) { calls.push_back(caseName(command)); },
                                  [](const std::filesystem::path&) {},
                                  [this] { calls.push_back("quit"); }};
};

// The icon's window of Qt's own (a tray that embeds icons), when there is one.
QWidget* iconWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QSystemTrayIconSys")) return widget;
  }
  return nullptr;
}

// Notes the pointer moves Qt takes on a window.
class PointerMoves : public QObject {
public:
  explicit PointerMoves(QWindow* window) : window_(window) { window->installEventFilter(this); }
  ~PointerMoves() override {
    if (window_) window_->removeEventFilter(this);
  }
  PointerMoves(const PointerMoves&) = delete;
  PointerMoves& operator=(const PointerMoves&) = delete;
  bool cameTo(const QPoint& point) const { return seen_.contains(point); }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseMove) seen_ << static_cast<QMouseEvent*>(event)->position().toPoint();
    return false;
  }

private:
  QPointer<QWindow> window_;
  QList<QPoint> seen_;
};

// Clicks the icon as a click of its own. Qt takes a press soon after one where the last was for
// a double click, also when that one was on an icon of an earlier case since gone; once the
// pointer has moved away on the icon first, it is a click.
void clickIcon(const QRect& icon) {
  QWidget* window = iconWindow();
  if (window && window->windowHandle()) {
    const QPoint corner(1, 1);
    PointerMoves moves(window->windowHandle());
    VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(icon.left() + corner.x()),
                         QString::number(icon.top() + corner.y())});
    waitFor([&] { return moves.cameTo(corner); });
  }
  clickAt(icon.center());
}

// Where the tray shows the icon on the screen, once it has taken the icon's window in and shown
// it; none before. Until then a click on the tray finds no icon, though Qt already gives the icon
// a place; and an icon of an earlier case may still stand beside it until its window is gone.
std::optional<QRect> iconOnTheTray() {
  std::vector<QWidget*> icons;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QSystemTrayIconSys")) icons.push_back(widget);
  }
  if (icons.size() != 1 || !icons.front()->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  const auto window = static_cast<xcb_window_t>(icons.front()->winId());
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  std::optional<QRect> place;
  if (!xcb_connection_has_error(connection)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    auto* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    auto* onRoot =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    if (tree && attributes && geometry && onRoot && tree->parent != root &&
        attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
      place = QRect(onRoot->dst_x, onRoot->dst_y, geometry->width, geometry->height);
    }
    std::free(tree);
    std::free(attributes);
    std::free(geometry);
    std::free(onRoot);
  }
  xcb_disconnect(connection);
  return place;
}

// The tray's whole window, which holds our one icon. Qt's
// own answer for an XEmbed icon is its place inside the tray.
QRect trayIconOnScreen() {
  QProcess search;
  search.start(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")});
  search.waitForFinished(3000);
  const QStringList ids =
      QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& id : ids) {
    QProcess geometry;
    geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    geometry.waitForFinished(3000);
    QMap<QString, int> values;
    for (const QString& line : QString::fromUtf8(geometry.readAllStandardOutput()).split(QLatin1Char('\n'))) {
      const auto parts = line.split(QLatin1Char('='));
      if (parts.size() == 2) values[parts[0]] = parts[1].toInt();
    }
    const QRect frame(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                      values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
    if (frame.width() >= 16 && frame.height() >= 16) return frame;
  }
  return {};
}

TEST(TrayOnDisplayTest, TheIconIsEmbeddedAndAClickOpensAndClosesThePanel) {
  TrayFixture fixture;
  ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "no tray host on the display";
  std::optional<QRect> shown;
  ASSERT_TRUE(waitFor([&] { return (shown = iconOnTheTray()).has_value(); }));
  const QRect icon = *shown;

  clickIcon(icon);
  const bool opened = waitFor([&] { return fixture.controller.panel().isOpen(); });
  VorellTest::serveEvents(400);
  // The press on the icon closes the panel as a press outside it; the icon's own click,
  // which follows within a quarter second, must not open it again.
  clickIcon(icon);
  VorellTest::serveEvents(600);
  const bool stayedClosed = !fixture.controller.panel().isOpen();
  clickIcon(icon);
  const bool reopened = waitFor([&] { return fixture.controller.panel().isOpen(); });
  const QRect sheet = fixture.controller.panel().sheet()->frameGeometry();

  EXPECT_TRUE(opened);
  EXPECT_TRUE(stayedClosed);
  EXPECT_TRUE(reopened);
  // The panel hangs from the icon and stays on the screen.
  EXPECT_GE(sheet.top() + 44, icon.bottom());
  EXPECT_LE(sheet.right() - 44, 1920);
}

TEST(TrayOnDisplayTest, APressElsewhereClosesThePanelAndAButtonPerformsItsCommand) {
  TrayFixture fixture;
  std::optional<QRect> shown;
  ASSERT_TRUE(waitFor([&] { return (shown = iconOnTheTray()).has_value(); }));
  const QRect icon = *shown;

  clickIcon(icon);
  ASSERT_TRUE(waitFor([&] { return fixture.controller.panel().isOpen(); }));
  VorellTest::serveEvents(400);
  clickAt(QPoint(200, 700));
  const bool closedByPressElsewhere = waitFor([&] { return !fixture.controller.panel().isOpen(); });
  VorellTest::serveEvents(400);
  clickIcon(icon);
  ASSERT_TRUE(waitFor([&] { return fixture.controller.panel().isOpen(); }));
  VorellTest::serveEvents(300);
  GlassButton* library = fixture.controller.panel().buttonsByCommand().at(Command::library);
  clickAt(library->mapToGlobal(library->rect().center()));
  const bool performed = waitFor([&] { return !fixture.calls.empty(); });

  EXPECT_TRUE(closedByPressElsewhere);
  EXPECT_TRUE(performed);
  EXPECT_EQ(fixture.calls, (std::vector<std::string>{"library"}));
  EXPECT_FALSE(fixture.controller.panel().isOpen());
}

TEST(TrayOnDisplayTest, QuitVorellClosesThePanelAndAsksToQuit) {
  TrayFixture fixture;
  std::optional<QRect> shown;
  ASSERT_TRUE(waitFor([&] { return (shown = iconOnTheTray()).has_value(); }));
  const QRect icon = *shown;
  clickIcon(icon);
  ASSERT_TRUE(waitFor([&] { return fixture.controller.panel().isOpen(); }));
  VorellTest::serveEvents(300);

  SymbolButton* quit = fixture.controller.panel().quitButton();
  clickAt(quit->mapToGlobal(quit->rect().center()));
  const bool asked = waitFor([&] { return !fixture.calls.empty(); });

  EXPECT_TRUE(asked);
  EXPECT_EQ(fixture.calls, (std::vector<std::string>{"quit"}));
  EXPECT_FALSE(fixture.controller.panel().isOpen());
}

// The icon is drawn to be read on the tray's own background: dark on the light tray here, though
// the desktop says dark (a dark desktop with a light panel).
TEST(TrayOnDisplayTest, TheIconIsDrawnForTheTraysOwnBackground) {
  setDesktopAppearance({.dark = true});
  TrayFixture fixture;
  ASSERT_TRUE(waitFor([] { return iconOnTheTray().has_value(); }));
  const QRect icon = trayIconOnScreen();
  ASSERT_GE(icon.width(), 16);
  const QImage trayPixels =
      QGuiApplication::primaryScreen()->grabWindow(0, icon.x(), icon.y(), icon.width(), icon.height()).toImage();
  ASSERT_GT(trayPixels.pixelColor(0, 0).lightness(), 128) << "the tray here is light";

  const bool drawnForLight = waitFor([&] { return fixture.controller.shownShade() == PanelShade::light; });
  // On the screen: the darkest pixel of the icon is the ink, which stands out from the tray.
  int darkest = 255;
  waitFor([&] {
    const QImage shown =
        QGuiApplication::primaryScreen()->grabWindow(0, icon.x(), icon.y(), icon.width(), icon.height()).toImage();
    darkest = 255;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) darkest = std::min(darkest, shown.pixelColor(x, y).lightness());
    }
    return darkest < 100;
  });
  setDesktopAppearance({});

  EXPECT_TRUE(drawnForLight);
  EXPECT_LT(darkest, 100);
}

// While a dialog waits for an answer the program is shut to clicks, the tray icon's among
// them: a click on the icon brings that dialog forward over the program in front of it, and the
// panel, whose commands could not be used then, stays shut.
TEST(TrayOnDisplayTest, AClickWhileADialogAsksBringsTheDialogForward) {
  TrayFixture fixture;
  std::optional<QRect> shown;
  ASSERT_TRUE(waitFor([&] { return (shown = iconOnTheTray()).has_value(); }));
  const QRect icon = *shown;
  // Blocks the rest of the program as the Open… dialog's run does, without a loop of its own.
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("askingDialog"));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setGeometry(300, 300, 420, 260);
  dialog.show();
  ASSERT_TRUE(waitFor([&] { return dialog.isActiveWindow(); }));
  QProcess inFront;
  inFront.start(QStringLiteral("xmessage"),
                {QStringLiteral("-geometry"), QStringLiteral("600x400+250+250"), QStringLiteral("another program")});
  const bool leftBehind = waitFor([&] { return !dialog.isActiveWindow(); });

  // The program takes this press itself, before Qt, which keeps it from the blocked icon.
  clickAt(icon.center());
  const bool cameForward = waitFor([&] { return dialog.isActiveWindow(); });
  VorellTest::serveEvents(300);
  inFront.kill();
  inFront.waitForFinished(3000);

  EXPECT_TRUE(leftBehind);
  EXPECT_TRUE(cameForward);
  EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
  EXPECT_FALSE(fixture.controller.panel().isOpen());
}

}  // namespace

namespace {

// An X display of its own with no tray on it, as a bare window manager session has.
class DisplayWithoutTray {
public:
  DisplayWithoutTray() {
    // Without -noreset the server starts afresh each time its last client leaves, as the
    // test's own look at the windows does, and drops a program that connects meanwhile.
    server_.start(
        QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
         QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // The server writes its display number once it takes connections.
    while (server_.state() != QProcess::NotRunning && !server_.canReadLine()) server_.waitForReadyRead(1000);
    const QString number = QString::fromUtf8(server_.readLine()).trimmed();
    if (!number.isEmpty()) name_ = QStringLiteral(":") + number;
  }
  ~DisplayWithoutTray() {
    server_.terminate();
    server_.waitForFinished(10000);
  }
  DisplayWithoutTray(const DisplayWithoutTray&) = delete;
  DisplayWithoutTray& operator=(const DisplayWithoutTray&) = delete;

  const QString& name() const { return name_; }

  // The mapped top-level windows, as any client of the display sees them.
  std::vector<QRect> shownWindows() const {
    std::vector<QRect> shown;
    xcb_connection_t* connection = xcb_connect(name_.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      return shown;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int index = 0; index < xcb_query_tree_children_length(tree); ++index) {
        auto* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[index]), nullptr);
        auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[index]), nullptr);
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
          shown.emplace_back(geometry->x, geometry->y, geometry->width, geometry->height);
        }
        std::free(attributes);
        std::free(geometry);
      }
      std::free(tree);
    }
    xcb_disconnect(connection);
    return shown;
  }
  // Whether the bar shows: the one window that hangs under the top of the screen (a notice
  // stands at the bottom).
  bool barShows() const {
    const auto windows = shownWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QRect& window) { return window.top() < 200; });
  }

  bool press(const QString& keys) const {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name_);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
  }

private:
  QProcess server_;
  QString name_;
};

// With no tray and the bar put away in the settings, the bar is the way in: it shows at the
// start, and after it was put away again a second launch brings it back.
TEST(NoTrayTest, TheBarShowsAtStartAndAgainForASecondLaunch) {
  DisplayWithoutTray display;
  ASSERT_FALSE(display.name().isEmpty());
  VorellTest::ApplicationRun run;
  {
    SettingsStore settings(std::make_shared<Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
    settings.setShowsLauncher(false);
  }
  const auto environment = run.environment([&](QProcessEnvironment& values) {
    values.insert(QStringLiteral("DISPLAY"), display.name());
    values.remove(QStringLiteral("QT_QPA_PLATFORM"));
  });
  QProcess first;
  ASSERT_TRUE(run.start(first, environment));

  const bool shownAtStart = waitFor([&] { return display.barShows(); }, 20000);
  const bool keysPressed = display.press(QStringLiteral("alt+super+h"));
  const bool putAway = waitFor([&] { return !display.barShows(); }, 20000);
  QProcess second;
  const bool secondStarted = run.start(second, environment);
  const bool secondEnded = second.waitForFinished(20000);
  const bool shownAgain = waitFor([&] { return display.barShows(); }, 20000);
  first.terminate();
  first.waitForFinished(15000);

  EXPECT_TRUE(shownAtStart) << run.log();
  EXPECT_TRUE(keysPressed);
  EXPECT_TRUE(putAway) << run.log();
  EXPECT_TRUE(secondStarted && secondEnded);
  EXPECT_TRUE(shownAgain) << run.log();
  EXPECT_TRUE(run.logSays("tray: none on this desktop; the bar shows so that Vorell can be reached")) << run.log();
}

}  // namespace

namespace {

// A StatusNotifierItem host of the test's own, as a desktop panel runs one: it takes the
// items that register and reports a host, so that Qt shows the icon through it.
class NotifierWatcher : public QDBusVirtualObject {
public:
  NotifierWatcher() {
    auto bus = QDBusConnection::sessionBus();
    registered_ = bus.registerService(service) && bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"),
                                                                            this, QDBusConnection::SingleNode);
  }
  ~NotifierWatcher() override {
    auto bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    bus.unregisterService(service);
  }
  NotifierWatcher(const NotifierWatcher&) = delete;
  NotifierWatcher& operator=(const NotifierWatcher&) = delete;

  bool isRegistered() const { return registered_; }
  const QStringList& items() const { return items_; }

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierWatcher\">"
        "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
        "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
        "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
        "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
        "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
        "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
        "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
        "<signal name=\"StatusNotifierHostRegistered\"/>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QVariantMap properties{{QStringLiteral("RegisteredStatusNotifierItems"), items_},
                                 {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                                 {QStringLiteral("ProtocolVersion"), 0}};
    const QString member = message.member();
    if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties")) {
      if (member == QStringLiteral("GetAll")) return connection.send(message.createReply(properties));
      if (member != QStringLiteral("Get") || message.arguments().size() < 2) return false;
      const QString name = message.arguments().at(1).toString();
      if (!properties.contains(name)) return false;
      return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
    }
    if (member == QStringLiteral("RegisterStatusNotifierItem") && !message.arguments().isEmpty()) {
      // An item names its service, or only its path on the caller's connection.
      const QString named = message.arguments().front().toString();
      items_ << (named.startsWith(QLatin1Char('/')) ? message.service() : named);
      return connection.send(message.createReply());
    }
    if (member == QStringLiteral("RegisterStatusNotifierHost")) return connection.send(message.createReply());
    return false;
  }

  static inline const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");

private:
  bool registered_ = false;
  QStringList items_;
};

// A desktop panel along the bottom of the screen that keeps its room from other windows.
class BottomPanel {
public:
  explicit BottomPanel(int thickness) : connection_(xcb_connect(nullptr, nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    frame_ = QRect(0, height - thickness, width, thickness);
    window_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {screen->white_pixel};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, static_cast<std::int16_t>(frame_.y()),
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(thickness), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    const xcb_atom_t type = VorellTest::atomNamed(connection_, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = VorellTest::atomNamed(connection_, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, type, XCB_ATOM_ATOM, 32, 1, &dock);
    const std::uint32_t strut[12] = {0, 0, 0, static_cast<std::uint32_t>(thickness), 0, 0, 0, 0,
                                     0, 0, 0, static_cast<std::uint32_t>(width - 1)};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_,
                        VorellTest::atomNamed(connection_, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_,
                        VorellTest::atomNamed(connection_, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
  }
  ~BottomPanel() { xcb_disconnect(connection_); }
  BottomPanel(const BottomPanel&) = delete;
  BottomPanel& operator=(const BottomPanel&) = delete;

  const QRect& frame() const { return frame_; }

  // Whether the window manager has taken the panel's room out of the desktop's work area.
  bool roomKept() const {
    auto* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, root_, VorellTest::atomNamed(connection_, "_NET_WORKAREA"), XCB_ATOM_CARDINAL,
                         0, 4),
        nullptr);
    bool kept = false;
    if (reply != nullptr && xcb_get_property_value_length(reply) >= 16) {
      const auto* area = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      kept = static_cast<int>(area[1] + area[3]) <= frame_.top();
    }
    std::free(reply);
    return kept;
  }

private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  xcb_window_t window_ = 0;
  QRect frame_;
};

// The shown windows of a process, as the window manager's clients see them.
std::vector<QRect> shownWindowsOf(qint64 process) {
  std::vector<QRect> frames;
  QProcess search;
  search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--pid"), QString::number(process)});
  search.waitForFinished(5000);
  for (const QString& id :
       QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    QProcess geometry;
    geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    geometry.waitForFinished(5000);
    QMap<QString, int> values;
    for (const QString& line : QString::fromUtf8(geometry.readAllStandardOutput()).split(QLatin1Char('\n'))) {
      const auto parts = line.split(QLatin1Char('='));
      if (parts.size() == 2) values[parts[0]] = parts[1].toInt();
    }
    frames.emplace_back(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                        values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
  }
  return frames;
}

// Under a StatusNotifierItem host the icon's place is not told: the panel opens from the click
// the host passes on, beside the host's own panel rather than over it.
TEST(NotifierHostTest, ThePanelOpensAboveTheHostsPanelWhereTheIconWasClicked) {
  BottomPanel hostPanel(40);
  ASSERT_TRUE(waitFor([&] { return hostPanel.roomKept(); }));
  NotifierWatcher watcher;
  ASSERT_TRUE(watcher.isRegistered()) << "another StatusNotifierItem host runs on the session bus";
  VorellTest::ApplicationRun run;
  {
    SettingsStore settings(std::make_shared<Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
    settings.setShowsLauncher(false);
  }
  QProcess program;
  ASSERT_TRUE(run.start(program, run.environment()));
  const bool itemRegistered = waitFor([&] { return !watcher.items().isEmpty(); }, 20000);

  const QPoint click(hostPanel.frame().right() - 120, hostPanel.frame().center().y());
  VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(click.x()), QString::number(click.y())});
  std::vector<QRect> shown;
  if (itemRegistered) {
    QDBusMessage activate =
        QDBusMessage::createMethodCall(watcher.items().front(), QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
    activate << click.x() << click.y();
    QDBusConnection::sessionBus().send(activate);
    waitFor(
        [&] {
          shown = shownWindowsOf(program.processId());
          return !shown.empty();
        },
        20000);
  }
  program.terminate();
  program.waitForFinished(15000);

  ASSERT_TRUE(itemRegistered) << run.log();
  ASSERT_EQ(shown.size(), 1u) << run.log();
  const int inset = static_cast<int>(commandPanelGlassInset);
  const QRect glass = shown.front().adjusted(inset, inset, -inset, -inset);
  EXPECT_LE(glass.bottom(), hostPanel.frame().top()) << "the panel's glass ends at " << glass.bottom();
  EXPECT_GE(glass.top(), 0);
  EXPECT_LE(glass.right(), hostPanel.frame().right());
}

}  // namespace
