/*
 * Checks how zooming, scrolling and framing a picture work together, without a whole editor around
 * them. Each test builds a stage with a framed pattern picture in a scroll view and the zoom
 * operations over it, changes the zoom by steps, slider, wheel, fitting or crop, and reads back
 * magnification, scroll origin or frame geometry. Origins and crops are in picture units, scroll
 * bars and widget geometry in screen pixels, so the two differ by the magnification. The desktop
 * appearance is global, so a test that changes it has to put it back.
 */
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/PictureFrame.h"
#include "VorellApp/Editor/ZoomingScrollView.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/PictureFraming.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/PlainPicture.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorell;

namespace {

// A scroll view of the editor's size holding a framed plain picture, with the editor's
// zoom operations over it.
struct Stage {
  // The default view of 1048 by 798 is what the expected fits rest on: a 4000 by 3000 picture fits
  // at 0.25, as 1000 by 750, which leaves 48 pixels over in each direction. Another view size
  // changes those numbers.
  explicit Stage(QSize picture, QSize view = QSize(1048, 798))
      : settings(std::make_shared<SettingsStore>(std::make_shared<Defaults>(folder.path(), "settings"))) {
    scrollView.resize(view);
    frame = new PictureFrame(new VorellTest::PlainPicture(VorellTest::patternPicture(picture)));
    scrollView.setDocumentView(frame);
    zoom = std::make_unique<EditorZoom>(&scrollView, settings);
  }

  // The order of the members matters. The settings are initialised from the folder's path, so the
  // folder comes first, and the zoom, which points at the scroll view, comes last and so is
  // destroyed before it.
  VorellTest::TemporaryFolder folder;
  std::shared_ptr<SettingsStore> settings;
  ZoomingScrollView scrollView;
  // A plain pointer for looking at the frame; the stage itself never deletes it.
  PictureFrame* frame = nullptr;
  std::unique_ptr<EditorZoom> zoom;
};

// One step from a starting zoom: in when the flag is true, out otherwise, with the zoom it must
// land on.
struct StepCase {
  const char* name;
  double from;
  bool in;
  double to;
};

class ZoomStepping : public ::testing::TestWithParam<StepCase> {};

// Stepping goes to the next stop in the list and not by a factor, so the results are compared as
// exact values.
TEST_P(ZoomStepping, WalksTheStopsAndStaysInsideTheLimits) {
  const auto& row = GetParam();
  Stage stage(QSize(800, 600));
  stage.zoom->setZoom(row.from);

  row.in ? stage.zoom->zoomIn() : stage.zoom->zoomOut();

  EXPECT_DOUBLE_EQ(stage.zoom->magnification(), row.to);
}

// A zoom of 0.999 already counts as actual size: stepping in goes on to 1.25 and does not spend a
// step on the invisible move to 1. At 8 and 0.05, the two limits, a further step outwards changes
// nothing. GoogleTest needs the case names to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomStepping,
                         ::testing::Values(StepCase{"InFromActualSize", 1.0, true, 1.25},
                                           StepCase{"InFromJustBelowActualSize", 0.999, true, 1.25},
                                           StepCase{"OutFromActualSize", 1.0, false, 0.75},
                                           StepCase{"InAtTheLargest", 8, true, 8},
                                           StepCase{"OutAtTheSmallest", 0.05, false, 0.05}),
                         VorellTest::CaseName{});

// A step, a fit and a slider move are each tried with the document view taken away. The
// magnification has to stay 1, where the same step with a picture would give 1.25.
TEST(PictureZoom, WithoutAPictureNothingZooms) {
  Stage stage(QSize(800, 600));
  stage.scrollView.setDocumentView(nullptr);

  stage.zoom->zoomIn();
  stage.zoom->fitPicture();
  stage.zoom->sliderMoved(EditorZoom::sliderSteps);

  EXPECT_DOUBLE_EQ(stage.zoom->magnification(), 1);
}

// The same picture fitted on request and then opened. The two zooms differ only when the picture
// is smaller than the view.
struct FitCase {
  const char* name;
  QSize picture;
  double fit;
  double opening;
};

class ZoomFitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(ZoomFitting, FitEnlargesButTheOpeningZoomOnlyShrinks) {
  const auto& row = GetParam();
  Stage stage(row.picture);

  stage.zoom->fitPicture();
  // Read before the opening zoom is applied, which replaces it.
  const double fit = stage.zoom->magnification();
  stage.zoom->applyOpeningZoom();

  EXPECT_DOUBLE_EQ(fit, row.fit);
  EXPECT_DOUBLE_EQ(stage.zoom->magnification(), row.opening);
}

// The large picture needs shrinking, so both ways give 0.25. The 50 by 50 picture would need a
// zoom of 15 to fill the 750 pixels left for its height, so the fit stops at the limit of 8, while
// opening leaves it at actual size.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomFitting,
                         ::testing::Values(FitCase{"LargePicture", {4000, 3000}, 0.25, 0.25},
                                           FitCase{"SmallPicture", {50, 50}, 8, 1}),
                         VorellTest::CaseName{});

TEST(PictureZoom, WithShrinkingOffPicturesOpenAtActualSizeCentred) {
  Stage stage(QSize(4000, 3000));
  stage.settings->setEditorShrinksToFit(false);
  // Zoom and origin are first moved away from the expected result, so that the opening zoom has to
  // set both itself. The middle it must reach, 2000 by 1500, is half the picture in picture units.
  stage.zoom->setZoom(0.3);
  stage.scrollView.scrollToOrigin(QPointF(0, 0));

  stage.zoom->applyOpeningZoom();

  EXPECT_DOUBLE_EQ(stage.zoom->magnification(), 1);
  EXPECT_NEAR(stage.scrollView.visibleMiddle().x(), 2000, 1);
  EXPECT_NEAR(stage.scrollView.visibleMiddle().y(), 1500, 1);
}

TEST(PictureZoom, SmallPictureStaysCentredAtEveryZoom) {
  Stage stage(QSize(200, 100));

  // Even at 3 the picture is only 600 by 300 pixels and still fits the view, so no zoom in the
  // list gives it room to scroll.
  for (double zoom : {0.05, 0.5, 1.0, 2.0, 3.0}) {
    stage.zoom->setZoom(zoom);

    // The frame's widget is larger than the picture by the outset on every side, which has to come
    // off before the picture's own middle can be compared. One pixel of tolerance covers rounding
    // to whole pixels.
    const QRect picture = stage.frame->geometry().adjusted(PictureFrame::outsetPixels, PictureFrame::outsetPixels,
                                                           -PictureFrame::outsetPixels, -PictureFrame::outsetPixels);
    const QPointF middle = QRectF(stage.scrollView.viewport()->rect()).center();
    EXPECT_NEAR(QRectF(picture).center().x(), middle.x(), 1) << zoom;
    EXPECT_NEAR(QRectF(picture).center().y(), middle.y(), 1) << zoom;
  }
}

TEST(PictureZoom, LargePictureScrollsUntilItsEdgeReachesTheMiddle) {
  Stage stage(QSize(4000, 3000));
  stage.zoom->setZoom(1);

  // An origin far beyond the picture is clamped, so these two calls find the limits of scrolling
  // without working them out first.
  stage.scrollView.scrollToOrigin(QPointF(1e6, 1e6));
  const QRect farEnd = stage.frame->geometry();
  stage.scrollView.scrollToOrigin(QPointF(-1e6, -1e6));
  const QRect nearEnd = stage.frame->geometry();

  const QSize viewport = stage.scrollView.viewport()->size();
  const int outset = PictureFrame::outsetPixels;
  // QRect::right() and bottom() name the last pixel inside, one less than left plus width, hence
  // the added 1 at the far end and none at the near end.
  EXPECT_NEAR(farEnd.right() - outset + 1, viewport.width() / 2, 1);
  EXPECT_NEAR(farEnd.bottom() - outset + 1, viewport.height() / 2, 1);
  EXPECT_NEAR(nearEnd.left() + outset, viewport.width() / 2, 1);
  EXPECT_NEAR(nearEnd.top() + outset, viewport.height() / 2, 1);
}

