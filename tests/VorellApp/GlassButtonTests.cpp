/*
 * Checks a button that sits on a piece of glass which owns it, from its size and colours to its
 * tips. configure() sets the whole face anew at each call, and the tests read back the title, the
 * symbol, the fill and the tints. A test either holds the glass through makeButton or gives it to
 * a window's layout, which then owns glass and button together. With hover tips on, a HoverWatcher
 * holds the words in place of Qt's tool tip, and one shared HoverTip shows them. The static
 * settings of GlassButton outlast a test, so a test that changes one sets it again before it ends.
 */
#include "tests/Support/CaseName.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/HoverWatcher.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Vorell;

namespace {

// The glass owns the button; tests hold the glass.
struct PlacedButton {
  GlassButton* button;
  std::unique_ptr<GlassPiece> glass;
};

// The button is a bare pointer that lives only as long as the glass beside it, so a caller has to
// keep both parts of the result, even if it uses just the button.
PlacedButton makeButton(const QString& tip) {
  auto* button = new GlassButton(tip);
  return {button, std::unique_ptr<GlassPiece>(button->glass())};
}

struct SizeCase {
  const char* name;
  std::optional<QString> words;
  bool symbolAfterWords;
  friend void PrintTo(const SizeCase& row, std::ostream* out) { *out << row.name; }
};

class GlassButtonSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(GlassButtonSizeTest, IsThirtyTwoHighAndAsWideAsItsFace) {
  auto [button, glass] = makeButton(QStringLiteral("Capture"));

  // The arguments are the symbol, a fallback symbol, the words, the tint of the glass, the colour
  // of the face, whether the symbol is dimmed, and whether it comes after the words.
  button->configure("vorell.capture", std::nullopt, GetParam().words, std::nullopt, std::nullopt, false,
                    GetParam().symbolAfterWords);
  // Brings the glass to its size hint, as no layout is there to do it.
  glass->adjustSize();

