#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/ApplicationRun.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/WindowsOnScreen.h"
#include "tests/Support/X11TestUser.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

using namespace Vorell;
using VorellTest::ApplicationRun;
using VorellTest::X11TestClient;
namespace Pointer = VorellTest::X11TestPointer;

namespace {

// A generous limit for a broken run, not a measure of speed.
constexpr int patience = 20000;

bool waitUntil(const std::function<bool()>& condition) {
  return VorellTest::waitUntil(condition, patience);
}

// Something to capture: four coloured quarters.
class QuartersWindow : public QWidget {
public:
  QuartersWindow() : QWidget(nullptr, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("quartersTestWindow"));
    setGeometry(200, 150, 800, 600);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(0, 0, 400, 300, QColor(220, 80, 60));
    painter.fillRect(400, 0, 400, 300, QColor(60, 140, 220));
    painter.fillRect(0, 300, 400, 300, QColor(90, 190, 100));
    painter.fillRect(400, 300, 400, 300, QColor(230, 200, 70));
  }
};

// The title xdotool reports for a window it finds with these arguments; empty when none.
QString windowTitle(const QStringList& arguments) {
  QProcess query;
  query.start(QStringLiteral("xdotool"), arguments + QStringList{QStringLiteral("getwindowname")});
  query.waitForFinished(5000);
  return query.exitCode() == 0 ? QString::fromUtf8(query.readAllStandardOutput()).trimmed() : QString();
}