// The bars count screen pixels and the origin picture units. At zoom 2 a bar at 1200 means an
// origin of 600, and the origin 100, 250 puts the bars at 200 and 500. Both directions are tried,
// since moving either one has to update the other.
TEST(PictureZoom, ScrollBarsFollowTheOriginBothWays) {
  Stage stage(QSize(4000, 3000));
  stage.zoom->setZoom(2);

  stage.scrollView.horizontalScrollBar()->setValue(1200);

  EXPECT_DOUBLE_EQ(stage.scrollView.clipBounds().x(), 600);
  stage.scrollView.scrollToOrigin(QPointF(100, 250));
  EXPECT_EQ(stage.scrollView.horizontalScrollBar()->value(), 200);
  EXPECT_EQ(stage.scrollView.verticalScrollBar()->value(), 500);
}

struct WheelCase {
  const char* name;
  WheelZoom mode;
  // The zoom factor of one step as a percentage: 10 multiplies by 1.1 going in and divides by 1.1
  // going out.
  int stepPercent;
  double from;
  Qt::KeyboardModifiers modifiers;
  // Precise movement in pixels; empty for a wheel that reports only notches, where the angle delta
  // decides.
  QPoint pixelDelta;
  QPoint angleDelta;
  // Tells a trackpad gesture, which has a phase, from a wheel, which has none, even when both
  // report pixel deltas.
  Qt::ScrollPhase phase;
  // Whether the event zoomed, was left for scrolling, or was swallowed with no effect.
  ZoomingScrollView::WheelOutcome outcome;
  double to;
};

class ZoomWheel : public ::testing::TestWithParam<WheelCase> {};

// Settings go in before the event, as mode and step decide what the wheel does. The point under
// the pointer must hold in every case: after a zoom because the origin is moved to match, and
// after the other outcomes because applyWheel only reports them and does not scroll by itself.
TEST_P(ZoomWheel, ZoomsAboutThePointerOnlyWhenTheSettingSays) {
  const auto& row = GetParam();
  Stage stage(QSize(4000, 3000));
  stage.settings->setEditorWheelZoom(row.mode);
  stage.settings->setEditorWheelStep(row.stepPercent);
  stage.zoom->setZoom(row.from);
  // Starts well inside the picture, so that the limits of scrolling cannot shift the point that is
  // to stay under the pointer.
  stage.scrollView.scrollToOrigin(QPointF(1000, 1000));
  const QPointF pointer(300, 200);
  const QPointF underPointer = stage.scrollView.documentPoint(pointer);

  const auto outcome = stage.scrollView.applyWheel({pointer, row.pixelDelta, row.angleDelta, row.phase, row.modifiers});

  EXPECT_EQ(outcome, row.outcome);
  EXPECT_NEAR(stage.zoom->magnification(), row.to, 1e-9);
  EXPECT_NEAR(stage.scrollView.documentPoint(pointer).x(), underPointer.x(), 1e-6);
  EXPECT_NEAR(stage.scrollView.documentPoint(pointer).y(), underPointer.y(), 1e-6);
}

