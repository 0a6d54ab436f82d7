/*
 * Checks what the welcome film shows at a given time. The helpers turn a frame into JSON with the
 * fixture's key names, and each row of the film table compares it with the scripted state through
 * mismatches. Other tests sample the film from start to past its end for rules that hold at every
 * moment, and pin the click times, the picture behind each shot and the places on the stage. A
 * field added to a frame stays unchecked by the fixture until the JSON helpers write it out.
 */
#include "VorellCore/Welcome/WelcomeFilm.h"

#include "VorellCore/Welcome/WelcomeFilmMarkings.h"

#include "tests/Support/CaseName.h"
#include "tests/VorellCore/Welcome/WelcomeKeyframes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace Vorell;
using nlohmann::json;
using VorellTest::WelcomeKeyframes::Row;

namespace {

// There is no default case, so a compiler that warns about incomplete switches can point out a new
// shot. The "?" is reached just by a value outside the enum.
const char* shotName(WelcomeFilm::Shot shot) {
  switch (shot) {
    case WelcomeFilm::Shot::colours:
      return "colours";
    case WelcomeFilm::Shot::meeting:
      return "meeting";
    case WelcomeFilm::Shot::audit:
      return "audit";
  }
  return "?";
}

// An empty optional becomes null, which is how the fixture says that something is absent. The
// converter has to return json, so that both branches of the conditional have one type.
template <typename Value, typename Convert>
json optionalJson(const std::optional<Value>& value, Convert convert) {
  return value ? convert(*value) : json(nullptr);
}

json rectJson(const QRectF& rect) {
  return json::array({rect.x(), rect.y(), rect.width(), rect.height()});
}

json shotJson(const WelcomeFilm::ShotFrame& shot) {
  return {
      {"shot", shotName(shot.shot)},
      {"opacity", shot.opacity},
      {"zoom", shot.zoom},
      {"split", optionalJson(shot.split,
                             [](const WelcomeFilm::Split& split) {
                               return json{{"angle", split.angle}, {"apart", split.apart}, {"turn", split.turn}};
                             })},
      {"selection", optionalJson(shot.selection, rectJson)},
      {"selectionShows", shot.selectionShows},
      {"recording",
       optionalJson(shot.recording,
                    [](const WelcomeFilm::Recording& recording) {
                      return json{{"shows", recording.shows}, {"seconds", recording.seconds}, {"lit", recording.lit}};
                    })},
      {"highlight", shot.highlight},
      {"arrow", shot.arrow},
      {"badge", shot.badge}};
}

// The shots keep their order, because the fixture's array is compared entry by entry and by
// length: one shot too many is a mismatch.
json frameJson(const WelcomeFilm::Frame& frame) {
  json shots = json::array();
  for (const auto& shot : frame.shots) shots.push_back(shotJson(shot));
  return {{"shots", shots},
          {"scissors", optionalJson(frame.scissors,
                                    [](const WelcomeFilm::Scissors& scissors) {
                                      return json{{"x", scissors.x},       {"y", scissors.y},
                                                  {"turn", scissors.turn}, {"scale", scissors.scale},
                                                  {"shut", scissors.shut}, {"opacity", scissors.opacity}};
                                    })},
          {"line", optionalJson(frame.line,
                                [](const WelcomeFilm::Line& line) {
                                  return json{{"angle", line.angle}, {"opacity", line.opacity}};
                                })},
          {"photo", optionalJson(frame.photo,
                                 [](const WelcomeFilm::PhotoFrame& photo) {
                                   return json{{"photo", photo.photo == WelcomeFilm::Photo::slide ? "slide" : "audit"},
                                               {"x", photo.x},
                                               {"y", photo.y},
                                               {"turn", photo.turn},
                                               {"scale", photo.scale},
                                               {"opacity", photo.opacity}};
                                 })},
          {"flash", frame.flash},
          {"page", frame.page},
          {"window", frame.window}};
}

class WelcomeFilmFrames : public ::testing::TestWithParam<Row> {};

TEST_P(WelcomeFilmFrames, ShowTheScriptedStateAtTheirTime) {
  const Row& row = GetParam();

  const auto frame = WelcomeFilm::frame(row.values.at("time").get<double>());

  for (const auto& mismatch : VorellTest::WelcomeKeyframes::mismatches(
           row.values.at("expect"), frameJson(frame), VorellTest::WelcomeKeyframes::toleranceOf(row))) {
    ADD_FAILURE() << mismatch;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixture, WelcomeFilmFrames, ::testing::ValuesIn(VorellTest::WelcomeKeyframes::table("film")),
                         VorellTest::CaseName());

TEST(WelcomeFilm, ClicksAtTheSnipsTheCutsAndThePhotos) {
  // The arrays are compared exactly, without a tolerance, so a click time computed as a sum could
  // fail by a rounding error, just as 0.1 + 0.2 is not 0.3.
  const std::array<double, 7> expected{0.52, 0.75, 1.19, 2.97, 3.79, 5.2, 6.09};

  EXPECT_EQ(WelcomeFilm::clickTimes(), expected);
}

// Sampled through the whole film: the shots keep their order and never more than two overlap,
// and every opacity and progress stays within 0…1.
TEST(WelcomeFilm, EveryFrameKeepsItsShotsInOrderAndItsValuesInRange) {
  // Steps of a hundredth run from 0 to 8, beyond the film's 7.17, so the state after its end is
  // covered too. Counting in whole steps keeps rounding errors from adding up.
  for (int step = 0; step <= 800; ++step) {
    const double time = step / 100.0;

    const auto frame = WelcomeFilm::frame(time);

    ASSERT_LE(frame.shots.size(), 2U) << time;
    EXPECT_TRUE(std::is_sorted(frame.shots.begin(), frame.shots.end(), [](const auto& left, const auto& right) {
      return WelcomeFilm::rawValue(left.shot) < WelcomeFilm::rawValue(right.shot);
    })) << time;
    for (const auto& shot : frame.shots) {
      EXPECT_GE(shot.opacity, 0) << time;
      EXPECT_LE(shot.opacity, 1) << time;
      if (shot.recording) {
        // The light dims to 0.2 but never goes out; the tiny allowance is for rounding at its
        // lowest point.
        EXPECT_GE(shot.recording->lit, 0.2 - 1e-12) << time;
        EXPECT_LE(shot.recording->seconds, 4) << time;
      }
    }
    for (double value : {frame.flash, frame.page, frame.window}) {
      EXPECT_GE(value, 0) << time;
      EXPECT_LE(value, 1) << time;
    }
    if (frame.photo) EXPECT_LE(frame.photo->opacity, 1) << time;
  }
}

TEST(WelcomeFilm, TheMeetingAndAuditShotsShowTheirPictures) {
  EXPECT_EQ(WelcomeFilm::picture(WelcomeFilm::Shot::colours), nullptr);
  // Addresses are compared: picture must hand out the shared picture itself, not an equal copy.
  EXPECT_EQ(WelcomeFilm::picture(WelcomeFilm::Shot::meeting), &WelcomeFilm::Markings::meeting());
  EXPECT_EQ(WelcomeFilm::picture(WelcomeFilm::Shot::audit), &WelcomeFilm::Markings::audit());
  EXPECT_EQ(WelcomeFilm::shotFromRaw(1), WelcomeFilm::Shot::meeting);
  // Raw values come from outside the enum's type, so the numbers just past either end must give
  // nothing rather than an invalid shot.
  EXPECT_EQ(WelcomeFilm::shotFromRaw(3), std::nullopt);
  EXPECT_EQ(WelcomeFilm::shotFromRaw(-1), std::nullopt);
}

TEST(WelcomeFilm, PlacesPicturesAndPhotosOnTheStage) {
  EXPECT_EQ(WelcomeFilm::onStage(WelcomeFilm::Markings::slideArea), QRectF(-232, -112, 324, 224));
  EXPECT_EQ(WelcomeFilm::onStage(WelcomeFilm::Markings::auditArea), QRectF(-244, -100, 488, 150));
  // A photo's frame is 28 deep below its area and 10 above, so its centre lies 9 lower than the
  // area's. The slide area is centred on (-70, 0), which gives -9; the audit area on (0, -25),
  // which gives -34.
  EXPECT_EQ(WelcomeFilm::photoCentre(WelcomeFilm::Photo::slide), QPointF(-70, -9));
  EXPECT_EQ(WelcomeFilm::photoCentre(WelcomeFilm::Photo::audit), QPointF(0, -34));
  // This is the 500 by 320 picture with 6 to spare on every side.
  EXPECT_EQ(WelcomeFilm::recordedArea, QRectF(-256, -176, 512, 332));
  // The capsule's right edge, 180 + 76 = 256, lines up with that of the recorded area, and it sits
  // 10 above the area's top at -176 + 332 = 156.
  EXPECT_EQ(WelcomeFilm::capsuleFrame, QRectF(180, 166, 76, 26));
  EXPECT_DOUBLE_EQ(WelcomeFilm::duration, 7.17);
}

}  // namespace