  QSize expected(32, 32);
  if (GetParam().words) {
    const double image = button->image() ? button->image()->side : 0;
    // Measured after configure(), since the title already holds the space beside the symbol and
    // the font's weight depends on the tint.
    const double title = QFontMetricsF(button->titleFont()).horizontalAdvance(button->title());
    // Rounded up before the 28 points of padding are added, so the words are not cut. A symbol of
    // 16 and a title of 45.3 would give 62 + 28 = 90.
    expected.setWidth(static_cast<int>(std::ceil(image + title)) + 28);
  }
  EXPECT_EQ(button->sizeHint(), expected);
  EXPECT_EQ(glass->size(), expected);
  EXPECT_EQ(button->hasWords(), GetParam().words.has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, GlassButtonSizeTest,
                         ::testing::Values(SizeCase{"symbolOnly", std::nullopt, false},
                                           SizeCase{"wordsAfterTheSymbol", QStringLiteral("Capture"), false},
                                           SizeCase{"wordsBeforeTheSymbol", QStringLiteral("Open"), true},
                                           SizeCase{"longWords", QStringLiteral("Capture the whole screen"), false}),
                         VorellTest::CaseName{});

TEST(GlassButtonTest, TheTitleKeepsASpaceOnTheSymbolsSide) {
  auto [button, glass] = makeButton(QString());

  button->configure("vorell.capture", std::nullopt, QStringLiteral("Save"), std::nullopt, std::nullopt, false, false);
  EXPECT_EQ(button->title(), QStringLiteral(" Save"));
  EXPECT_EQ(button->imagePosition(), GlassButton::ImagePosition::leading);

  button->configure("vorell.capture", std::nullopt, QStringLiteral("Save"), std::nullopt, std::nullopt, false, true);
  EXPECT_EQ(button->title(), QStringLiteral("Save "));
  EXPECT_EQ(button->imagePosition(), GlassButton::ImagePosition::trailing);

  // Without words there is no side to choose: the last argument is still true here but has no
  // effect, and no stray space is left in the title.
  button->configure("vorell.capture", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, true);
  EXPECT_EQ(button->title(), QString());
  EXPECT_EQ(button->imagePosition(), GlassButton::ImagePosition::only);
}

TEST(GlassButtonTest, ATintFillsTheGlassAndEmboldensTheWords) {
  auto [button, glass] = makeButton(QString());
  const QColor blue = accentColor().current();

  button->configure("vorell.capture", std::nullopt, QStringLiteral("Go"), accentColor(), std::nullopt, false, false);

  // rgb() leaves the alpha out, so the hue is compared here and the strength of the tint on the
  // next line.
  EXPECT_EQ(button->fill()->color().current().rgb(), blue.rgb());
  // The margin leaves room for rounding: in 8 bits 0.86 becomes 219/255, about 0.859.
  EXPECT_NEAR(button->fill()->color().current().alphaF(), 0.86, 0.005);
  EXPECT_GE(button->titleFont().weight(), QFont::DemiBold);

  // Passing no tint takes the earlier one away; nothing carries over from the call before.
  button->configure("vorell.capture", std::nullopt, QStringLiteral("Go"), std::nullopt, std::nullopt, false, false);

  EXPECT_EQ(button->fill()->color().current(), glassFillColor().current());
  EXPECT_EQ(button->titleFont().weight(), QFont::Medium);
  EXPECT_FALSE(button->tint().has_value());
}

TEST(GlassButtonTest, DimmedTouchesTheSymbolButNotTheWords) {
  auto [button, glass] = makeButton(QString());

  button->configure("vorell.capture", std::nullopt, QStringLiteral("Go"), std::nullopt, std::nullopt, true, false);

  EXPECT_EQ(button->contentTintColor(), secondaryTextColor().current());
  EXPECT_EQ(button->titleColor(), primaryTextColor().current());
  // A colour given for the face wins over dimming, and it reaches the symbol as well as the words.
  button->configure("vorell.capture", std::nullopt, QStringLiteral("Go"), std::nullopt, failureColor(), true, false);
  EXPECT_EQ(button->contentTintColor(), failureColor().current());
  EXPECT_EQ(button->titleColor(), failureColor().current());
}

TEST(GlassButtonTest, AnUnknownSymbolShowsTheFallbackOrNothing) {
  auto [button, glass] = makeButton(QStringLiteral("Tip"));

  button->configure("no.such.symbol.anywhere", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false);
  EXPECT_FALSE(button->image().has_value());
  // The name asked for is kept even when no picture was found for it and no fallback was given.
  EXPECT_EQ(button->symbolShown(), "no.such.symbol.anywhere");

  button->configure("no.such.symbol.anywhere", std::string("vorell.info"), std::nullopt, std::nullopt, std::nullopt,
                    false, false);
  ASSERT_TRUE(button->image().has_value());
  // A template image lends only its shape and takes its colour from the button's tint.
  EXPECT_TRUE(button->image()->isTemplate);
  EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Tip"));
}

TEST(GlassButtonTest, AnEmptyToolTipLeavesNone) {
  auto [button, glass] = makeButton(QString());

  EXPECT_TRUE(button->toolTip().isEmpty());
  auto [other, otherGlass] = makeButton(QStringLiteral("Settings"));
  EXPECT_EQ(other->toolTip(), QStringLiteral("Settings"));
}

// Alpha of the fill's middle, drawn alone on a transparent picture.
int fillAlpha(QWidget* host) {
  // The point is fixed in the host's coordinates, so a change to the host's size or margins below
  // means choosing it again.
  return qAlpha(VorellTest::renderedAlone(host).pixel(30, 22));
}

TEST(GlassButtonTest, ADisabledButtonFadesItsWholeGlass) {
  QWidget host;
  host.resize(120, 60);
  auto* button = new GlassButton(QStringLiteral("Capture"));
  button->configure("vorell.capture", std::nullopt, QStringLiteral("Capture"), std::nullopt, std::nullopt, false,
                    false);
  auto* row = new QHBoxLayout(&host);
  row->setContentsMargins(6, 6, 6, 6);
  // The layout makes the host the owner of the glass, so no unique_ptr may hold it here, or it
  // would be deleted twice.
  row->addWidget(button->glass());
  host.show();
  const int enabled = fillAlpha(&host);

  button->setEnabled(false);
  const int disabled = fillAlpha(&host);

  EXPECT_DOUBLE_EQ(button->glass()->alpha(), 0.45);
  // Alpha runs from 0 to 255 and is rounded on the way, hence the margin of 3. An enabled alpha of
  // 200 should fall to 90, and 87 to 93 would pass.
  EXPECT_NEAR(disabled, enabled * 0.45, 3);
  button->setEnabled(true);
  EXPECT_DOUBLE_EQ(button->glass()->alpha(), 1.0);
  EXPECT_EQ(fillAlpha(&host), enabled);

  // Changed while the button is enabled, so that disabling it is a real change of state and takes
  // up the new value.
  GlassButton::disabledGlassAlpha = 0.2;
  button->setEnabled(false);
  EXPECT_DOUBLE_EQ(button->glass()->alpha(), 0.2);
  // The setting is shared by all buttons; left at 0.2 it would reach tests that run later in the
  // same process.
  GlassButton::disabledGlassAlpha = 0.45;
}

// How much ink an image holds: the sum of its alpha.
long long ink(const QImage& image) {
  // A solid pixel adds 255 and a half-clear one about 128, so of two drawings of one symbol at the
  // same size, the one with thicker strokes has the larger sum.
  long long sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
  }
  return sum;
}

TEST(GlassButtonTest, AStandingOutSymbolIsDrawnBolderWhileEnabled) {
  auto [button, glass] = makeButton(QStringLiteral("Blur"));
  button->setStandsOutWhenEnabled(true);
  button->configure("vorell.tool.blur", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false);
  GlassButton::standOutStrokeWeight = 1.8;

  // Qt ignores setEnabled() when the state stays the same, so the button goes through disabled
  // first; enabling it then redraws the symbol at the weight of 1.8.
  button->setEnabled(false);
  ASSERT_TRUE(button->image().has_value());
  // Summed at once, because the button's image is another one after the next change of state.
  const long long plain = ink(button->image()->image);
  button->setEnabled(true);
  ASSERT_TRUE(button->image().has_value());
  const long long bold = ink(button->image()->image);
  GlassButton::standOutStrokeWeight = 1.0;

  EXPECT_GT(bold, plain);
  EXPECT_EQ(button->symbolShown(), "vorell.tool.blur");
}

TEST(GlassButtonTest, HoverTipsTakeOverTheToolTip) {
  auto [button, glass] = makeButton(QStringLiteral("Capture"));

  button->useHoverTip();

  // The tool tip has to be empty, or Qt would show its own beside the hover tip. The words move to
  // the watcher and to the accessible name.
  EXPECT_TRUE(button->toolTip().isEmpty());
  EXPECT_EQ(button->hoverTip(), QStringLiteral("Capture"));
  EXPECT_EQ(button->accessibleName(), QStringLiteral("Capture"));
  ASSERT_NE(button->hover(), nullptr);
  EXPECT_EQ(button->hover()->words, QStringLiteral("Capture"));
  EXPECT_TRUE(button->hover()->isWatching());

  // Once hover tips are on, new words still come in through setToolTip() and are passed on to the
  // watcher.
  button->setToolTip(QStringLiteral("Record"));
  EXPECT_TRUE(button->toolTip().isEmpty());
  EXPECT_EQ(button->hover()->words, QStringLiteral("Record"));

  button->setToolTip(QString());
  // Empty words clear the tip to no value, not to an empty string, so there is nothing to show.
  EXPECT_FALSE(button->hoverTip().has_value());
  EXPECT_FALSE(button->hover()->words.has_value());
  EXPECT_TRUE(button->accessibleName().isEmpty());
}

TEST(GlassButtonTest, AWholeWindowSwitchesToHoverTips) {
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  auto* label = new QLabel(QStringLiteral("Delay"));
  label->setToolTip(QStringLiteral("Seconds before the capture"));
  auto* plain = new QLabel(QStringLiteral("No tip"));
  auto* button = new GlassButton(QStringLiteral("Capture"));
  row->addWidget(label);
  row->addWidget(plain);
  row->addWidget(button->glass());

  useHoverTipsIn(&window);

  EXPECT_TRUE(label->toolTip().isEmpty());
  // A label keeps the tip as its accessible description, while the button above takes it as its
  // name.
  EXPECT_EQ(label->accessibleDescription(), QStringLiteral("Seconds before the capture"));
  ASSERT_NE(hoverWatcherOf(label), nullptr);
  EXPECT_EQ(hoverWatcherOf(label)->words, QStringLiteral("Seconds before the capture"));
  // A widget without a tip gets no watcher.
  EXPECT_EQ(hoverWatcherOf(plain), nullptr);
  EXPECT_TRUE(button->tipsOnHover());
  EXPECT_EQ(button->hoverTip(), QStringLiteral("Capture"));

  // By now the label's tool tip is empty and its words are with the watcher; a second call must
  // keep that one and not add another beside it.
  useHoverTipOn(label);
  EXPECT_EQ(label->findChildren<HoverWatcher*>().size(), 1);
}

TEST(GlassButtonTest, PressingHidesTheTipFirst) {
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  auto* button = new GlassButton(QStringLiteral("Capture"));
  int pressed = 0;
  QObject::connect(button, &QAbstractButton::pressed, [&] { ++pressed; });
  row->addWidget(button->glass());
  button->useHoverTip();
  window.show();
  // Shown directly, without moving a pointer over the button or waiting. The tip is shared, so the
  // check after it makes sure that there is a panel to hide.
  HoverTip::shared().present(QStringLiteral("Capture"), button);
  ASSERT_NE(HoverTip::shared().panel(), nullptr);

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), button->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // sendEvent() returns after the press has been handled, so both results can be read straight
  // away. The count shows that hiding the tip does not swallow the press.
  QCoreApplication::sendEvent(button, &press);

  EXPECT_EQ(HoverTip::shared().panel(), nullptr);
  EXPECT_EQ(pressed, 1);
  // Ends the press, so the button is not left held down when the window goes. The last but one
  // argument is NoButton because Qt lists the buttons still down after a release.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), button->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(button, &release);
}

}  // namespace