using Outcome = ZoomingScrollView::WheelOutcome;
// Notches count by sign only, so 360 gives the same 1.1 as 120. Pixel deltas count by size: 12
// make one step, so 24 give 1.1 * 1.1 = 1.21 and -12 gives 1 / 1.1. A sideways turn with the zoom
// key held is dropped, not scrolled. In the always mode Shift or a gesture phase still scrolls. A
// step of 33 percent is not offered and reads as 10. From 7.5 a 25 percent step would reach 9.375,
// so the limit of 8 holds it.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomWheel,
                         ::testing::Values(WheelCase{"OptionModeWithoutAltScrolls",
                                                     WheelZoom::alt,
                                                     10,
                                                     1,
                                                     Qt::NoModifier,
                                                     {},
                                                     {0, 120},
                                                     Qt::NoScrollPhase,
                                                     Outcome::scrolls,
                                                     1},
                                           WheelCase{"NotchAwayZoomsInOneStep",
                                                     WheelZoom::alt,
                                                     10,
                                                     1,
                                                     Qt::AltModifier,
                                                     {},
                                                     {0, 120},
                                                     Qt::NoScrollPhase,
                                                     Outcome::zoomed,
                                                     1.1},
                                           WheelCase{"NotchTowardsZoomsOutOneStep",
                                                     WheelZoom::alt,
                                                     10,
                                                     1,
                                                     Qt::AltModifier,
                                                     {},
                                                     {0, -120},
                                                     Qt::NoScrollPhase,
                                                     Outcome::zoomed,
                                                     1 / 1.1},
                                           WheelCase{"LineDeltasCountBySignOnly",
                                                     WheelZoom::alt,
                                                     10,
                                                     1,
                                                     Qt::AltModifier,
                                                     {},
                                                     {0, 360},
                                                     Qt::NoScrollPhase,
                                                     Outcome::zoomed,
                                                     1.1},
                                           WheelCase{"TwelvePreciseUnitsMakeOneStep",
                                                     WheelZoom::alt,
                                                     10,
                                                     1,
                                                     Qt::AltModifier,
                                                     {0, 24},
                                                     {0, 24},
                                                     Qt::NoScrollPhase,
                                                     Outcome::zoomed,
                                                     1.21},
                                           WheelCase{"HorizontalOnlyIsDropped",
                                                     WheelZoom::alt,
                                                     10,
                                                     1,
                                                     Qt::AltModifier,
                                                     {},
                                                     {120, 0},
                                                     Qt::NoScrollPhase,
                                                     Outcome::dropped,
                                                     1},
                                           WheelCase{"CommandModeZoomsWithCtrl",
                                                     WheelZoom::ctrl,
                                                     10,
                                                     1,
                                                     Qt::ControlModifier,
                                                     {},
                                                     {0, 120},
                                                     Qt::NoScrollPhase,
                                                     Outcome::zoomed,
                                                     1.1},
                                           WheelCase{"CommandModeScrollsWithAlt",
                                                     WheelZoom::ctrl,
                                                     10,
                                                     1,
                                                     Qt::AltModifier,
                                                     {},
                                                     {0, 120},
                                                     Qt::NoScrollPhase,
                                                     Outcome::scrolls,
                                                     1},
                                           WheelCase{"AlwaysModeScrollsWithShift",
                                                     WheelZoom::always,
                                                     10,
                                                     1,
                                                     Qt::ShiftModifier,
                                                     {},
                                                     {0, 120},
                                                     Qt::NoScrollPhase,
                                                     Outcome::scrolls,
                                                     1},
                                           WheelCase{"AlwaysModeTrackpadGestureScrolls",
                                                     WheelZoom::always,
                                                     10,
                                                     1,
                                                     Qt::NoModifier,
                                                     {0, 10},
                                                     {0, 10},
                                                     Qt::ScrollUpdate,
                                                     Outcome::scrolls,
                                                     1},
                                           WheelCase{"AlwaysModePreciseWheelZooms",
                                                     WheelZoom::always,
                                                     10,
                                                     1,
                                                     Qt::NoModifier,
                                                     {0, -12},
                                                     {0, -12},
                                                     Qt::NoScrollPhase,
                                                     Outcome::zoomed,
                                                     1 / 1.1},
                                           WheelCase{"StepSettingOfTwentyFive",
                                                     WheelZoom::alt,
                                                     25,
                                                     1,
                                                     Qt::AltModifier,
                                                     {},
                                                     {0, 120},
                                                     Qt::NoScrollPhase,
                                                     Outcome::zoomed,
                                                     1.25},
                                           WheelCase{"UnofferedStepReadsAsTen",
                                                     WheelZoom::alt,
                                                     33,
                                                     1,
                                                     Qt::AltModifier,
                                                     {},
                                                     {0, 120},
                                                     Qt::NoScrollPhase,
                                                     Outcome::zoomed,
                                                     1.1},
                                           WheelCase{"NeverAboveEight",
                                                     WheelZoom::alt,
                                                     25,
                                                     7.5,
                                                     Qt::AltModifier,
                                                     {},
                                                     {0, 120},
                                                     Qt::NoScrollPhase,
                                                     Outcome::zoomed,
                                                     8}),
                         VorellTest::CaseName{});

