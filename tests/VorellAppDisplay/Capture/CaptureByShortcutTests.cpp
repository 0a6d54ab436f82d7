#include "VorellApp/Capture/OverlayKeys.h"
#include "tests/Support/ApplicationRun.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/Eventually.h"
#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureNaming.h"
#include "tests/Support/X11TestUser.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTimeZone>
#include <QWidget>

#include "VorellCore/Defaults/Defaults.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;
using Modifiers = KeyCombo::Modifiers;
using VorellTest::ApplicationRun;
using VorellTest::X11TestClient;
namespace Pointer = VorellTest::X11TestPointer;

namespace {

// A generous limit for a broken run, not a measure of speed.
bool waitUntil(const std::function<bool()>& condition) {
  return VorellTest::eventually(condition, 20000);
}

// Every pixel of the pattern has its own colour: red and green count x and y within a
// 256-pixel tile, blue numbers the tile. A picture taken a pixel off shows it.
QRgb patternColor(int x, int y) {
  return qRgb(x & 255, y & 255, (((x >> 8) * 4 + (y >> 8)) * 16 + 15) & 255);
}

constexpr QSize patternSize(800, 600);
constexpr QRgb backdropColor = 0xffc8d2dc;

class PatternWindow : public QWidget {
public:
  PatternWindow() : QWidget(nullptr, Qt::FramelessWindowHint), image_(patternSize, QImage::Format_RGB32) {
    setObjectName(QStringLiteral("patternTestWindow"));
    for (int y = 0; y < image_.height(); ++y) {
      for (int x = 0; x < image_.width(); ++x) image_.setPixel(x, y, patternColor(x, y));
    }
    setGeometry(QRect(QPoint(200, 150), patternSize));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
  }

private:
  QImage image_;
};

std::uint32_t rgbOf(QRgb color) {
  return color & 0xffffffu;
}

SettingsStore settingsOf(const ApplicationRun& run) {
  return SettingsStore(std::make_shared<Vorell::Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
}

// The global shortcuts in the order the application registers them.
constexpr std::array<ShortcutAction, 6> globalShortcutActions{
    ShortcutAction::imageCapture, ShortcutAction::captureAndMarkUp, ShortcutAction::delayedCapture,
    ShortcutAction::grabText,     ShortcutAction::videoCapture,     ShortcutAction::toggleLauncher};

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files.push_back(entry.path());
  return files;
}

// Whether the name is the capture name of some second between the two moments.
bool isCaptureNameBetween(const std::filesystem::path& file, std::chrono::system_clock::time_point from,
                          std::chrono::system_clock::time_point to) {
  using namespace std::chrono;
  for (auto second = floor<seconds>(from); second <= to; second += seconds(1)) {
    const std::string base = CaptureNaming::timestampName(second, QTimeZone::systemTimeZone());
    if (CaptureNaming::numberedURL(file.parent_path(), base, "png", 1) == file) return true;
  }
  return false;
}

QString picturesFolder() {
  const QString wanted = qEnvironmentVariable("VORELL_TEST_PICTURES");
  return wanted.isEmpty() ? QDir::tempPath() : wanted;
}

class CaptureByShortcutTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  }

  // Shows the backdrop and the pattern and waits until the screen shows them where they are.
  void showPattern() {
    backdrop_ = std::make_unique<VorellTest::Backdrop>(backdropColor);
    backdrop_->show();
    pattern_ = std::make_unique<PatternWindow>();
    pattern_->show();
    ASSERT_TRUE(waitUntil([&] {
      const QPoint origin = pattern_->mapToGlobal(QPoint(0, 0));
      for (QPoint inside : {QPoint(0, 0), QPoint(799, 599), QPoint(333, 444)}) {
        if (Pointer::screenPixel(user_, origin.x() + inside.x(), origin.y() + inside.y()) !=
            rgbOf(patternColor(inside.x(), inside.y()))) {
          return false;
        }
      }
      return Pointer::screenPixel(user_, backdropProbe().x(), backdropProbe().y()) == rgbOf(backdropColor);
    })) << "the pattern is not on the screen";
    patternOrigin_ = pattern_->mapToGlobal(QPoint(0, 0));
  }

  // A backdrop point away from the pattern and from the pointer.
  QPoint backdropProbe() const {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QPoint(screen.right() - 60, 60);
  }

  bool overlayDimsTheScreen() {
    const auto pixel = Pointer::screenPixel(user_, backdropProbe().x(), backdropProbe().y());
    return pixel && *pixel != rgbOf(backdropColor);
  }

  // Presses the combination, waits for the overlay and drags from one pattern point to another.
  void shortcutAndDrag(const KeyCombo& combo, QPoint from, QPoint to) {
    const QPoint start = patternOrigin_ + from;
    const QPoint end = patternOrigin_ + to;
    Pointer::moveTo(user_, start.x(), start.y());
    VorellTest::typeCombination(user_, combo);
    ASSERT_TRUE(waitUntil([&] { return overlayDimsTheScreen(); })) << "no selection overlay came up";
    Pointer::press(user_);
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step) {
      Pointer::moveTo(user_, start.x() + (end.x() - start.x()) * step / steps,
                      start.y() + (end.y() - start.y()) * step / steps);
    }
    Pointer::release(user_);
  }

  X11TestClient user_;
  std::unique_ptr<VorellTest::Backdrop> backdrop_;
  std::unique_ptr<PatternWindow> pattern_;
  QPoint patternOrigin_;
};