// The window the window manager calls active, and the one holding the keyboard: a key typed goes
// to the second, which trails the first while a window is being shown.
QString activeWindowTitle() {
  return windowTitle({QStringLiteral("getactivewindow")});
}
QString focusedWindowTitle() {
  return windowTitle({QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
}

// The on-screen rectangle of the visible window with that title, as the window manager placed it.
std::optional<QRect> windowNamed(const std::string& title) {
  const std::vector<QRect> found = VorellTest::windowsNamed(QString::fromStdString(title));
  if (found.empty()) return std::nullopt;
  return found.front();
}

void drag(X11TestClient& user, QPoint from, QPoint to) {
  Pointer::moveTo(user, from.x(), from.y());
  Pointer::press(user);
  constexpr int steps = 8;
  for (int step = 1; step <= steps; ++step) {
    Pointer::moveTo(user, from.x() + (to.x() - from.x()) * step / steps, from.y() + (to.y() - from.y()) * step / steps);
  }
  Pointer::release(user);
}

std::size_t arrowsIn(const std::filesystem::path& picture) {
  std::size_t arrows = 0;
  for (const SharedAnnotation& mark : AnnotationStorage::edit(picture).annotations) {
    arrows += std::holds_alternative<Annotation::Arrow>(mark->shape()) ? 1 : 0;
  }
  return arrows;
}

// Settings of a run whose captures open in the editor.
void settleForTheEditor(const ApplicationRun& run, const std::filesystem::path& captures) {
  SettingsStore settings(std::make_shared<Vorell::Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
  settings.setCapturesFolder(captures);
  settings.setAutoCopyToClipboard(false);
  settings.setAfterCapture(AfterCapture::editor);
  settings.setShowsLauncher(false);
  settings.setLogsDetails(true);
  // The one-time accessibility question would otherwise come up over the editor when the
  // desktop's accessibility is off.
  settings.setAskedForAccessibility(true);
}

// Starts the program and captures the area from (250, 200) to `to` by its shortcut, as a user
// does; what went wrong, or nothing. `probe` is a point of the backdrop the overlay dims.
std::string captureByShortcut(X11TestClient& user, const ApplicationRun& run, QProcess& application, QPoint probe,
                              QPoint to) {
  SettingsStore reader(std::make_shared<Vorell::Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
  const KeyCombo combo = reader.shortcut(ShortcutAction::imageCapture);
  if (!run.start(application, run.environment())) return "not started";
  if (!waitUntil([&] { return run.logSays("shortcuts: 6 of 6 registered"); })) return "no shortcuts";
  Pointer::moveTo(user, 250, 200);
  VorellTest::typeCombination(user, combo);
  if (!waitUntil([&] { return Pointer::screenPixel(user, probe.x(), probe.y()) != 0xc8d2dcu; })) {
    return "no selection overlay";
  }
  drag(user, QPoint(250, 200), to);
  return {};
}

// The program's main road: the shortcut, a drag, the picture written and shown in the editor,
// an arrow drawn there and kept beside the picture, and shown again after the program restarts.
TEST(EditorRoad, ACaptureOpensInTheEditorWhereAnArrowIsKeptBesideIt) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  X11TestClient user;
  ApplicationRun run;
  const std::filesystem::path captures = run.folder() / "pictures" / "captures";
  settleForTheEditor(run, captures);
  VorellTest::Backdrop backdrop(0xffc8d2dc);
  backdrop.show();
  QuartersWindow quarters;
  quarters.show();
  const QPoint probe(QGuiApplication::primaryScreen()->geometry().right() - 60, 60);
  ASSERT_TRUE(waitUntil([&] {
    return Pointer::screenPixel(user, 300, 250) == 0xdc503cu &&
           Pointer::screenPixel(user, probe.x(), probe.y()) == 0xc8d2dcu;
  }));
  QProcess application;
  const std::string started = captureByShortcut(user, run, application, probe, QPoint(850, 650));
  ASSERT_TRUE(started.empty()) << started << run.log();

  ASSERT_TRUE(waitUntil([&] { return VorellTest::picturesIn(captures).size() == 1; })) << run.log();
  const std::filesystem::path picture = VorellTest::picturesIn(captures).front();
  const std::string name = picture.filename().string();
  ASSERT_TRUE(waitUntil([&] { return run.logSays("editor: " + name + " on show with 0 mark(s)"); })) << run.log();
  // Found once the window manager has placed it and it stays where it is.
  std::optional<QRect> window;
  ASSERT_TRUE(waitUntil([&] {
    const auto seen = windowNamed(name);
    VorellTest::serveEvents(300);
    window = windowNamed(name);
    return seen && seen == window;
  })) << run.log();
  // The arrow tool is the bar's second button, under the menu bar; the picture lies in the
  // middle of the room, which ends left of the recent captures.
  const QPoint arrowTool(window->left() + 66, window->top() + 48);
  // A chosen tool's button is filled with the tool's colour, red for the arrow.
  const auto arrowChosen = [&] {
    const auto pixel = Pointer::screenPixel(user, arrowTool.x() + 11, arrowTool.y());
    return pixel && (*pixel >> 16 & 0xff) > 180 && (*pixel >> 8 & 0xff) < 120 && (*pixel & 0xff) < 120;
  };
  for (int attempt = 0; attempt < 3 && !arrowChosen(); ++attempt) {
    Pointer::moveTo(user, arrowTool.x(), arrowTool.y());
    Pointer::press(user);
    Pointer::release(user);
    VorellTest::waitUntil(arrowChosen, 2000);
  }
  ASSERT_TRUE(arrowChosen()) << "the arrow tool is not chosen";
  const QPoint room(window->left() + (window->width() - 200) / 2, window->top() + window->height() / 2);
  drag(user, room - QPoint(80, 50), room + QPoint(80, 50));

  const std::filesystem::path sidecar = picture.parent_path() / (picture.stem().string() + ".vorell.json");
  const bool kept = waitUntil([&] { return std::filesystem::exists(sidecar) && arrowsIn(picture) == 1; });
  application.terminate();
  application.waitForFinished(15000);
  ASSERT_TRUE(kept) << run.log();

  // Started again, the editor is made ahead for the most recent capture, which still has its arrow.
  QProcess again;
  ASSERT_TRUE(run.start(again, run.environment()));
  const bool shownAgain = waitUntil([&] { return run.logSays("editor: " + name + " on show with 1 mark(s)"); });
  again.terminate();
  again.waitForFinished(15000);
  EXPECT_TRUE(shownAgain) << run.log();
}

// Open… in the editor, by the keyboard as a user does it: the panel takes a typed path, a picture
// comes on show, and a file that is no picture is told as such.
TEST(EditorRoad, OpenInTheEditorShowsAPictureAndTellsOfADamagedFile) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  X11TestClient user;
  ApplicationRun run;
  const std::filesystem::path captures = run.folder() / "pictures" / "captures";
  std::filesystem::create_directories(captures);
  settleForTheEditor(run, captures);
  QImage picture(320, 200, QImage::Format_RGB32);
  picture.fill(QColor(90, 190, 100));
  ASSERT_TRUE(picture.save(QString::fromStdString((captures / "opened elsewhere.png").string()), "PNG"));
  { std::ofstream(captures / "damaged.png") << "not a picture"; }
  VorellTest::Backdrop backdrop(0xffc8d2dc);
  backdrop.show();
  const QPoint probe(QGuiApplication::primaryScreen()->geometry().right() - 60, 60);
  ASSERT_TRUE(waitUntil([&] { return Pointer::screenPixel(user, probe.x(), probe.y()) == 0xc8d2dcu; }));
  QProcess application;
  const std::string started = captureByShortcut(user, run, application, probe, QPoint(650, 500));
  ASSERT_TRUE(started.empty()) << started << run.log();
  ASSERT_TRUE(waitUntil([&] { return VorellTest::picturesIn(captures).size() == 3; })) << run.log();
  std::string captured;
  for (const auto& file : VorellTest::picturesIn(captures)) {
    if (file.filename() != "opened elsewhere.png" && file.filename() != "damaged.png") captured = file.filename();
  }
  ASSERT_TRUE(waitUntil([&] { return run.logSays("editor: " + captured + " on show with 0 mark(s)"); })) << run.log();
  ASSERT_TRUE(waitUntil([&] { return windowNamed(captured).has_value(); })) << run.log();

  // The panel opens in the captures folder with the file name field holding the keys. Ctrl+O goes
  // to the editor once the window manager has made it the active window and given it the keyboard;
  // the path is typed once the panel holds the keyboard.
  const auto openByKeyboard = [&](const std::string& editorTitle, const std::string& name) {
    const QString editor = QString::fromStdString(editorTitle);
    if (!waitUntil([&] { return activeWindowTitle() == editor && focusedWindowTitle() == editor; })) {
      ADD_FAILURE() << "active: " << activeWindowTitle().toStdString()
                    << ", focused: " << focusedWindowTitle().toStdString();
      return false;
    }
    VorellTest::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+o")});
    QString panel;
    const bool panelUp = waitUntil([&] {
      panel = activeWindowTitle();
      return !panel.isEmpty() && panel != editor && focusedWindowTitle() == panel;
    });
    if (!panelUp) {
      ADD_FAILURE() << "no panel; active: " << activeWindowTitle().toStdString()
                    << ", focused: " << focusedWindowTitle().toStdString();
      return false;
    }
    VorellTest::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                         QString::fromStdString((captures / name).string())});
    VorellTest::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    return true;
  };
  ASSERT_TRUE(openByKeyboard(captured, "opened elsewhere.png")) << run.log();
  const bool shown = waitUntil([&] { return run.logSays("editor: opened elsewhere.png on show with 0 mark(s)"); });
  ASSERT_TRUE(openByKeyboard("opened elsewhere.png", "damaged.png")) << run.log();
  const bool told = waitUntil(
      [&] { return run.log().find("Cannot open damaged.png: This picture cannot be opened") != std::string::npos; });
  application.terminate();
  application.waitForFinished(15000);

  EXPECT_TRUE(shown) << run.log();
  EXPECT_TRUE(told) << run.log();
}

}  // namespace