// Sends a real event to the viewport instead of calling applyWheel, so the way from Qt's event
// delivery to the zoom is covered too. No wheel setting is made, so the result rests on the
// defaults of a fresh store: Alt zooms, by 10 percent.
TEST(PictureZoom, AWheelEventFromTheWindowSystemZoomsAndTellsTheWindow) {
  Stage stage(QSize(4000, 3000));
  int told = 0;
  stage.zoom->onZoomChanged = [&] { ++told; };
  const QPointF at(200, 200);
  QWheelEvent turn(at, stage.scrollView.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::AltModifier, Qt::NoScrollPhase, false);

  QCoreApplication::sendEvent(stage.scrollView.viewport(), &turn);

  EXPECT_NEAR(stage.zoom->magnification(), 1.1, 1e-9);
  // Exactly one call for one notch: a second would mean that the magnification and the scrolling
  // that follows it each reported a change.
  EXPECT_EQ(told, 1);
}

// Equal slider distances multiply the zoom by equal factors: zoom = 0.05 * 160^(position / 1000),
// where 160 is 8 / 0.05. The test walks the slider, then the zoom, then the popover's checkbox and
// buttons, and last the closing.
TEST(PictureZoom, OptionsPopoverSliderIsLogarithmicBothWays) {
  Stage stage(QSize(800, 600));
  QWidget anchor;
  anchor.resize(40, 20);
  anchor.show();
  Popover* popover = stage.zoom->buildZoomOptions(&anchor);
  ASSERT_NE(popover, nullptr);
  QSlider* slider = stage.zoom->zoomSlider();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->width(), 200);

  // Halfway gives 0.05 * sqrt(160), about 0.632, and not the 4.025 of a linear slider. QSlider
  // signals a value only when it changes, so neighbouring rows need different positions.
  const std::vector<std::pair<int, double>> positions{{0, 0.05}, {1000, 8}, {500, 0.05 * std::sqrt(160.0)}};
  for (const auto& [position, zoom] : positions) {
    slider->setValue(position);
    EXPECT_NEAR(stage.zoom->magnification(), zoom, 1e-9) << position;
  }
  // The other direction: a zoom set from outside the popover has to move the open slider.
  stage.zoom->setZoom(1);
  EXPECT_EQ(slider->value(), 590);  // log2(20) / log2(160) of the way

  auto* shrink = popover->findChild<QCheckBox*>(QStringLiteral("vorell.zoom.options.shrink"));
  ASSERT_NE(shrink, nullptr);
  EXPECT_TRUE(shrink->isChecked());
  // The checkbox writes to the settings at once, with no confirming step. It stays off for the fit
  // below, which must not depend on it.
  shrink->setChecked(false);
  EXPECT_FALSE(stage.settings->editorShrinksToFit());
  popover->findChild<QPushButton*>(QStringLiteral("vorell.zoom.options.fit"))->click();
  // The final false asks for a fit that may also enlarge, which this picture needs, being smaller
  // than the view.
  EXPECT_DOUBLE_EQ(stage.zoom->magnification(), PictureFraming::fitZoom(QSizeF(800, 600), QSizeF(1048, 798), false));
  popover->findChild<QPushButton*>(QStringLiteral("vorell.zoom.options.actual"))->click();
  EXPECT_DOUBLE_EQ(stage.zoom->magnification(), 1);

  popover->close();
  // Events run before the check, because an object whose deletion is deferred goes away only when
  // they do. After that the zoom must report no slider and not keep a pointer to the old one.
  VorellTest::runEventsFor(20);
  EXPECT_EQ(stage.zoom->zoomSlider(), nullptr);
}