using Monitors = std::vector<VorellTest::MonitorLayout::Monitor>;

struct RoadCase {
  const char* name;
  std::optional<KeyCombo> storedShortcut;  // none: the default combination
  bool copiesToClipboard;
  QPoint dragFrom;  // in the pattern, which lies at root pixels (200, 150)
  QPoint dragTo;
  Monitors monitors = {};     // none: the server's one screen
  QString scaleFactors = {};  // the program's scale for each monitor, by name
  friend void PrintTo(const RoadCase& row, std::ostream* out) { *out << row.name; }
};

// Waits until this process's Qt sees that many screens.
bool screensBecome(qsizetype count) {
  return waitUntil([&] { return QGuiApplication::screens().size() == count; });
}

class CaptureByShortcutRoadTest : public CaptureByShortcutTest, public ::testing::WithParamInterface<RoadCase> {};

// The whole road as a user takes it: the shortcut, a drag across the pattern, and then the
// picture of exactly that area in the captures folder, on the clipboard when asked, and said.
TEST_P(CaptureByShortcutRoadTest, WritesTheDraggedAreaAsAPngAndSaysSo) {
  const RoadCase& row = GetParam();
  std::optional<VorellTest::MonitorLayout> layout;
  if (!row.monitors.empty()) {
    layout.emplace(row.monitors);
    ASSERT_TRUE(layout->applied());
    ASSERT_TRUE(screensBecome(static_cast<qsizetype>(row.monitors.size())));
  }
  ApplicationRun run;
  const std::filesystem::path captures = run.folder() / "pictures" / "captures";
  SettingsStore settings = settingsOf(run);
  settings.setCapturesFolder(captures);
  settings.setAutoCopyToClipboard(row.copiesToClipboard);
  settings.setAfterCapture(AfterCapture::nothing);
  settings.setLogsDetails(true);
  if (row.storedShortcut) settings.setShortcut(*row.storedShortcut, ShortcutAction::imageCapture);
  const KeyCombo combo = settings.shortcut(ShortcutAction::imageCapture);
  ASSERT_EQ(combo, row.storedShortcut.value_or(KeyCombo::imageCaptureDefault));
  ASSERT_NO_FATAL_FAILURE(showPattern());
  const QString clipboardBefore = QStringLiteral("what the user copied before the capture");
  QGuiApplication::clipboard()->setText(clipboardBefore);
  QProcess application;
  ASSERT_TRUE(run.start(application, run.environment([&](QProcessEnvironment& environment) {
    if (!row.scaleFactors.isEmpty()) environment.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), row.scaleFactors);
  })));
  ASSERT_TRUE(waitUntil([&] { return run.logSays("shortcuts: 6 of 6 registered"); })) << run.log();

  const auto before = std::chrono::system_clock::now();
  ASSERT_NO_FATAL_FAILURE(shortcutAndDrag(combo, row.dragFrom, row.dragTo));
  const bool written = waitUntil([&] {
    const auto files = filesIn(captures);
    return files.size() == 1 && (run.logSays("Captured and copied to the clipboard") ||
                                 run.logSays("Captured as " + files.front().filename().string()));
  });
  const auto after = std::chrono::system_clock::now();
  // The keys and the drag went to the program, so this process may know only an old server
  // time; the owner refuses a request stamped before it took the clipboard, and the refusal
  // brings this process's time up to date. So the clipboard is asked until it answers.
  QStringList clipboardFormats;
  QImage clipboardPicture;
  QString clipboardText;
  // The program's claim on the clipboard may reach the server a moment after its log line, and
  // a request stamped before it took the clipboard is refused: a copying run is asked until
  // the picture itself arrives, not only its offer.
  waitUntil([&] {
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    clipboardFormats = clipboard ? clipboard->formats() : QStringList();
    clipboardText = clipboard ? clipboard->text() : QString();
    if (!row.copiesToClipboard) return !clipboardFormats.isEmpty();
    if (!clipboardFormats.contains(QStringLiteral("image/png"))) return false;
    clipboardPicture = QImage::fromData(clipboard->data(QStringLiteral("image/png")), "PNG");
    return !clipboardPicture.isNull();
  });
  application.terminate();
  application.waitForFinished(15000);
  if (layout) {
    layout.reset();
    EXPECT_TRUE(screensBecome(1));
  }

  ASSERT_TRUE(written) << run.log();
  const auto files = filesIn(captures);
  ASSERT_EQ(files.size(), 1u);
  const std::filesystem::path file = files.front();
  EXPECT_TRUE(isCaptureNameBetween(file, before, after)) << file;
  QImage picture(QString::fromStdString(file.string()), "PNG");
  ASSERT_FALSE(picture.isNull()) << file;
  std::filesystem::copy_file(file, picturesFolder().toStdString() + "/vorell-capture-by-shortcut-" + row.name + ".png",
                             std::filesystem::copy_options::overwrite_existing);
  std::cout << "the captured picture is in " << picturesFolder().toStdString() << "\n";
  const QRect area(std::min(row.dragFrom.x(), row.dragTo.x()), std::min(row.dragFrom.y(), row.dragTo.y()),
                   std::abs(row.dragTo.x() - row.dragFrom.x()), std::abs(row.dragTo.y() - row.dragFrom.y()));
  ASSERT_EQ(picture.size(), area.size());
  int wrongPixels = 0;
  std::string firstWrong;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb expected = patternColor(area.x() + x, area.y() + y);
      if (rgbOf(picture.pixel(x, y)) == rgbOf(expected)) continue;
      if (wrongPixels++ == 0) {
        firstWrong = "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                     QColor(picture.pixel(x, y)).name().toStdString() + " instead of " +
                     QColor(expected).name().toStdString();
      }
    }
  }
  EXPECT_EQ(wrongPixels, 0) << firstWrong;
  // A shortcut runs the capture itself, not through the command dispatch and its log line.
  EXPECT_EQ(run.log().find(" command: "), std::string::npos) << run.log();
  if (row.copiesToClipboard) {
    EXPECT_TRUE(clipboardFormats.contains(QStringLiteral("image/png"))) << clipboardFormats.join(u' ').toStdString();
    ASSERT_FALSE(clipboardPicture.isNull());
    EXPECT_EQ(clipboardPicture.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(run.logSays("Captured and copied to the clipboard")) << run.log();
  } else {
    // What the user had copied is left alone.
    EXPECT_EQ(clipboardText, clipboardBefore);
    EXPECT_TRUE(run.logSays("Captured as " + file.filename().string())) << run.log();
    EXPECT_FALSE(run.logSays("Captured and copied to the clipboard")) << run.log();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureByShortcutRoadTest,
                         ::testing::Values(
                             // The default combination, dragged down to the right across four tiles.
                             RoadCase{"defaultShortcutCopied", std::nullopt, true, QPoint(150, 100), QPoint(570, 360)},
                             // A combination of the user's own, dragged up to the left.
                             RoadCase{"ownShortcutNotCopied",
                                      KeyCombo{40, {Modifiers::ctrl, Modifiers::alt, Modifiers::shift}}, false,
                                      QPoint(700, 520), QPoint(300, 200)},
                             // Two monitors side by side with the primary on the right: the drag lies on the left one.
                             RoadCase{"primaryOnTheRight",
                                      std::nullopt,
                                      true,
                                      QPoint(150, 100),
                                      QPoint(570, 360),
                                      {{QStringLiteral("LEFT"), QRect(0, 0, 960, 1080)},
                                       {QStringLiteral("RIGHT"), QRect(960, 0, 960, 1080), true}}},
                             // The primary below a monitor the program shows at scale 2; the drag starts and ends
                             // on odd pixels of the upper one, which a whole point would skip.
                             RoadCase{"primaryBelowOfAScaledMonitor",
                                      std::nullopt,
                                      false,
                                      QPoint(151, 101),
                                      QPoint(571, 323),
                                      {{QStringLiteral("TOP"), QRect(0, 0, 1920, 540)},
                                       {QStringLiteral("BOTTOM"), QRect(0, 540, 1920, 540), true}},
                                      QStringLiteral("TOP=2;BOTTOM=1")}),
                         VorellTest::CaseName{});

// A key typed straight after the shortcut belongs to the selection, not to the window
// that had the keyboard: F right after the combination takes the whole screen, every time.
TEST_F(CaptureByShortcutTest, AWholeScreenKeyTypedRightAfterTheShortcutIsNeverLost) {
  constexpr int attempts = 20;
  ApplicationRun run;
  const std::filesystem::path captures = run.folder() / "captures";
  SettingsStore settings = settingsOf(run);
  settings.setCapturesFolder(captures);
  settings.setAutoCopyToClipboard(false);
  settings.setAfterCapture(AfterCapture::nothing);
  settings.setLogsDetails(true);
  const KeyCombo combo = settings.shortcut(ShortcutAction::imageCapture);
  const KeyCombo wholeScreen{OverlayKeys::wholeScreen, {}};
  QProcess application;
  ASSERT_TRUE(run.start(application, run.environment()));
  ASSERT_TRUE(waitUntil([&] { return run.logSays("shortcuts: 6 of 6 registered"); })) << run.log();

  int captured = 0;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    VorellTest::typeCombination(user_, combo);
    VorellTest::typeCombination(user_, wholeScreen);
    const bool written =
        VorellTest::eventually([&] { return filesIn(captures).size() == static_cast<std::size_t>(attempt); }, 8000);
    if (!written) break;
    ++captured;
    // The capture has ended once it is said; only then may the next one start.
    VorellTest::eventually(
        [&] {
          std::size_t said = 0;
          const std::string log = run.log();
          for (auto at = log.find("Captured as "); at != std::string::npos; at = log.find("Captured as ", at + 1))
            ++said;
          return said == static_cast<std::size_t>(attempt);
        },
        8000);
  }
  application.terminate();
  application.waitForFinished(15000);

  EXPECT_EQ(captured, attempts) << run.log();
}

