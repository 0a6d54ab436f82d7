/*
 * Shows the strip of recent captures in a real window and walks it with typed shortcuts. A folder
 * of a hundred pictures is listed by the store and handed to the strip, which keeps sixty. Each
 * key press reaches the strip through the X server and comes back as a call on the host, whose
 * record of the shown capture is both what the strip reads and what the test checks. The window
 * must be active before any key is typed.
 */
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Editor/RecentCapturesStrip.h"
#include "VorellApp/Library/CaptureGridView.h"
#include "VorellApp/Library/CaptureTile.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Keys/ShortcutAction.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/X11TestUser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace Vorell;

namespace {

// Serves events in slices of 20 ms until the condition holds or the time is up. The condition is
// evaluated again for the result, so it must be free to repeat and stay true once met.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < milliseconds) VorellTest::serveEvents(20);
  return condition();
}

// Stands in for the editor: opening a capture just makes it the shown one, so the next key press
// starts from there.
struct ShowingHost : RecentCapturesHost {
  std::optional<std::filesystem::path> shown;
  std::optional<std::filesystem::path> shownCapture() const override { return shown; }
  void openFromHistory(const CaptureItem& item) override { shown = item.url; }
};

// A folder of numbered captures, each a day's worth of seconds older than the one before.
std::filesystem::path captureFolder(const VorellTest::TemporaryFolder& folder, int count) {
  // A subfolder, so the settings the test keeps in the folder itself do not lie among the
  // captures.
  const auto captures = folder / "Captures";
  std::filesystem::create_directories(captures);
  for (int index = 0; index < count; ++index) {
    QImage picture(320, 200, QImage::Format_RGB32);
    // Hues step by 37 degrees and wrap at 360, so index 10 gives 370 % 360 = 10; neighbouring
    // tiles are easy to tell apart.
    picture.fill(QColor::fromHsv((index * 37) % 360, 160, 230));
    QPainter painter(&picture);
    painter.setFont(QFont(QStringLiteral("Sans"), 60));
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(index));
    painter.end();
    const auto url = captures / ("capture " + std::to_string(1000 + index) + ".png");
    picture.save(QString::fromStdString(url.string()));
    // One minute further back per index: capture 1000 is the newest and capture 1099 about 99
    // minutes old.
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(index);
    std::filesystem::last_write_time(url, when);
  }
  return captures;
}

TEST(RecentCapturesStripOnScreen, ListsSixtyOfAHundredAndTheKeysWalkThemInOrder) {
  VorellTest::TemporaryFolder folder;
  const CaptureStore store(captureFolder(folder, 100));
  const auto listing = store.items(100000);
  ASSERT_TRUE(std::holds_alternative<std::vector<CaptureItem>>(listing));
  const auto& all = std::get<std::vector<CaptureItem>>(listing);
  ASSERT_EQ(all.size(), 100u);
  // Declared before the window, which owns the strip through its layout, so the host outlives the
  // strip that points to it.
  ShowingHost host;
  host.shown = all[0].url;
  QWidget window;
  window.setObjectName(QStringLiteral("stripTestWindow"));
  window.setGeometry(200, 100, 900, 760);
  auto* row = new QHBoxLayout(&window);
  row->addStretch(1);
  auto* strip = new RecentCapturesStrip(&host, std::make_shared<Defaults>(folder.path(), "editor"));
  row->addWidget(strip);
  strip->resizeHistory(290);
  strip->refreshHistory(all);
  window.show();
  window.raise();
  window.activateWindow();
  ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); }));

  EXPECT_EQ(strip->history()->items().size(), 60u);
  EXPECT_EQ(strip->history()->currentLayout(), 2);
  ASSERT_TRUE(waitFor([&] { return strip->history()->shownThumbnail(all[0].url); }));
  VorellTest::X11TestClient user;
  std::vector<std::filesystem::path> walked;
  for (int step = 0; step < 5; ++step) {
    VorellTest::typeCombination(user, defaultCombo(ShortcutAction::nextCapture));
    const auto before = walked.size();
    // Waits for the shown capture to differ from the previous one, all[0] on the first step, so
    // that no key is typed before the last one has taken effect.
    ASSERT_TRUE(waitFor([&] { return host.shown != (before == 0 ? all[0].url : walked.back()); }))
        << "the next-capture keys did nothing";
    walked.push_back(*host.shown);
  }
  VorellTest::typeCombination(user, defaultCombo(ShortcutAction::previousCapture));
  ASSERT_TRUE(waitFor([&] { return host.shown == all[4].url; }));

  // Five steps forward from all[0] end at all[5], and the one step back lands on all[4].
  EXPECT_EQ(walked, (std::vector<std::filesystem::path>{all[1].url, all[2].url, all[3].url, all[4].url, all[5].url}));
  EXPECT_EQ(strip->history()->markedURL(), all[4].url);
  // Left beside the test program for a person to look at; no check depends on it.
  const QImage screen = window.grab().toImage();
  screen.save(QCoreApplication::applicationDirPath() + QStringLiteral("/recent-captures-strip.png"));
}

}  // namespace
