#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Keys/ShortcutAction.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/ApplicationRun.h"
#include "tests/Support/ColourWindow.h"
#include "tests/Support/WindowsOnScreen.h"
#include "tests/Support/X11TestUser.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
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

// The window once the window manager has placed it and it stays where it is; `fits` picks it
// among windows of the same title.
std::optional<QRect> settledWindow(const QString& title, const std::function<bool(const QRect&)>& fits) {
  const auto pick = [&]() -> std::optional<QRect> {
    for (const QRect& rect : VorellTest::windowsNamed(title)) {
      if (fits(rect)) return rect;
    }
    return std::nullopt;
  };
  std::optional<QRect> window;
  waitUntil([&] {
    const auto seen = pick();
    VorellTest::serveEvents(200);
    window = pick();
    return seen && seen == window;
  });
  return window;
}

void click(QPoint at) {
  VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
  VorellTest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void press(const char* keys) {
  VorellTest::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
}

std::size_t linesSaying(const ApplicationRun& run, const std::string& text) {
  std::istringstream lines(run.log());
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > text.size() && line.ends_with(text) && line[line.size() - text.size() - 1] == ' ') ++count;
  }
  return count;
}

// The settings as the program wrote them to its store file.
std::unique_ptr<SettingsStore> storedSettings(const ApplicationRun& run) {
  return std::make_unique<SettingsStore>(std::make_shared<Vorell::Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
}

// A combination changed in the Shortcuts pane works at once and its old one no longer does;
// Restore All Defaults brings the old one back. Driven as a user does it, with the real keys.
TEST(ShortcutsRoad, ARecordedShortcutWorksAtOnceAndRestoreAllDefaultsBringsTheOldOneBack) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  X11TestClient user;
  ApplicationRun run;
  {
    auto settings = storedSettings(run);
    settings->setCapturesFolder(run.folder() / "captures");
    settings->setAfterCapture(AfterCapture::nothing);
    settings->setShowsLauncher(true);
    settings->setLogsDetails(true);
    settings->setAskedForAccessibility(true);
  }
  // A patch of colour that neither the bar nor the settings window covers, which the capture
  // overlay dims; a window over the whole screen would send the bar aside.
  const QRect patch(QGuiApplication::primaryScreen()->geometry().right() - 240, 120, 200, 200);
  VorellTest::ColourWindow backdrop(patch, 0xc8d2dc);
  ASSERT_TRUE(backdrop.shown());
  const QPoint probe = patch.center();
  const auto dimmed = [&] { return Pointer::screenPixel(user, probe.x(), probe.y()) != 0xc8d2dcu; };
  ASSERT_TRUE(waitUntil([&] { return !dimmed(); }));

  QProcess application;
  struct Ending {
    QProcess& process;
    ~Ending() {
      process.terminate();
      if (!process.waitForFinished(15000)) process.kill();
    }
  } ending{application};
  ASSERT_TRUE(run.start(application, run.environment()));
  const std::string registered = "shortcuts: 6 of 6 registered";
  ASSERT_TRUE(waitUntil([&] { return linesSaying(run, registered) == 1; })) << run.log();
  const auto bar = settledWindow(QStringLiteral("Vorell"), VorellTest::isLauncherBar);
  ASSERT_TRUE(bar) << "no bar on the screen" << run.log();

  // The bar's last button is Settings.
  const QPoint settingsButton(bar->right() - 35, bar->top() + 25);
  click(settingsButton);
  const QString settingsTitle = QStringLiteral("Vorell Settings");
  const auto opened = settledWindow(settingsTitle, [](const QRect&) { return true; });
  ASSERT_TRUE(opened) << run.log();
  // The Shortcuts tab, fifth of the row under the menu bar; the window takes its pane's height.
  click(QPoint(opened->left() + 516, opened->top() + 41));
  const auto window =
      settledWindow(settingsTitle, [&](const QRect& rect) { return rect.height() != opened->height(); });
  ASSERT_TRUE(window) << "the Shortcuts pane did not come";

  // "Capture an image" is the first row; its recorder sits left of the row's reset arrow.
  click(QPoint(window->right() - 146, window->top() + 125));
  press("ctrl+alt+k");
  ASSERT_TRUE(waitUntil([&] {
    return storedSettings(run)->shortcut(ShortcutAction::imageCapture).displayText() == "Ctrl+Alt+K" &&
           linesSaying(run, registered) >= 2;
  })) << run.log();

  // The new combination opens the capture overlay; Esc gives it up.
  const std::string captureReached = "shortcut: imageCapture";
  press("ctrl+alt+k");
  ASSERT_TRUE(waitUntil([&] { return linesSaying(run, captureReached) == 1 && dimmed(); })) << run.log();
  press("Escape");
  ASSERT_TRUE(waitUntil([&] { return !dimmed(); }));

  // The old one reaches nothing: a press of the bar's button after it is answered, and the
  // capture was not asked for in between.
  const std::string settingsAsked = "command: settings";
  const std::size_t asked = linesSaying(run, settingsAsked);
  press("alt+super+a");
  click(settingsButton);
  ASSERT_TRUE(waitUntil([&] { return linesSaying(run, settingsAsked) == asked + 1; })) << run.log();
  EXPECT_EQ(linesSaying(run, captureReached), 1u) << run.log();
  EXPECT_FALSE(dimmed());

  // Restore All Defaults, at the foot of the pane.
  const std::size_t registrations = linesSaying(run, registered);
  const auto shown = settledWindow(settingsTitle, [&](const QRect& rect) { return rect.size() == window->size(); });
  ASSERT_TRUE(shown);
  click(QPoint(shown->right() - 108, shown->bottom() - 38));
  ASSERT_TRUE(waitUntil([&] {
    if (linesSaying(run, registered) <= registrations) return false;
    const auto stored = storedSettings(run);
    for (std::size_t index = 0; index < 15; ++index) {
      if (!stored->isDefaultShortcut(static_cast<ShortcutAction>(index))) return false;
    }
    return true;
  })) << run.log();
  press("alt+super+a");
  const bool captureAgain = waitUntil([&] { return linesSaying(run, captureReached) == 2 && dimmed(); });
  press("Escape");
  EXPECT_TRUE(captureAgain) << run.log();
}

}  // namespace
