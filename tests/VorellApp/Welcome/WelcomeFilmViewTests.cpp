#include "VorellApp/Welcome/FilmMarks.h"
#include "VorellApp/Welcome/WelcomeFilmView.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Welcome/WelcomeFilm.h"
#include "VorellCore/Welcome/WelcomeFilmMarkings.h"
#include "tests/Support/ReviewFolder.h"
#include "tests/VorellApp/Welcome/WelcomeRendering.h"

#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

using namespace Vorell;
using namespace Vorell::WelcomeFilm;

namespace {

constexpr QSize viewSize(760, 600);

// The time of a named film row in the keyframes the core's tests check the script against.
double filmTime(const std::string& name) {
  static const nlohmann::json rows = [] {
    const std::filesystem::path tests = std::filesystem::path(VORELL_TEST_FIXTURES).parent_path().parent_path();
    std::ifstream file(tests / "VorellCore" / "Fixtures" / "welcome" / "keyframes.json");
    return nlohmann::json::parse(file, nullptr, false);
  }();
  if (rows.is_object() && rows.contains("film")) {
    for (const auto& row : rows.at("film")) {
      if (row.value("name", std::string()) == name) return row.at("time").get<double>();
    }
  }
  ADD_FAILURE() << "no film row named " << name;
  return 0;
}

// The pixel under a stage point (y upwards from the view's centre).
QColor atStage(const QImage& image, QPointF stagePoint) {
  const double scale = image.devicePixelRatio();
  const QSizeF size = image.deviceIndependentSize();
  return image.pixelColor(static_cast<int>(std::floor((size.width() / 2 + stagePoint.x()) * scale)),
                          static_cast<int>(std::floor((size.height() / 2 - stagePoint.y()) * scale)));
}

int distance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                   std::abs(a.alpha() - b.alpha())});
}

class WelcomeFilmViewTest : public ::testing::Test {
protected:
  WelcomeFilmViewTest() { view.resize(viewSize); }
  QImage show(const Frame& frame, double scale = 1) {
    view.showFrame(frame);
    return VorellTest::renderedWelcomeView(view, scale);
  }
  WelcomeFilmView view;
};

TEST_F(WelcomeFilmViewTest, ColoursShotFillsTheViewAtTheStart) {
  const QImage image = show(WelcomeFilm::frame(filmTime("TheStart")), 2);

  const std::vector<QColor>& sunset = iconThemes().front().colors;
  // The gradient runs from the top edge down through the four colours.
  EXPECT_LE(distance(atStage(image, {0, 299.9}), sunset.front().toRgb()), 3);
  EXPECT_LE(distance(atStage(image, {0, -299.9}), sunset.back().toRgb()), 3);
  EXPECT_LE(distance(atStage(image, {0, 100}), sunset[1].toRgb()), 3);
  for (const QPointF corner : {QPointF(-379.9, 299.9), QPointF(379.9, -299.9), QPointF(0, 0)}) {
    EXPECT_EQ(atStage(image, corner).alpha(), 255) << corner.x() << ", " << corner.y();
  }
}

TEST_F(WelcomeFilmViewTest, CutHalvesLieOnOppositeSidesOfTheLine) {
  // The first cut's colours shot, split along 60°, its halves moved well apart, alone on stage.
  Frame frame = WelcomeFilm::frame(filmTime("FirstCutSplitsTheColours"));
  ASSERT_FALSE(frame.shots.empty());
  ASSERT_TRUE(frame.shots.front().split);
  EXPECT_EQ(frame.shots.front().split->angle, 60);
  ShotFrame colours = frame.shots.front();
  colours.split->apart = 30;
  colours.split->turn = 0;
  Frame whole;
  whole.shots = {ShotFrame{}};
  const QImage unsplit = show(whole);
  Frame split;
  split.shots = {colours};

  const QImage image = show(split);

  const double angle = 60 * std::numbers::pi / 180;
  const QPointF along(std::cos(angle), std::sin(angle));
  const QPointF normal(-std::sin(angle), std::cos(angle));
  for (const double reach : {-150.0, 0.0, 150.0}) {
    const QPointF onLine = reach * along;
    EXPECT_EQ(atStage(image, onLine + 20 * normal).alpha(), 0) << reach;
    EXPECT_EQ(atStage(image, onLine - 20 * normal).alpha(), 0) << reach;
    // Each half shows its own side of the shot, moved 30 points away from the line.
    EXPECT_LE(distance(atStage(image, onLine + 45 * normal), atStage(unsplit, onLine + 15 * normal)), 3) << reach;
    EXPECT_LE(distance(atStage(image, onLine - 45 * normal), atStage(unsplit, onLine - 15 * normal)), 3) << reach;
  }
}

