/*
 * Checks that views made while the desktop is light take the dark colours once the desktop
 * appearance is switched. A test builds its views, switches with setDesktopAppearance, calls
 * refreshNamedColors and then reads the same views again, without making new ones. Text colours
 * are read from the palette, fills and symbols from drawn pixels. The desktop appearance is shared
 * by the whole process, so the fixture starts from light and puts the earlier value back.
 */
#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/KeyCaps.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellApp/Permissions/PermissionRows.h"
#include "VorellApp/Shell/Puck.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

class AppearanceFollowTest : public ::testing::Test {
protected:
  void SetUp() override {
    before = desktopAppearance();
    // The first flag stands for dark and the second for high contrast, as the expectations below
    // pair them. Set before a test makes its views, it keeps the machine's own appearance out of
    // the light colours.
    setDesktopAppearance({false, false});
  }
  void TearDown() override { setDesktopAppearance(before); }

  DesktopAppearance before;
};

QColor textColor(const QWidget* view) {
  return view->palette().color(QPalette::WindowText);
}

TEST_F(AppearanceFollowTest, OpenViewsTakeTheNewTextColoursWhenTheDesktopTurnsDark) {
  QWidget window;
  auto* label = new QLabel(QStringLiteral("Words"), &window);
  setTextColor(label, secondaryTextColor());
  auto* caps = new KeyCaps(QStringLiteral("Ctrl+Alt+A"), &window);
  const auto* capName = caps->findChild<QLabel*>(QStringLiteral("keyCapName"));
  // Stops here if the label has another object name, because textColor would dereference the null
  // pointer.
  ASSERT_NE(capName, nullptr);
  ASSERT_EQ(textColor(label), secondaryTextColor().in(StandardAppearance::light));
  ASSERT_EQ(textColor(capName), primaryTextColor().in(StandardAppearance::light));

  setDesktopAppearance({true, false});
  refreshNamedColors();

  EXPECT_EQ(textColor(label), secondaryTextColor().in(StandardAppearance::dark));
  EXPECT_EQ(textColor(capName), primaryTextColor().in(StandardAppearance::dark));

  // Dark stays on and just the contrast flag changes, so a refresh that looked at the dark flag
  // alone would fail here.
  setDesktopAppearance({true, true});
  refreshNamedColors();

  EXPECT_EQ(textColor(label), secondaryTextColor().in(StandardAppearance::darkHighContrast));
}

TEST_F(AppearanceFollowTest, FillsDrawnAfterTheChangeTakeTheNewFill) {
  GlassFill fill(glassFillColor());
  fill.resize(80, 40);
  // On the 80 by 40 fill this point is halfway across and 10 pixels above the bottom edge, clear
  // of the border.
  const QColor lightMiddle = VorellTest::renderedAlone(&fill).pixelColor(40, 30);

  setDesktopAppearance({true, false});
  refreshNamedColors();
  const QColor darkMiddle = VorellTest::renderedAlone(&fill).pixelColor(40, 30);

  // Lightness runs from 0 to 255. The bounds leave a gap between 100 and 128, so the exact tint
  // may change while light and dark must stay apart.
  EXPECT_GT(lightMiddle.lightness(), 128);
  EXPECT_LT(darkMiddle.lightness(), 100);
}

using VorellTest::inkOf;

QColor iconInk(const SymbolButton& button) {
  return inkOf(button.icon().pixmap(button.iconSize()).toImage());
}

// Named colours may be translucent, while the ink is compared as a solid colour: black with alpha
// 200 becomes black with alpha 255.
QColor opaque(QColor color) {
  color.setAlpha(255);
  return color;
}

using VorellTest::sameRgb;

TEST_F(AppearanceFollowTest, SymbolsAndFloatingCaptionsAreMadeAgainInTheNewLook) {
  QWidget window;
  auto* symbol = new SymbolButton(
      "vorell.open.out", std::nullopt, std::nullopt, QStringLiteral("Open"), 13, 0, [] {}, &window);
  auto* floating = new CaptionedButton(new GlassButton(QStringLiteral("Capture")), true, std::nullopt, &window);
  floating->setCaption(QStringLiteral("Capture"), QStringLiteral("Ctrl+Shift+1"));
  const auto* words = floating->findChild<QWidget*>(QStringLiteral("captionWords"));
  ASSERT_NE(words, nullptr);
  QColor lightInk = primaryTextColor().in(StandardAppearance::light);
  // QColor's equality compares alpha as well, so the expected colour has to be made solid first.
  lightInk.setAlpha(255);
  ASSERT_EQ(iconInk(*symbol), lightInk);
  ASSERT_EQ(textColor(words), resolvedColor(floatingCaptionColor(), false));

  setDesktopAppearance({true, false});
  refreshNamedColors();

  QColor darkInk = primaryTextColor().in(StandardAppearance::dark);
  darkInk.setAlpha(255);
  EXPECT_EQ(iconInk(*symbol), darkInk);
  EXPECT_EQ(textColor(words), resolvedColor(floatingCaptionColor(), true));
}

TEST_F(AppearanceFollowTest, AColouredSymbolButtonsWordsKeepTheirColourAcrossASwitch) {
  auto button = std::make_unique<SymbolButton>("vorell.open.out", QStringLiteral("Open folder"), accentColor(),
                                               QStringLiteral("Open folder"), 13, 0, [] {});

  setDesktopAppearance({true, false});
  refreshNamedColors();

  // The named colour has to be still attached to the button after the switch; the palette must
  // then show its dark variant, not the ordinary text colour.
  ASSERT_NE(textColorOf(button.get()), nullptr);
  EXPECT_EQ(textColor(button.get()), accentColor().in(StandardAppearance::dark));
}

TEST_F(AppearanceFollowTest, TheLauncherHandlesSymbolAndThePermissionCheckMarkAreTintedAgain) {
  Puck puck;
  puck.resize(32, 32);
  puck.setSymbol("vorell.handle", primaryTextColor());
  // Declared before the rows, so the permission counts as allowed when they are made and until
  // they are destroyed.
  PermissionStateOverride allowed(Permission::microphone, Permission::State::allowed);
  std::unique_ptr<QWidget> rows(makePermissionRows(Permission::microphone));
  const auto* mark = rows->findChild<QLabel*>(rows->objectName() + QStringLiteral(".symbol"));
  ASSERT_NE(mark, nullptr);
  ASSERT_TRUE(
      sameRgb(inkOf(VorellTest::renderedAlone(&puck)), opaque(primaryTextColor().in(StandardAppearance::light))));
  ASSERT_TRUE(sameRgb(inkOf(mark->pixmap().toImage()), opaque(successColor().in(StandardAppearance::light))));

  setDesktopAppearance({true, false});
  refreshNamedColors();

  EXPECT_TRUE(
      sameRgb(inkOf(VorellTest::renderedAlone(&puck)), opaque(primaryTextColor().in(StandardAppearance::dark))));
  // The pixmap is fetched from the label again, since one kept from before the switch would still
  // show the light tint.
  EXPECT_TRUE(sameRgb(inkOf(mark->pixmap().toImage()), opaque(successColor().in(StandardAppearance::dark))));
}

}  // namespace
