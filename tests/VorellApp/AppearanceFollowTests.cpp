#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/KeyCaps.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <memory>

using namespace Vorell;

namespace {

class AppearanceFollowTest : public ::testing::Test {
protected:
  void SetUp() override {
    before = desktopAppearance();
    setDesktopAppearance({false, false});
  }
  void TearDown() override { setDesktopAppearance(before); }

  DesktopAppearance before;
};

QColor textColor(const QWidget* view) { return view->palette().color(QPalette::WindowText); }

TEST_F(AppearanceFollowTest, OpenViewsTakeTheNewTextColoursWhenTheDesktopTurnsDark) {
  QWidget window;
  auto* label = new QLabel(QStringLiteral("Words"), &window);
  setTextColor(label, secondaryTextColor());
  auto* caps = new KeyCaps(QStringLiteral("Ctrl+Alt+A"), &window);
  const auto* capName = caps->findChild<QLabel*>(QStringLiteral("keyCapName"));
  ASSERT_NE(capName, nullptr);
  ASSERT_EQ(textColor(label), secondaryTextColor().in(StandardAppearance::light));
  ASSERT_EQ(textColor(capName), primaryTextColor().in(StandardAppearance::light));

  setDesktopAppearance({true, false});
  refreshNamedColors();

  EXPECT_EQ(textColor(label), secondaryTextColor().in(StandardAppearance::dark));
  EXPECT_EQ(textColor(capName), primaryTextColor().in(StandardAppearance::dark));

  setDesktopAppearance({true, true});
  refreshNamedColors();

  EXPECT_EQ(textColor(label), secondaryTextColor().in(StandardAppearance::darkHighContrast));
}

TEST_F(AppearanceFollowTest, FillsDrawnAfterTheChangeTakeTheNewFill) {
  GlassFill fill(glassFillColor());
  fill.resize(80, 40);
  const QColor lightMiddle = VorellTest::renderedAlone(&fill).pixelColor(40, 30);

  setDesktopAppearance({true, false});
  refreshNamedColors();
  const QColor darkMiddle = VorellTest::renderedAlone(&fill).pixelColor(40, 30);

  EXPECT_GT(lightMiddle.lightness(), 128);
  EXPECT_LT(darkMiddle.lightness(), 100);
}

}  // namespace