// How many of every other pixel of the picture, drawn upright at its size with its top-left
// corner at the point of the image, look otherwise.
int pixelsUnlike(const QImage& image, QPointF topLeft, const Picture& picture) {
  const QImage expected = renderFilmMarks(picture.marks, picture.size, 1);
  int wrong = 0;
  for (int y = 0; y < expected.height(); y += 2) {
    for (int x = 0; x < expected.width(); x += 2) {
      if (distance(image.pixelColor((topLeft + QPointF(x, y)).toPoint()), expected.pixelColor(x, y)) > 8) ++wrong;
    }
  }
  return wrong;
}

TEST_F(WelcomeFilmViewTest, PhotoLiesUprightWhereTheFramePutsIt) {
  const Frame frame = WelcomeFilm::frame(filmTime("SelectionGoneAsThePhotoPops"));
  ASSERT_TRUE(frame.photo);
  ASSERT_EQ(frame.photo->scale, 1);
  ASSERT_EQ(frame.photo->turn, 0);
  Frame photoOnly;
  photoOnly.photo = frame.photo;
  const Picture& picture = Markings::photo(frame.photo->photo);

  const QImage image = show(photoOnly);

  const QPointF topLeft(viewSize.width() / 2.0 + frame.photo->x - picture.size.width() / 2,
                        viewSize.height() / 2.0 - frame.photo->y - picture.size.height() / 2);
  EXPECT_LE(pixelsUnlike(image, topLeft, picture), picture.size.width() * picture.size.height() / 4 / 100);
}

TEST_F(WelcomeFilmViewTest, ShotPictureLiesUprightOnTheStage) {
  for (const Shot shot : {Shot::meeting, Shot::audit}) {
    ShotFrame still;
    still.shot = shot;
    Frame frame;
    frame.shots = {still};

    const QImage image = show(frame);

    // The stage rectangle's top-left corner, y upwards, is its left and its larger y.
    const QPointF topLeft(viewSize.width() / 2.0 + stage.left(), viewSize.height() / 2.0 - stage.bottom());
    const Picture& drawn = *WelcomeFilm::picture(shot);
    EXPECT_LE(pixelsUnlike(image, topLeft, drawn), drawn.size.width() * drawn.size.height() / 4 / 100)
        << rawValue(shot);
  }
}

TEST_F(WelcomeFilmViewTest, ArrowHeadShowsOnlyFromEightyFivePercent) {
  ShotFrame audit;
  audit.shot = Shot::audit;
  Frame frame;
  frame.shots = {audit};
  const QImage bare = show(frame);
  const QPointF tip = onStage(QRectF(Markings::arrowTip, QSizeF())).topLeft();
  const auto line = Markings::arrowLine();
  const QPointF back = line[1] - line[0];
  // Inside the head, a little behind its tip.
  const QPointF inHead = tip - 6 * back / std::hypot(back.x(), back.y());

  frame.shots.front().arrow = 0.84;
  const QImage early = show(frame);
  frame.shots.front().arrow = 1;
  const QImage drawn = show(frame);

  EXPECT_EQ(atStage(early, inHead), atStage(bare, inHead));
  EXPECT_LE(distance(atStage(drawn, inHead), palettePink().current().toRgb()), 12);
}

TEST_F(WelcomeFilmViewTest, ScissorsUseTheNearestClosingStep) {
  struct Case {
    double shut;
    int step;
  };
  for (const Case& row : {Case{0.5, 6}, Case{0.04, 0}, Case{0.96, 12}}) {
    Frame frame;
    frame.scissors = Scissors{0, 0, 0, 1, row.shut, 1};

    show(frame);

    EXPECT_EQ(view.scissorsStep(), row.step) << row.shut;
  }
  // The picture is that of the step: the same within a step, another at the next.
  const auto scissorsAt = [&](double shut) {
    Frame frame;
    frame.scissors = Scissors{0, 0, 0, 1, shut, 1};
    return show(frame);
  };
  EXPECT_EQ(scissorsAt(0.5), scissorsAt(0.54));
  EXPECT_NE(scissorsAt(0.5), scissorsAt(0.58));
}

