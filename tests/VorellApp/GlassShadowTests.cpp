#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassField.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/GlassShadow.h"
#include "VorellApp/Interface/HidingChoice.h"
#include "VorellApp/Interface/PalettePanel.h"
#include "tests/Support/CaseName.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Vorell;

namespace {

// A control whose glass fills its own widget, and the glass piece to look at.
struct TightCase {
  const char* name;
  std::function<QWidget*(HidingChoice&)> make;
  std::function<GlassPiece*(QWidget*)> piece;
  friend void PrintTo(const TightCase& row, std::ostream* out) { *out << row.name; }
};

class TightParentShadowTest : public ::testing::TestWithParam<TightCase> {};

TEST_P(TightParentShadowTest, TheShadowShowsAllAroundTheGlass) {
  HidingChoice hiding;
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(30, 30, 30, 30);
  QWidget* control = GetParam().make(hiding);
  column->addWidget(control);
  window.show();
  GlassPiece* piece = GetParam().piece(control);
  ASSERT_NE(piece, nullptr);

  const QImage picture = VorellTest::renderedAlone(&window);

  const QRect glass(piece->mapTo(&window, QPoint(0, 0)), piece->size());
  const int middleX = glass.center().x();
  const int middleY = glass.center().y();
  EXPECT_GT(qAlpha(picture.pixel(middleX, glass.bottom() + 3)), 0) << "below";
  EXPECT_GT(qAlpha(picture.pixel(glass.left() - 3, middleY)), 0) << "left";
  EXPECT_GT(qAlpha(picture.pixel(glass.right() + 3, middleY)), 0) << "right";
  // The rounded corner stays round: the square corner of the glass's rectangle is
  // shadow, not the edge of a cut.
  EXPECT_LT(qAlpha(picture.pixel(glass.left(), glass.bottom())), qAlpha(picture.pixel(middleX, glass.bottom() + 1)));
  EXPECT_EQ(qAlpha(picture.pixel(middleX, glass.bottom() + 20)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TightParentShadowTest,
    ::testing::Values(TightCase{
                          "glassField",
                          [](HidingChoice&) -> QWidget* { return new GlassField(QStringLiteral("#FF6A00"), 112); },
                          [](QWidget* control) { return static_cast<GlassField*>(control)->strip(); }},
                      TightCase{"hidingChoiceRow", [](HidingChoice& hiding) { return hiding.view(); },
                                [](QWidget* control) { return control->findChild<GlassPiece*>(); }},
                      TightCase{"colourCodeField",
                                [](HidingChoice&) -> QWidget* {
                                  return new PalettePanel({}, std::nullopt, true, [](const RGBAColor&) {});
                                },
                                [](QWidget* control) {
                                  auto* field = control->findChild<GlassField*>();
                                  return field ? field->strip() : nullptr;
                                }}),
    VorellTest::CaseName{});

TEST(GlassShadowTest, FollowsWhenATightParentMoves) {
  QWidget window;
  window.resize(400, 200);
  auto* field = new GlassField(QStringLiteral("#FF6A00"), 112, &window);
  field->move(40, 40);
  window.show();
  const auto* shadow = window.findChild<GlassShadow*>();
  ASSERT_NE(shadow, nullptr);
  ASSERT_EQ(shadow->parentWidget(), &window);

  field->move(200, 100);

  const int reach = static_cast<int>(GlassPiece::shadowReach);
  EXPECT_EQ(shadow->geometry(), QRect(QPoint(200, 100), field->size()).adjusted(-reach, -reach, reach, reach));
  field->hide();
  EXPECT_FALSE(shadow->isVisible());
}

// A piece hidden before its window first shows gets no event for it, and its row may be placed in
// the window later: its shadow stays hidden all the same, and shows with the piece.
TEST(GlassShadowTest, APieceHiddenBeforeItsWindowShowsCastsNoShadowUntilShown) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  auto* piece = new GlassPiece(false, 16);
  piece->setMinimumSize(120, 32);
  line->addWidget(piece);
  piece->setVisible(false);
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  column->addWidget(row);
  window.resize(400, 200);

  window.show();

  auto* shadow = window.findChild<GlassShadow*>();
  ASSERT_NE(shadow, nullptr);
  EXPECT_FALSE(shadow->isVisible());
  piece->setVisible(true);
  EXPECT_TRUE(shadow->isVisible());
}

// A window-sized piece's shadow is kept as a small picture stretched when drawn, so an open
// window does not hold megabytes of shadow; it still shows under the piece.
TEST(GlassShadowTest, ALargeShadowHoldsASmallPictureAndStillShows) {
  QWidget window;
  window.resize(1000, 760);
  auto* room = new GlassPiece(false, 16, &window);
  room->setGeometry(50, 50, 800, 600);
  window.show();
  const QImage picture = VorellTest::renderedAlone(&window);
  auto* shadow = window.findChild<GlassShadow*>();
  ASSERT_NE(shadow, nullptr);
  ASSERT_TRUE(shadow->holdsPicture());
  const qsizetype whole = qsizetype{shadow->width()} * shadow->height() * 4;
  EXPECT_LT(shadow->heldBytes() * 16, whole) << shadow->heldBytes() << " bytes of " << whole;
  EXPECT_GT(qAlpha(picture.pixel(450, 650 + 3)), 0);
  EXPECT_EQ(qAlpha(picture.pixel(450, 650 + 40)), 0);
}

}  // namespace