// The zoom options name the keys the View menu answers to, as every other text names keys.
TEST(PictureZoom, OptionsNameTheUsersKeysCtrlFirst) {
  // Has to live until the captions are compared, since they are expected in English whatever
  // language the machine uses.
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  Stage stage(QSize(800, 600));
  using Modifiers = KeyCombo::Modifiers;
  // Key code 29 is 0.
  stage.settings->setShortcut(KeyCombo{29, Modifiers{Modifiers::super, Modifiers::alt}}, ShortcutAction::actualSize);
  QWidget anchor;
  anchor.resize(40, 20);
  anchor.show();

  // Built after the shortcut is set, so that the captions can show the user's choice.
  Popover* popover = stage.zoom->buildZoomOptions(&anchor);

  ASSERT_NE(popover, nullptr);
  const auto textOf = [popover](const char* name) {
    return popover->findChild<QPushButton*>(QLatin1String(name))->text().toStdString();
  };
  // No shortcut was set for fitting, so its default shows. An ideographic space, U+3000, stands
  // between caption and keys.
  EXPECT_EQ(textOf("vorell.zoom.options.fit"), "Zoom to Fit\u3000Ctrl+Shift+0");
  // The combination was given as super, then alt, but is written Alt first: the text follows a
  // fixed order of modifiers and not the order in which they were listed.
  EXPECT_EQ(textOf("vorell.zoom.options.actual"), "Actual Size\u3000Alt+Super+0");
  // Gone before the next test, which must find no panel of this one's.
  const QPointer<Popover> closed(popover);
  popover->close();
  // Deferred deletions normally wait for an event loop, and none runs here. Sending them by hand,
  // with a null receiver for all objects, deletes the popover now, and the QPointer turns null to
  // prove it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull());
}

// The last two arguments choose the part shown. With both false the crop shows, with only the
// first true the whole picture does, and with both true the crop is back.
TEST(PictureFrame, ShowsTheCropOnlyOutsideTheCropTool) {
  Stage stage(QSize(1440, 900));
  stage.zoom->setZoom(2);
  const QRectF crop(100, 50, 300, 200);

  stage.zoom->followCrop({QSizeF(1440, 900), crop, false, false});

  EXPECT_EQ(stage.frame->part(), crop);
  EXPECT_EQ(stage.frame->documentSize(), crop.size());
  // At zoom 2 the 300 by 200 crop needs a cutout of 600 by 400 pixels. The canvas keeps the size
  // of the whole picture, 2880 by 1800, and is shifted by -200, -100, so that the crop's corner at
  // 100, 50 falls on the cutout's origin.
  EXPECT_EQ(stage.frame->cutout()->size(), QSize(600, 400));
  EXPECT_EQ(stage.frame->canvas()->geometry(), QRect(-200, -100, 2880, 1800));
  // Not visible: the part changes, the zoom does not.
  EXPECT_DOUBLE_EQ(stage.zoom->magnification(), 2);

  stage.zoom->followCrop({QSizeF(1440, 900), crop, true, false});
  EXPECT_EQ(stage.frame->part(), QRectF(0, 0, 1440, 900));
  stage.zoom->followCrop({QSizeF(1440, 900), crop, true, true});
  EXPECT_EQ(stage.frame->part(), crop);
}

// Showing the view is what sets this apart from the test above: only then does following the crop
// fade and choose the zoom anew.
TEST(PictureFrame, InAVisibleWindowFollowingTheCropFadesAndFitsAgain) {
  Stage stage(QSize(1440, 900));
  stage.scrollView.show();
  // A zoom that fits neither the old part nor the new one, so the 1 expected below can only come
  // from fitting again.
  stage.zoom->setZoom(0.3);

  stage.zoom->followCrop({QSizeF(1440, 900), QRectF(0, 0, 200, 100), false, false});

  EXPECT_NE(stage.scrollView.findChild<QWidget*>(QStringLiteral("vorell.roomFade")), nullptr);
  EXPECT_DOUBLE_EQ(stage.zoom->magnification(), 1);  // shrink-to-fit never enlarges
  // Long enough for the fade to end; its widget must then be gone and not just transparent.
  VorellTest::runEventsFor(400);
  EXPECT_EQ(stage.scrollView.findChild<QWidget*>(QStringLiteral("vorell.roomFade")), nullptr);
}