TEST_F(WelcomeFilmViewTest, CounterTextIsSetOnlyWhenItsSecondsChange) {
  ShotFrame meeting;
  meeting.shot = Shot::meeting;
  meeting.recording = Recording{1, 3, 1};
  Frame frame;
  frame.shots = {meeting};

  show(frame);
  show(frame);
  EXPECT_EQ(view.counterTextSettings(), 1);
  frame.shots.front().recording->seconds = 4;
  show(frame);

  EXPECT_EQ(view.counterTextSettings(), 2);
}

TEST_F(WelcomeFilmViewTest, ResizedViewShowsTheLastFrameAroundItsNewCentre) {
  Frame frame;
  frame.scissors = Scissors{0, 0, 0, 1, 0, 1};
  view.showFrame(frame);
  const QImage before = VorellTest::renderedWelcomeView(view);

  view.resize(viewSize.width() + 200, viewSize.height());
  const QImage after = VorellTest::renderedWelcomeView(view);

  ASSERT_TRUE(view.shown());
  for (int dx = -40; dx <= 40; dx += 8) {
    EXPECT_EQ(before.pixelColor(viewSize.width() / 2 + dx, viewSize.height() / 2),
              after.pixelColor(viewSize.width() / 2 + 100 + dx, viewSize.height() / 2))
        << dx;
  }
}

TEST_F(WelcomeFilmViewTest, ClickReachesTheWindow) {
  int clicks = 0;
  view.onClick = [&] { ++clicks; };
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);

  QCoreApplication::sendEvent(&view, &press);

  EXPECT_EQ(clicks, 1);
}

// Twelve moments of the film at 1× and 2×, for looking at by eye.
TEST_F(WelcomeFilmViewTest, WritesReviewPictures) {
  const QDir folder = VorellTest::reviewFolder(QStringLiteral("welcome-review"));
  for (const double time : {0.1, 0.52, 1.0, 1.2, 1.8, 2.75, 3.0, 3.55, 4.0, 4.7, 5.0, 5.7}) {
    for (const double scale : {1.0, 2.0}) {
      const QImage image = show(WelcomeFilm::frame(time), scale);
      EXPECT_TRUE(image.save(folder.filePath(QStringLiteral("film-%1s-%2x.png").arg(time, 0, 'f', 2).arg(scale))));
    }
  }
}

// Played frame after frame, the film shows what drawing every shot afresh shows: a shot kept
// while it stands still is drawn again as soon as anything in it changes, cut or whole, at either
// density.
TEST_F(WelcomeFilmViewTest, KeptShotsShowWhatDrawingAfreshShows) {
  WelcomeFilmView afresh;
  afresh.resize(viewSize);
  afresh.setKeepsShots(false);
  for (const double scale : {1.0, 2.0}) {
    int worst = 0;
    double worstAt = 0;
    for (double time = 0; time < WelcomeFilm::duration; time += 0.15) {
      const Frame frame = WelcomeFilm::frame(time);
      const QImage kept = show(frame, scale);
      afresh.showFrame(frame);
      const QImage drawn = VorellTest::renderedWelcomeView(afresh, scale);
      const int largest = VorellTest::differenceBetween(kept, drawn).largest;
      if (largest > worst) {
        worst = largest;
        worstAt = time;
      }
    }
    EXPECT_LE(worst, 1) << "at " << scale << "x, " << worstAt << " s into the film";
  }
}

// The film laid into the screen's pixels in two bands at once (turned and scaled pictures, the
// dimming, the counter as pixels) shows what the engine alone draws into a picture the canvas
// cannot write: nothing lost at the bands' seam, nothing out of place.
TEST_F(WelcomeFilmViewTest, BandsShowWhatTheEngineDraws) {
  WelcomeFilmView byEngine;
  byEngine.resize(viewSize);
  for (const double scale : {1.0, 2.0}) {
    for (const double time : {0.3, 1.0, 1.3, 1.5, 2.0, 3.05, 4.1, 4.7, 5.1, 5.3, 6.2}) {
      const QImage banded = show(WelcomeFilm::frame(time), scale);
      byEngine.showFrame(WelcomeFilm::frame(time));
      QImage drawn((QSizeF(viewSize) * scale).toSize(), QImage::Format_RGBA8888_Premultiplied);
      drawn.setDevicePixelRatio(scale);
      drawn.fill(Qt::transparent);
      byEngine.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);

      const VorellTest::PictureDifference difference = VorellTest::differenceBetween(banded, drawn, 24);

      EXPECT_LT(difference.noticeableShare, 0.001) << "at " << scale << "x, " << time << " s into the film";
    }
  }
}

}  // namespace
