#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/NoticeCenter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScreen>

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// A generous limit for a broken run, not a measure of speed.
constexpr int noticePatience = 20000;

QImage screenPicture() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels of the region differ between two pictures of the screen.
int pixelsChanged(const QImage& screen, const QImage& before, const QRegion& region) {
  int over = 0;
  for (const QRect& rect : region) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) {
        if (screen.valid(x, y) && screen.pixel(x, y) != before.pixel(x, y)) ++over;
      }
    }
  }
  return over;
}

struct TwoNotices {
  const char* name;
  QString first;
  MessagePlace firstPlace;
  QString second;
  MessagePlace secondPlace;
};

// Two notices one after the other: the second takes the first one's place on the screen, and
// nothing of the first stays beside or under it.
TEST(NoticeOnScreen, ANewerNoticeLeavesNothingOfTheOlderOnTheScreen) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  const QString tall = QStringLiteral(
      "The capture could not be written to the captures folder because the disk is full; free some space and "
      "try again.");
  const TwoNotices cases[] = {
      {"both at the bottom, the first taller", tall, MessagePlace::bottom(), QStringLiteral("Copied"),
       MessagePlace::bottom()},
      {"the first at the top", QStringLiteral("Saved"), MessagePlace::top(), QStringLiteral("Copied"),
       MessagePlace::bottom()},
  };
  // The screen as it is without notices. (A backdrop window as large as the screen would count
  // as a full-screen one, which the window manager keeps above notices.)
  const QImage before = screenPicture();

  for (const TwoNotices& each : cases) {
    NoticeCenter center(true);
    center.showNotice(each.first, NoticeKind::failure, each.firstPlace, 600);
    const QPointer<GlassPanel> first = center.noticePanel();
    ASSERT_TRUE(first) << each.name;
    const QRect firstOnScreen = first->frameGeometry();
    ASSERT_TRUE(VorellTest::waitUntil(
        [&] { return pixelsChanged(screenPicture(), before, firstOnScreen) > firstOnScreen.width(); }, noticePatience))
        << each.name << ": the first notice does not show";

    center.showNotice(each.second, NoticeKind::success, each.secondPlace, 600);
    GlassPanel* second = center.noticePanel();
    ASSERT_TRUE(second && second != first.data()) << each.name;
    const QRect secondOnScreen = second->frameGeometry();
    // The second one's shadow may fall a little outside it.
    const QRegion leftOfTheFirst = QRegion(firstOnScreen).subtracted(secondOnScreen.adjusted(-32, -32, 32, 32));
    ASSERT_FALSE(leftOfTheFirst.isEmpty()) << each.name;
    int left = -1;
    const bool replaced = VorellTest::waitUntil(
        [&] {
          const QImage screen = screenPicture();
          left = pixelsChanged(screen, before, leftOfTheFirst);
          return left == 0 && pixelsChanged(screen, before, secondOnScreen) > secondOnScreen.width();
        },
        noticePatience);
    EXPECT_TRUE(replaced) << each.name << ": " << left << " pixels of the first notice still show";
    // The next case starts from the screen as it was.
    delete center.noticePanel();
    ASSERT_TRUE(VorellTest::waitUntil(
        [&] { return pixelsChanged(screenPicture(), before, QRegion(firstOnScreen).united(secondOnScreen)) == 0; },
        noticePatience))
        << each.name;
  }
}

}  // namespace