// The edge is kept in picture units, so its numbers depend on the zoom but not on the scroll
// position.
TEST(PictureFrame, EdgeIsLaidOutAgainOnlyWhenTheZoomOrTheLookChanges) {
  Stage stage(QSize(4000, 3000));
  stage.zoom->setZoom(4);
  ASSERT_DOUBLE_EQ(stage.frame->edgeZoom(), 4);
  // One screen pixel at zoom 4 is 1 / 4 = 0.25 picture units. The edge's rectangle lies that far
  // outside on each side, which makes it 0.5 wider and higher than the picture.
  EXPECT_DOUBLE_EQ(stage.frame->edge().borderWidth, 0.25);
  EXPECT_EQ(stage.frame->edge().edge, QRectF(-0.25, -0.25, 4000.5, 3000.5));

  stage.scrollView.scrollToOrigin(QPointF(300, 300));
  EXPECT_DOUBLE_EQ(stage.frame->edgeZoom(), 4);

  // The zoom stays at 4 while the look turns dark, so the stronger shadow shows that a change of
  // look alone lays the edge out again.
  setDesktopAppearance(DesktopAppearance{true, false});
  stage.frame->refreshEdge(false);
  EXPECT_DOUBLE_EQ(stage.frame->edge().shadowOpacity, 0.55);
  // Checks the way back to the light look and also leaves the global appearance at its default for
  // the tests that follow.
  setDesktopAppearance(DesktopAppearance{});
  stage.frame->refreshEdge(false);
  EXPECT_DOUBLE_EQ(stage.frame->edge().shadowOpacity, 0.22);
}

// Runs from 0 for white to 765 for black, so a larger value means a darker pixel.
int darkness(QRgb pixel) {
  return 255 * 3 - qRed(pixel) - qGreen(pixel) - qBlue(pixel);
}

class FrameDrawnEdge : public ::testing::TestWithParam<double> {};

// The hairline is one pixel wide just outside the picture at every zoom, drawn over the
// much gentler shadow.
TEST_P(FrameDrawnEdge, IsOnePixelJustOutsideThePicture) {
  // At zoom 4 the picture is 1200 by 800 pixels, still inside this larger view.
  Stage stage(QSize(300, 200), QSize(2000, 1400));
  stage.zoom->setZoom(GetParam());
  QImage picture(stage.frame->size(), QImage::Format_ARGB32_Premultiplied);
  // On white, pixels the frame leaves untouched have a darkness of 0, so what is measured comes
  // from the edge and the shadow.
  picture.fill(Qt::white);

  stage.frame->render(&picture);

  const QRect part = stage.frame->partRect();
  // The middle row keeps clear of the corners, where two sides of the edge and shadow meet.
  const int row = part.center().y();
  const QRgb edge = picture.pixel(part.left() - 1, row);
  const QRgb beyond = picture.pixel(part.left() - 2, row);
  // The first pixel outside must be much darker than the second, while the second and third differ
  // only by the slope of the shadow. A line two pixels wide would fail the first check.
  EXPECT_GT(darkness(edge) - darkness(beyond), 60);
  EXPECT_LT(std::abs(darkness(beyond) - darkness(picture.pixel(part.left() - 3, row))), 15);
  // The picture's own corner pixel keeps its colour, so the line lies wholly outside and covers
  // nothing.
  EXPECT_EQ(picture.pixel(part.left(), part.top()), VorellTest::patternPicture(QSize(300, 200)).pixel(0, 0));
}

// At 1 a picture unit equals a screen pixel, so only the run at 4 can tell a line of one pixel
// from a line of one unit.
INSTANTIATE_TEST_SUITE_P(Zooms, FrameDrawnEdge, ::testing::Values(1.0, 4.0));

}  // namespace
