/*
 * Checks the frameless window's title band and the backdrop behind it. The band tests follow a
 * click in stages: a click count and the double-click setting give a Reply, a Reply carried out
 * changes a window's state, and mouse events sent to an installed band do both. The layout tests
 * compare geometry after the chrome is installed, and the backdrop tests render the widget into
 * images and compare pixels. The desktop appearance is state shared by the tests, so those that
 * change it put the default back before they check their results.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellApp/Interface/SoftBackdrop.h"
#include "VorellApp/Interface/TitleBand.h"
#include "VorellCore/Interface/TitleBarDoubleClick.h"
#include "VorellApp/Interface/WindowChrome.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

using namespace Vorell;
using Reply = TitleBand::Reply;

namespace {

struct ReplyCase {
  const char* name;
  int clicks;
  // Matters at two clicks; the one-click row sets minimize and still expects the window to move.
  TitleBarDoubleClick setting;
  // Empty means the click gets no reply. That differs from Reply::act(nothing), which is a reply
  // that changes no window.
  std::optional<Reply> expected;
  friend void PrintTo(const ReplyCase& row, std::ostream* out) { *out << row.name; }
};

class TitleBandReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(TitleBandReplyTest, DecidesByTheClickCount) {
  EXPECT_EQ(TitleBand::replyTo(GetParam().clicks, GetParam().setting), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TitleBandReplyTest,
    ::testing::Values(
        ReplyCase{"oneClickDrags", 1, TitleBarDoubleClick::minimize, Reply::moveWindow()},
        ReplyCase{"twoClicksZoom", 2, TitleBarDoubleClick::zoom, Reply::act(TitleBarDoubleClick::zoom)},
        ReplyCase{"twoClicksMinimize", 2, TitleBarDoubleClick::minimize, Reply::act(TitleBarDoubleClick::minimize)},
        ReplyCase{"twoClicksNothing", 2, TitleBarDoubleClick::nothing, Reply::act(TitleBarDoubleClick::nothing)},
        ReplyCase{"threeClicksDoNothing", 3, TitleBarDoubleClick::zoom, std::nullopt}),
    VorellTest::CaseName{});

TEST(TitleBandTest, WithoutASettingADoubleClickZooms) {
  EXPECT_EQ(titleBarDoubleClickSetting(std::nullopt), TitleBarDoubleClick::zoom);
  EXPECT_EQ(titleBarDoubleClickSetting(std::string("Minimize")), TitleBarDoubleClick::minimize);
  EXPECT_EQ(titleBarDoubleClickSetting(std::string("None")), TitleBarDoubleClick::nothing);
}

TEST(TitleBandTest, CarriesTheReplyOutOnlyWhereTheWindowCan) {
  QWidget resizable;
  resizable.resize(400, 300);
  resizable.show();
  QWidget fixed;
  fixed.setFixedSize(200, 100);
  fixed.show();
  QWidget tool(nullptr, Qt::Tool);
  tool.show();

  // The same reply works as a toggle: the first zoom maximizes the window, the second restores it.
  EXPECT_TRUE(TitleBand::carryOut(Reply::act(TitleBarDoubleClick::zoom), &resizable));
  EXPECT_TRUE(resizable.isMaximized());
  EXPECT_TRUE(TitleBand::carryOut(Reply::act(TitleBarDoubleClick::zoom), &resizable));
  EXPECT_FALSE(resizable.isMaximized());
  // A fixed size leaves no room to grow, so the reply is turned down and the result is false.
  EXPECT_FALSE(TitleBand::carryOut(Reply::act(TitleBarDoubleClick::zoom), &fixed));
  EXPECT_FALSE(fixed.isMaximized());
  EXPECT_FALSE(TitleBand::carryOut(Reply::act(TitleBarDoubleClick::minimize), &tool));
  EXPECT_FALSE(TitleBand::carryOut(Reply::act(TitleBarDoubleClick::nothing), &resizable));
  // Minimizing comes last because the checks above need this window in its normal state.
  EXPECT_TRUE(TitleBand::carryOut(Reply::act(TitleBarDoubleClick::minimize), &resizable));
  EXPECT_TRUE(resizable.isMinimized());
}

TEST(TitleBandTest, ADoubleClickOnTheBandZoomsAndATripleDoesNothingMore) {
  // The frameless hint is what makes installWindowChrome add a band; a plain window gets none, as
  // a later test shows.
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.resize(400, 300);
  installWindowChrome(&window, new QLabel(QStringLiteral("content")));
  window.show();
  auto* band = window.findChild<TitleBand*>(QStringLiteral("titleBand"));
  ASSERT_NE(band, nullptr);
  // sendEvent delivers before it returns, so the band's count and the window's state can be read
  // straight after each click.
  auto click = [band](QEvent::Type type) {
    QMouseEvent press(type, QPointF(50, 10), band->mapToGlobal(QPointF(50, 10)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(band, &press);
  };

  click(QEvent::MouseButtonPress);
  click(QEvent::MouseButtonDblClick);
  EXPECT_EQ(band->clickCount(), 2);
  EXPECT_TRUE(window.isMaximized());
  // Qt reports the third press of a triple click as a plain press, so the 3 has to come from the
  // band's own counting. A second zoom here would restore the window and fail the last check.
  click(QEvent::MouseButtonPress);

  EXPECT_EQ(band->clickCount(), 3);
  EXPECT_TRUE(window.isMaximized());
}

TEST(TitleBandTest, InFullScreenTheBandLeavesClicksAlone) {
  QWidget window(nullptr, Qt::FramelessWindowHint);
  installWindowChrome(&window, new QLabel(QStringLiteral("content")));
  window.showFullScreen();
  auto* band = window.findChild<TitleBand*>(QStringLiteral("titleBand"));

  QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(50, 10), band->mapToGlobal(QPointF(50, 10)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(band, &press);

  // The count stays 0, so in full screen the event is not even counted, let alone answered.
  EXPECT_EQ(band->clickCount(), 0);
  EXPECT_TRUE(window.isFullScreen());
}

TEST(WindowChromeTest, TheBackdropLiesUnderTheBandAndTheContent) {
  QWidget window(nullptr, Qt::FramelessWindowHint);
  auto* content = new QLabel(QStringLiteral("content"));

  installWindowChrome(&window, content);
  window.resize(500, 400);
  window.show();
  // Lets pending resize and layout events run before any geometry is read.
  VorellTest::runEventsFor(5);

  auto* backdrop = window.findChild<SoftBackdrop*>(QStringLiteral("softBackdrop"));
  auto* band = window.findChild<TitleBand*>(QStringLiteral("titleBand"));
  ASSERT_NE(backdrop, nullptr);
  ASSERT_NE(band, nullptr);
  // The backdrop takes the whole 500 by 400, while the band and the content share that height
  // between them without a gap.
  EXPECT_EQ(backdrop->geometry(), QRect(0, 0, 500, 400));
  EXPECT_EQ(band->geometry(), QRect(0, 0, 500, titleBandHeight));
  EXPECT_EQ(content->geometry(), QRect(0, titleBandHeight, 500, 400 - titleBandHeight));
}

TEST(WindowChromeTest, AWindowManagersTitleBarNeedsNoBand) {
  QWidget window;
  auto* content = new QLabel(QStringLiteral("content"));

  installWindowChrome(&window, content);
  window.resize(500, 400);
  window.show();
  VorellTest::runEventsFor(5);

  EXPECT_EQ(content->geometry(), QRect(0, 0, 500, 400));
}

TEST(WindowChromeTest, TheBackdropFollowsTheAppearance) {
  SoftBackdrop backdrop;
  backdrop.resize(200, 200);

  setDesktopAppearance(DesktopAppearance{false, false});
  const QImage light = VorellTest::renderedAlone(&backdrop);
  setDesktopAppearance(DesktopAppearance{true, false});
  const QImage dark = VorellTest::renderedAlone(&backdrop);
  // Reset before the checks, so that a failing one cannot leave the dark appearance to later
  // tests.
  setDesktopAppearance(DesktopAppearance{});

  // The light picture must be brighter by more than 80 of 255 grey levels at the centre. The
  // corner check below rules out one flat colour.
  EXPECT_GT(qGray(light.pixel(100, 100)), qGray(dark.pixel(100, 100)) + 80);
  EXPECT_EQ(qAlpha(light.pixel(100, 100)), 255);
  EXPECT_NE(light.pixel(2, 2), light.pixel(197, 197));
}

TEST(WindowChromeTest, TheBackdropKeptForItsSizeIsDrawnAnewWhenItChanges) {
  struct Case {
    const char* name;
    std::function<void(SoftBackdrop&)> change;
  };
  const Case cases[] = {
      {"a part repainted", [](SoftBackdrop&) {}},
      {"larger", [](SoftBackdrop& backdrop) { backdrop.resize(320, 260); }},
      {"dark",
       [](SoftBackdrop&) {
         setDesktopAppearance(DesktopAppearance{true, false});
       }},
      {"half faded", [](SoftBackdrop& backdrop) { backdrop.setOpacity(0.5); }},
  };
  for (const Case& row : cases) {
    SoftBackdrop kept;
    kept.resize(200, 200);
    // The picture is dropped on purpose: this first drawing gives the backdrop something to keep,
    // which the change must then make stale.
    VorellTest::renderedAlone(&kept);
    row.change(kept);
    // Made after the change, so it has nothing kept from before. It gets the same size and
    // opacity, and the appearance is shared, so any difference comes from a stale picture.
    SoftBackdrop fresh;
    fresh.resize(kept.size());
    fresh.setOpacity(kept.opacity());

    const QImage drawn = VorellTest::renderedAlone(&kept);
    const QImage expected = VorellTest::renderedAlone(&fresh);
    setDesktopAppearance(DesktopAppearance{});

    EXPECT_EQ(drawn, expected) << row.name;
  }
}

TEST(WindowChromeTest, AtTwiceTheDensityTheBackdropIsDrawnAtThatDensity) {
  SoftBackdrop backdrop;
  backdrop.resize(200, 150);
  const QImage single = VorellTest::renderedAlone(&backdrop);
  // 400 by 300 pixels at a ratio of 2 cover the backdrop's 200 by 150 points exactly.
  QImage twice(QSize(400, 300), QImage::Format_ARGB32_Premultiplied);
  twice.setDevicePixelRatio(2);
  twice.fill(Qt::transparent);

  // DrawChildren without DrawWindowBackground leaves out the widget's background, so the image
  // holds just what the backdrop paints.
  backdrop.render(&twice, QPoint(), QRegion(), QWidget::DrawChildren);

  // Fast scaling repeats each pixel as a 2 by 2 block, which is how a picture kept at single
  // density would look.
  const QImage blownUp = single.scaled(400, 300, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  int largest = 0;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      const QRgb a = twice.pixel(x, y);
      const QRgb b = blownUp.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
    }
  }
  // A largest channel difference of 0 would mean the single picture was merely enlarged; more than
  // 8 would mean other colours.
  EXPECT_GT(largest, 0) << "a picture of the screen's density blown up";
  EXPECT_LE(largest, 8) << "the same colours";
}

}  // namespace