// Another application holds the capture combination before the program starts.
TEST_F(CaptureByShortcutTest, ACombinationHeldByAnotherApplicationIsNamedInAWarning) {
  ApplicationRun run;
  SettingsStore settings = settingsOf(run);
  settings.setLogsDetails(true);
  const KeyCombo combo = settings.shortcut(ShortcutAction::imageCapture);
  ASSERT_TRUE(user_.grab(VorellTest::x11KeycodeOf(combo), VorellTest::x11MaskOf(combo)));
  QProcess application;

  ASSERT_TRUE(run.start(application, run.environment()));
  const std::string warning =
      "The shortcut " + combo.displayText() + " is taken by another application; change it in Settings";
  const bool warned = waitUntil([&] { return run.logSays(warning); });
  const bool counted = run.logSays("shortcuts: 5 of 6 registered");
  // The program holds the five others: another application cannot take them now.
  std::string freeCombinations;
  for (ShortcutAction action : globalShortcutActions) {
    if (action == ShortcutAction::imageCapture) continue;
    const KeyCombo other = settings.shortcut(action);
    if (user_.grab(VorellTest::x11KeycodeOf(other), VorellTest::x11MaskOf(other))) {
      freeCombinations += other.displayText() + " ";
      user_.ungrab(VorellTest::x11KeycodeOf(other), VorellTest::x11MaskOf(other));
    }
  }
  application.terminate();
  application.waitForFinished(15000);
  user_.ungrab(VorellTest::x11KeycodeOf(combo), VorellTest::x11MaskOf(combo));

  EXPECT_TRUE(warned) << run.log();
  EXPECT_TRUE(counted) << run.log();
  EXPECT_EQ(freeCombinations, "");
}

}  // namespace
